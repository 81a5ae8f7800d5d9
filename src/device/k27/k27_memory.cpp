#include "device/k27/k27_memory.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "device/event_pump.h"

#include <algorithm>
#include <cstring>

namespace {

void putLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Pumps events for a millisecond.
void waitOneMs()
{
    PumpEventsFor(std::chrono::milliseconds(1));
}

}  // namespace

bool K27Memory::WriteAndWaitReady(std::uint8_t reportId, const std::uint8_t* data,
                                  std::uint16_t length, int polls)
{
    // A write already waiting for its ready flag can only be seen from inside its own event pump
    // (an attach after a replug, a timer): it cannot finish before this call returns, so waiting
    // for it would never end. The nested request fails at once instead.
    if (protocolBusy || device.Host()->IsTerminating())
        return false;

    protocolBusy = true;
    // Every transfer pumps events: the ready flag counts only from the connection the request
    // went to.
    const std::int32_t serial = device.connectionSerial;
    bool ok = device.SetFeatureReport(reportId, data, length);
    if (ok) {
        ok = false;
        if (polls <= 0)
            polls = 1;
        for (int poll = 0; poll < polls && device.connectionSerial == serial; ++poll) {
            std::uint8_t ready = 0;
            if (!device.GetFeatureReport(kK27ReadyReport, &ready, kK27ReadyLength)
                || device.connectionSerial != serial) {
                if (device.Host()->IsTerminating() || !device.IsOpen())
                    break;
                waitOneMs();
            } else if (ready != 0) {
                ok = true;
                break;
            }
        }
    }
    protocolBusy = false;
    return ok;
}

bool K27Memory::ReadDeviceMemory(std::uint16_t address, std::uint8_t* buffer, std::uint16_t length)
{
    if (!device.versionSupported || (!buffer && length))
        return false;
    std::uint8_t block[kK27LongBlockLength];
    std::uint32_t done = 0;
    // A read runs on one connection: a mouse plugged in again meanwhile is not read half-way.
    const std::int32_t serial = device.connectionSerial;
    while (done < length) {
        if (device.connectionSerial != serial)
            return false;
        const std::uint16_t n = static_cast<std::uint16_t>(std::min<std::uint32_t>(length - done, kK27MemoryChunk));
        std::uint8_t request[kK27ReadRequestLength];
        putLe16(request, static_cast<std::uint16_t>(address + done));
        putLe16(request + 2, n);
        if (!WriteAndWaitReady(kK27ReadRequestReport, request, kK27ReadRequestLength, kK27ReadPolls))
            return false;
        const bool isShort = n <= kK27ShortBlockData;
        std::memset(block, 0, sizeof block);
        if (!device.GetFeatureReport(isShort ? kK27ShortBlockReport : kK27LongBlockReport, block,
                                     isShort ? kK27ShortBlockLength : kK27LongBlockLength)
            || device.connectionSerial != serial)
            return false;
        std::memcpy(buffer + done, block + kK27BlockHeader, n);
        done += n;
    }
    return true;
}

bool K27Memory::WriteDeviceMemory(std::uint16_t address, std::uint16_t length, const std::uint8_t* data)
{
    if (!device.versionSupported || (!data && length))
        return false;
    std::uint8_t block[kK27LongBlockLength];
    std::uint32_t done = 0;
    const std::int32_t serial = device.connectionSerial;
    while (done < length) {
        if (device.connectionSerial != serial)
            return false;
        const std::uint16_t n = static_cast<std::uint16_t>(std::min<std::uint32_t>(length - done, kK27MemoryChunk));
        std::memset(block, 0, sizeof block);
        putLe16(block, static_cast<std::uint16_t>(address + done));
        putLe16(block + 2, n);
        std::memcpy(block + kK27BlockHeader, data + done, n);
        const bool isShort = n <= kK27ShortBlockData;
        if (!WriteAndWaitReady(isShort ? kK27ShortBlockReport : kK27LongBlockReport, block,
                               isShort ? kK27ShortBlockLength : kK27LongBlockLength, kK27WritePolls))
            return false;
        done += n;
    }
    return true;
}
