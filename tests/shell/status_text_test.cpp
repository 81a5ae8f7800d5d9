// The main window's small rules: firmware text, mouse-key action decoding, web addresses.
#include "shell/status_text.h"

#include <gtest/gtest.h>

// Checks three rules that need no window: how a version word and the device state become the
// firmware text, how a wParam and lParam pair becomes a button action, and which addresses may be
// opened. Each test walks its own table of cases with EXPECT, so one wrong row does not stop the
// rest, and prints the row's input to identify it.
TEST(FirmwareText, VersionWordsAndDeviceStates)
{
    // The high byte is shown in hex without a leading zero, the low byte with two digits: 0x0102
    // gives 1.02. A negative version gives dashes.
    struct Case {
        FirmwareState state;
        std::u16string text;
    } cases[] = {
        {{false, 0x0012, true, false}, u"---"},
        {{true, 0x0012, true, false}, u"0.12"},
        {{true, 0x0102, true, false}, u"1.02"},
        {{true, 0x1234, true, false}, u"12.34"},
        {{true, 0xABCD, true, false}, u"AB.CD"},
        {{true, -1, true, false}, u"---"},
        {{true, 0x0012, false, false}, u"(Virtual Device)"},
        {{true, 0x0012, false, true}, u"0.12"},  // flashing: the device is away for a while
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirmwareText(c.state), c.text) << c.state.version;
}

TEST(ButtonAction, DecodesOnlyActionsForThisProgramAndItsModels)
{
    using Kind = ButtonAction::Kind;
    constexpr std::intptr_t kToken = 0x5151;
    // With bit 7 set, bit 6 picks text over launching and the low six bits are the buffer: 0xC3 is
    // text 3, 0x85 is launch 5, 0xF4 is text 52. The bits from 8 up are the model.
    struct Case {
        std::uintptr_t wParam;
        std::intptr_t lParam;
        Kind kind;
        int buffer;
    } cases[] = {
        {0x00C3, kToken, Kind::TypeText, 3},
        {0x0085, kToken, Kind::LaunchProgram, 5},
        {0x01FF, kToken, Kind::TypeText, 63},
        {0x01BF, kToken, Kind::LaunchProgram, 63},
        {0x00F1, kToken, Kind::None, -1},  // the device functions 0xF0-0xF3
        {0x00F0, kToken, Kind::None, -1},
        {0x00F3, kToken, Kind::None, -1},
        {0x00F4, kToken, Kind::TypeText, 52},
        {0x0045, kToken, Kind::None, -1},  // bit 7 clear
        {0x0285, kToken, Kind::None, -1},  // model 2 of 2
        {0x0085, kToken + 1, Kind::None, -1},
    };
    for (const Case& c : cases) {
        const ButtonAction a = DecodeButtonAction(c.wParam, c.lParam, kToken, 2);
        EXPECT_EQ(a.kind, c.kind) << std::hex << c.wParam;
        // For a rejected message only the kind counts; the -1 in the table is not compared.
        if (c.kind != Kind::None) {
            EXPECT_EQ(a.buffer, c.buffer) << std::hex << c.wParam;
            EXPECT_EQ(a.model, int(c.wParam >> 8));
        }
    }
}

TEST(WebAddress, OnlyHttpAndHttpsWithAHost)
{
    // The scheme's case does not matter, but an empty host, an inner space or a trailing newline
    // is enough to refuse.
    struct Case {
        const char* address;
        bool open;
    } cases[] = {
        {"https://example.com/qtx-k27/", true},
        {"HTTP://example.com", true},
        {"http://192.168.1.1:8080/a?b#c", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.com", false},
        {"https://example.com\n", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOpenableWebAddress(c.address), c.open) << c.address;
}
