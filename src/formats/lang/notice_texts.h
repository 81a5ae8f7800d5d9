// Interface texts of the notices about the user's files and the macro list's limit (indexes into
// the language tables). The file and folder notices name their files or folder in the message
// window's second line.
#pragma once

// The recorder stopped because the macro holds as many events as it can.
inline constexpr int kTextMacroListFull = 294;
// User files that exist but cannot be read (their names follow).
inline constexpr int kTextFileUnreadable = 295;
// The configuration folder in use cannot be written (the folder follows).
inline constexpr int kTextFolderUnwritable = 296;
// The configuration folder beside the program cannot be written; the one that serves instead
// follows.
inline constexpr int kTextFolderPassedOver = 297;
