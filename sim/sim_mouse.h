// The simulated K27 mouse: the firmware side of its report protocol, in plain C++.
//
// A host drives it with the three HID transfers (feature set, feature get, output write), each
// taking the full report with the report ID in byte 0, as hidraw and hidapi do. The mouse answers
// with input reports through Events::inputReport, and asks its host to take it off the bus and put
// it back (boot-loader restart) or to drop it (the unplug-after fault) through the other events.
//
// What it does:
//  - output report 4, commands 1, 2, 7: each acknowledged by an input report 4 whose first data
//    byte is the command (command 1's acknowledgement is the status report); command 7 makes the
//    written settings live and sends a status report when the live state changed;
//  - memory: 0x41 requests a read (length 1-512), then 0x43 (up to 128 bytes) or 0x42 (129-512)
//    returns it; 0x43 / 0x42 with the same size rule write; 0x40 is the ready flag, 1 when the last
//    memory request is done; ranges must lie inside the settings block (0x0000, 47 bytes) or the
//    key blocks (0xE000, 4096 bytes); anything else is refused (the transfer fails);
//  - 0x20 applies a settings block live (not stored); 0x13 returns the six LED zone colours;
//  - status report (0x01) whenever the state it reports changes: after command 7 and after a live
//    settings report that changed it, on a DPI button press (which steps through the stages the
//    status report claims), and on command 1; key events (0x11) on pressKey;
//  - factory memory: a mouse of 6 or 8 stages holds the codes of those mice (its DPI table's
//    entries), a 5-stage mouse the step codes;
//  - the kind-4 boot loader on reports 6 (unlock: a zero report, then the 56-byte payload in 7-byte
//    pieces) and 5 (enter, prepare, write, verify, restart); restart re-enumerates, and a flashed
//    image with a valid header hands its version over;
//  - a flash cut off after its erase (prepare): the mouse has no firmware from then on; it comes
//    back (replug, restart) with version 0x0000, refuses every report but the boot loader's and
//    acknowledges no command, until a valid image is flashed and the mouse restarted. A boot-loader
//    session ends when the mouse goes off the bus;
//  - memory (and version) persisted to a file after every change when a file is given;
//  - the fault options of SimFaults.
//
// Set and get of feature reports need the exact report length (a get may pass a longer buffer);
// a refused transfer returns false / -1 like a stalled USB request. Not thread-safe: a host that
// calls it from several threads serialises the calls.
#pragma once

#include "sim_faults.h"
#include "sim_memory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qtxsim {

struct SimConfig {
    std::uint16_t vendorId = 0x1209;
    std::uint16_t productId = 0x0001;
    std::uint16_t version = 0x0012;       // ignored when a memory file supplies one
    std::string productName = "QTX-K27 Gaming Mouse";
    std::string memoryFile;               // empty: memory lives only as long as the object
    SimFaults faults;
    // The latency of a transfer ends at its deadline to the microsecond: the mouse sleeps to
    // shortly before it and spins the rest (a wake-up from a sleep comes tens of microseconds
    // late). For benchmarks that count exactly the latency per transfer; costs processor time.
    bool exactLatency = false;
};

// Kind-4 boot-loader constants.
inline constexpr std::uint16_t kBootImageBase = 0x2400;
inline constexpr std::uint16_t kBootImageLimit = 0xF000;  // exclusive
inline constexpr std::uint8_t kBootSignature[5] = {0x80, 0x09, 0x09, 0x80, 0x01};
inline constexpr std::uint8_t kBootStatusOk = 0;
inline constexpr std::uint8_t kBootStatusRefused = 1;   // not unlocked, not prepared, out of range
inline constexpr std::uint8_t kBootStatusBadSum = 2;    // request checksum wrong
inline constexpr std::uint8_t kBootStatusWriteFailed = 4;
// The version a mouse reports when it runs only its boot loader: its firmware was erased by a
// flash that did not complete (or it was started so). Such a mouse enumerates as usual, but
// refuses every report except the boot loader's and acknowledges no command.
inline constexpr std::uint16_t kNoFirmwareVersion = 0x0000;

class SimMouse {
public:
    struct Events {
        // A full 64-byte input report 4 (ID in byte 0).
        std::function<void(std::span<const std::uint8_t>)> inputReport;
        // The boot loader restarted: the host takes the mouse off the bus and enumerates it again.
        std::function<void()> reenumerate;
        // The unplug-after fault fired: the host takes the mouse off the bus.
        std::function<void()> unplug;
        // A live settings report arrived (the 45 settings bytes it carries).
        std::function<void(std::span<const std::uint8_t>)> liveSettings;
    };

    explicit SimMouse(SimConfig config = {});

    void setEvents(Events events) { events_ = std::move(events); }
    const SimConfig& config() const { return config_; }

    // Host transfers. `report[0]` is the report ID.
    bool setFeature(std::span<const std::uint8_t> report);
    // Fills `report` (whose byte 0 names the report) and returns the report's length, or -1.
    int getFeature(std::span<std::uint8_t> report);
    // Returns the bytes taken, or -1.
    int writeOutput(std::span<const std::uint8_t> report);

    // Physical events.
    void pressKey(std::uint8_t code);  // key event with data byte 1 = code
    void pressDpiButton();             // next enabled DPI stage, then a status report
    void sendStatus();
    // DPI stages the button steps through: the stage count the status report claims (5 for a
    // count other than 6 or 8).
    int stageCount() const;
    // Any input report 4: `data` are the 63 bytes after the ID (shorter is padded with zeros).
    void sendReport(std::span<const std::uint8_t> data);

    // Faults: apply one "name[=value]" setting at run time.
    bool setFault(std::string_view setting, std::string* error = nullptr);
    SimFaults& faults() { return config_.faults; }

    // Bus state: a mouse that is off the bus refuses every transfer.
    bool onBus() const { return onBus_; }
    // Going off the bus is a power loss: a boot-loader session ends with it.
    void setOnBus(bool on);

    // State, for tests and the control channel.
    std::uint16_t version() const { return memory_.version(); }
    // False after a flash was cut off between its erase and a restart with a valid image.
    bool hasFirmware() const { return memory_.version() != kNoFirmwareVersion; }
    const SimMemory& memory() const { return memory_; }
    SimMemory& memory() { return memory_; }
    std::span<const std::uint8_t, kSettingsSize> liveSettings() const { return live_; }
    std::array<std::uint8_t, 18> ledColours() const;
    bool inBootMode() const { return bootMode_; }
    const std::vector<std::uint8_t>& flash() const { return flash_; }
    unsigned transferCount() const { return transfers_; }

private:
    bool beginTransfer();
    void endTransfer();
    void sendInput(std::uint8_t first, std::span<const std::uint8_t> rest = {});
    void acknowledge(std::uint8_t command);
    std::array<std::uint8_t, 63> statusData() const;
    void persist();

    bool memoryRequest(std::uint8_t id, std::span<const std::uint8_t> report);
    int memoryReply(std::uint8_t id, std::span<std::uint8_t> report);
    bool unlockStep(std::span<const std::uint8_t> report);
    bool bootRequest(std::span<const std::uint8_t> report);
    void finishFlash();
    void resetBootLoader();

    SimConfig config_;
    Events events_;
    SimMemory memory_;
    std::array<std::uint8_t, kSettingsSize> live_{};
    bool onBus_ = true;
    unsigned transfers_ = 0;

    // Memory requests.
    bool ready_ = true;
    unsigned readyDelay_ = 0;
    bool readPending_ = false;
    std::uint16_t readAddress_ = 0;
    std::uint16_t readLength_ = 0;

    // Boot loader.
    int unlockStep_ = -1;  // -1: no sequence started; 0-8: payload pieces received
    bool unlocked_ = false;
    bool bootMode_ = false;
    bool prepared_ = false;
    bool flashed_ = false;
    std::vector<std::uint8_t> flash_;
    std::array<std::uint8_t, 135> bootReply_{};
};

// Reads the version of a kind-4 image in `flash` (64 KB): true when the header at the image base
// has the signature, a NUL-terminated name, the version text and a correct 32-bit sum.
bool bootImageVersion(std::span<const std::uint8_t> flash, std::uint16_t* version);

}  // namespace qtxsim
