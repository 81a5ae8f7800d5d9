// A sequence of host transfers against the simulated mouse: each starts with a kind byte (set,
// get, output, key press, fault), a 16-bit length and that many report bytes. The mouse must
// answer every one with a result, never touch memory outside its buffers, and keep its state
// consistent (memory inside its regions, version taken only from a checked image).
#include "sim_mouse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qtxsim::SimMouse mouse;
    std::size_t inputs = 0;
    mouse.setEvents({[&](std::span<const std::uint8_t> r) {
                         if (r.size() != 64) std::abort();
                         ++inputs;
                     },
                     [] {}, [] {}, {}});
    std::size_t pos = 0;
    while (pos + 3 <= size) {
        const std::uint8_t kind = data[pos];
        const std::size_t length = std::min<std::size_t>(data[pos + 1] | data[pos + 2] << 8, 1024);
        pos += 3;
        const std::size_t n = std::min(length, size - pos);
        std::vector<std::uint8_t> report(data + pos, data + pos + n);
        pos += n;
        switch (kind % 5) {
            case 0:
                mouse.setFeature(report);
                break;
            case 1: {
                const int got = mouse.getFeature(report);
                if (got > int(report.size())) std::abort();
                break;
            }
            case 2:
                mouse.writeOutput(report);
                break;
            case 3:
                mouse.pressKey(report.empty() ? 0 : report[0]);
                mouse.pressDpiButton();
                break;
            case 4:
                mouse.setFault(std::string(report.begin(), report.end()));
                mouse.faults().latencyMs = 0;  // time is not what this looks for
                mouse.setOnBus(true);
                break;
        }
    }
    return 0;
}
