// TFormSetup: the macro window. Created once at start and kept until exit;
// shown modally when needed, with a skin chosen by the caller. It holds the user's macro library.
#pragma once

#include "formats/macro/macro_library.h"

#include <QWidget>

#include <filesystem>

class TFormSetup : public QWidget {
    Q_OBJECT
public:
    // libraryFile: the macro library, normally configFolder / "macro.qel".
    explicit TFormSetup(std::filesystem::path libraryFile, QWidget* parent = nullptr);
    ~TFormSetup() override;

    MacroLibrary& Library() { return library; }

private:
    MacroLibrary library;
};
