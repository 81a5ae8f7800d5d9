// Any byte string: the parser returns a result, never crashes or reads past the end; accepted
// descriptors give lengths that fit what they describe.
#include "platform/hid/report_descriptor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HidCaps caps;
    if (parseReportDescriptor(std::span(data, size), caps)) {
        // Every ID listed carries a value field, so its report type has a length.
        if (!caps.inputReportIds.empty() && caps.inputReportByteLength == 0) std::abort();
        if (!caps.outputReportIds.empty() && caps.outputReportByteLength == 0) std::abort();
        if (!caps.featureReportIds.empty() && caps.featureReportByteLength == 0) std::abort();
    }
    return 0;
}
