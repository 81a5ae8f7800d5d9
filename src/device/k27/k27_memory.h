// The K27's device-memory transfers: acknowledged feature writes (the device raises a ready flag
// when it has handled a memory request) and memory reads and writes in 512-byte chunks, sent as
// long (512) or short (128) memory blocks.
#pragma once

#include <cstddef>
#include <cstdint>

class TClassDevice;

// Feature and command reports of the K27 (lengths are data bytes after the report ID).
enum K27Report : std::uint8_t {
    kK27LedColoursReport = 0x13,   // get, 18: six zones x (red, green, blue)
    kK27LiveSettingsReport = 0x20, // set, 47: a settings block to apply at once
    kK27ReadyReport = 0x40,        // get, 1: non-zero when the last memory request is done
    kK27ReadRequestReport = 0x41,  // set, 4: address LE, length LE
    kK27LongBlockReport = 0x42,    // get/set, 516: address, length, up to 512 data bytes
    kK27ShortBlockReport = 0x43,   // get/set, 132: address, length, up to 128 data bytes
};
inline constexpr std::uint16_t kK27ReadyLength = 1;
inline constexpr std::uint16_t kK27ReadRequestLength = 4;
inline constexpr std::uint16_t kK27LongBlockLength = 516;
inline constexpr std::uint16_t kK27ShortBlockLength = 132;
inline constexpr std::uint16_t kK27BlockHeader = 4;        // address (2) and length (2)
inline constexpr std::uint16_t kK27MemoryChunk = 512;
inline constexpr std::uint16_t kK27ShortBlockData = 128;
inline constexpr int kK27ReadPolls = 500;
inline constexpr int kK27WritePolls = 5000;

// Commands of output report 4 (parameter 0, no data).
enum K27Command : std::uint8_t {
    kK27CommandPrepareRead = 1,   // before memory is read
    kK27CommandBeginWrite = 2,    // before memory is written
    kK27CommandEndWrite = 7,      // after memory was written
};

class K27Memory {
public:
    explicit K27Memory(TClassDevice& device) : device(device) {}

    // Feature write, then polls the ready flag up to `polls` times (1 when 0 is given). The waits
    // pump events, so a second request can start inside the first: that one fails at once.
    bool WriteAndWaitReady(std::uint8_t reportId, const std::uint8_t* data, std::uint16_t length,
                           int polls);
    bool ReadDeviceMemory(std::uint16_t address, std::uint8_t* buffer, std::uint16_t length);
    bool WriteDeviceMemory(std::uint16_t address, std::uint16_t length, const std::uint8_t* data);

    bool ProtocolBusy() const { return protocolBusy; }

private:
    TClassDevice& device;
    bool protocolBusy = false;
};
