// Interface texts of the shell and its windows added to the text tables (indexes of Text()).
#pragma once

// The notice a tray click or a second start shows when no mouse is found.
inline constexpr int kTextNoMouseFound = 310;
inline constexpr int kTextNoMouseHint = 311;
// The same when a mouse is plugged in but its node cannot be opened (the details follow).
inline constexpr int kTextMouseNotOpened = 312;
// The tray tooltip's state without a mouse.
inline constexpr int kTextTrayNoMouse = 313;
// The hint of the macro window's key box: how to leave it by keyboard.
inline constexpr int kTextKeyBoxWayOut = 314;
// The tray menu's entry that starts the program with the desktop.
inline constexpr int kTextStartWithDesktop = 315;
