// Interface texts of the shell and its windows added to the text tables (indexes of Text()).
#pragma once

// The notice a tray click or a second start shows when no mouse is found.
inline constexpr int kTextNoMouseFound = 298;
inline constexpr int kTextNoMouseHint = 299;
// The same when a mouse is plugged in but its node cannot be opened (the details follow).
inline constexpr int kTextMouseNotOpened = 300;
// The tray tooltip's state without a mouse.
inline constexpr int kTextTrayNoMouse = 301;
// The hint of the macro window's key box: how to leave it by keyboard.
inline constexpr int kTextKeyBoxWayOut = 302;
// The tray menu's entry that starts the program with the desktop.
inline constexpr int kTextStartWithDesktop = 303;
