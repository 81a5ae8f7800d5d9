#include "sim_reports.h"

namespace qtxsim {

const std::vector<std::uint8_t>& simReportDescriptor() {
    static const std::vector<std::uint8_t> descriptor = {
        0x06, 0x19, 0xFF,        // Usage Page (0xFF19)
        0x0A, 0x19, 0xFF,        // Usage (0xFF19)
        0xA1, 0x01,              // Collection (Application)
        0x15, 0x00,              //   Logical Minimum (0)
        0x26, 0xFF, 0x00,        //   Logical Maximum (255)
        0x75, 0x08,              //   Report Size (8)
        0x85, 0x04,              //   Report ID (4): commands, status, key events
        0x95, 0x3F,              //   Report Count (63)
        0x09, 0x01,              //   Usage (1)
        0x81, 0x02,              //   Input (Data, Variable, Absolute)
        0x09, 0x01,              //   Usage (1)
        0x91, 0x02,              //   Output (Data, Variable, Absolute)
        0x85, 0x20, 0x95, 0x2F, 0x09, 0x20, 0xB1, 0x02,        // Feature 0x20: 47 bytes
        0x85, 0x40, 0x95, 0x01, 0x09, 0x40, 0xB1, 0x02,        // Feature 0x40: 1 byte
        0x85, 0x41, 0x95, 0x04, 0x09, 0x41, 0xB1, 0x02,        // Feature 0x41: 4 bytes
        0x85, 0x42, 0x96, 0x04, 0x02, 0x09, 0x42, 0xB1, 0x02,  // Feature 0x42: 516 bytes
        0x85, 0x43, 0x95, 0x84, 0x09, 0x43, 0xB1, 0x02,        // Feature 0x43: 132 bytes
        0x85, 0x13, 0x95, 0x12, 0x09, 0x13, 0xB1, 0x02,        // Feature 0x13: 18 bytes
        0x85, 0x05, 0x95, 0x86, 0x09, 0x05, 0xB1, 0x02,        // Feature 5: 134 bytes
        0x85, 0x06, 0x95, 0x07, 0x09, 0x06, 0xB1, 0x02,        // Feature 6: 7 bytes
        0xC0,                    // End Collection
    };
    return descriptor;
}

const std::vector<std::uint8_t>& simPointerDescriptor() {
    static const std::vector<std::uint8_t> descriptor = {
        0x05, 0x01,  // Usage Page (Generic Desktop)
        0x09, 0x02,  // Usage (Mouse)
        0xA1, 0x01,  // Collection (Application)
        0x09, 0x01,  //   Usage (Pointer)
        0xA1, 0x00,  //   Collection (Physical)
        0x05, 0x09,  //     Usage Page (Button)
        0x19, 0x01,  //     Usage Minimum (1)
        0x29, 0x05,  //     Usage Maximum (5)
        0x15, 0x00,  //     Logical Minimum (0)
        0x25, 0x01,  //     Logical Maximum (1)
        0x95, 0x05,  //     Report Count (5)
        0x75, 0x01,  //     Report Size (1)
        0x81, 0x02,  //     Input (Data, Variable, Absolute)
        0x95, 0x01,  //     Report Count (1)
        0x75, 0x03,  //     Report Size (3)
        0x81, 0x01,  //     Input (Constant)
        0x05, 0x01,  //     Usage Page (Generic Desktop)
        0x09, 0x30,  //     Usage (X)
        0x09, 0x31,  //     Usage (Y)
        0x09, 0x38,  //     Usage (Wheel)
        0x15, 0x81,  //     Logical Minimum (-127)
        0x25, 0x7F,  //     Logical Maximum (127)
        0x75, 0x08,  //     Report Size (8)
        0x95, 0x03,  //     Report Count (3)
        0x81, 0x06,  //     Input (Data, Variable, Relative)
        0xC0,        //   End Collection
        0xC0,        // End Collection
    };
    return descriptor;
}

}  // namespace qtxsim
