// Interface texts of the notices about the user's files and the macro list's limit (indexes into
// the language tables).
#pragma once

// The recorder stopped because the macro holds as many events as it can.
inline constexpr int kTextMacroListFull = 300;
// A user file exists but cannot be read; "%s" becomes the file names.
inline constexpr int kTextFileUnreadable = 301;
// The configuration folder cannot be written; "%s" becomes the folder.
inline constexpr int kTextFolderUnwritable = 302;
// The configuration folder beside the program cannot be written; "%s" becomes that folder, the
// second "%s" the folder that serves instead.
inline constexpr int kTextFolderPassedOver = 303;
