// The reports of the simulated K27 as they travel on the wire: IDs, full lengths (report ID byte
// included), command codes, and the report descriptor that announces them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qtxsim {

inline constexpr std::uint16_t kVendorUsagePage = 0xFF19;
inline constexpr std::uint16_t kVendorUsage = 0xFF19;

// Report IDs.
inline constexpr std::uint8_t kCommandReport = 0x04;     // output: command; input: status, key event, ack
inline constexpr std::uint8_t kLiveSettingsReport = 0x20;// feature set: settings block applied at once
inline constexpr std::uint8_t kReadyReport = 0x40;       // feature get: 1 = last memory request done
inline constexpr std::uint8_t kReadRequestReport = 0x41; // feature set: address, length
inline constexpr std::uint8_t kLongBlockReport = 0x42;   // feature get/set: address, length, 512 bytes
inline constexpr std::uint8_t kShortBlockReport = 0x43;  // feature get/set: address, length, 128 bytes
inline constexpr std::uint8_t kLedColoursReport = 0x13;  // feature get: six zones, red green blue
inline constexpr std::uint8_t kBootReport = 0x05;        // feature get/set: boot-loader request/reply
inline constexpr std::uint8_t kUnlockReport = 0x06;      // feature set: 7 bytes of the unlock sequence

// Full report lengths, report ID included.
inline constexpr std::size_t kCommandReportSize = 64;
inline constexpr std::size_t kLiveSettingsReportSize = 48;
inline constexpr std::size_t kReadyReportSize = 2;
inline constexpr std::size_t kReadRequestReportSize = 5;
inline constexpr std::size_t kLongBlockReportSize = 517;
inline constexpr std::size_t kShortBlockReportSize = 133;
inline constexpr std::size_t kLedColoursReportSize = 19;
inline constexpr std::size_t kBootReportSize = 135;
inline constexpr std::size_t kUnlockReportSize = 8;

inline constexpr std::size_t kLongBlockData = 512;
inline constexpr std::size_t kShortBlockData = 128;
inline constexpr std::size_t kBlockHeader = 5;  // report ID, address (2), length (2)

// Commands in output report 4 (byte 1); each is acknowledged by an input report 4 whose first data
// byte is the command code.
inline constexpr std::uint8_t kCommandBeginRead = 0x01;   // ack is a status report
inline constexpr std::uint8_t kCommandBeginWrite = 0x02;
inline constexpr std::uint8_t kCommandEndWrite = 0x07;

// First data byte of input report 4.
inline constexpr std::uint8_t kInputStatus = 0x01;
inline constexpr std::uint8_t kInputKeyEvent = 0x11;

// Boot-loader commands (boot report byte 1).
inline constexpr std::uint8_t kBootEnter = 0x80;
inline constexpr std::uint8_t kBootPrepare = 0x81;
inline constexpr std::uint8_t kBootWrite = 0x82;
inline constexpr std::uint8_t kBootVerify = 0x83;
inline constexpr std::uint8_t kBootRestart = 0x84;

// The vendor collection with every report above.
const std::vector<std::uint8_t>& simReportDescriptor();
// The mouse's ordinary pointer interface (a boot mouse with a wheel): a second HID interface that
// the configuration tool must leave alone.
const std::vector<std::uint8_t>& simPointerDescriptor();

}  // namespace qtxsim
