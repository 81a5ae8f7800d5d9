// The open-file dialog for firmware files: read-only, the file must exist, resizable. It starts in
// the folder of the last file chosen.
#pragma once

#include <QString>

class QWidget;

class FirmwareFileDialog {
public:
    // The chosen file, or an empty name when the dialog was cancelled.
    QString Choose(QWidget* parent, const QString& nameFilter);

private:
    QString folder;
};
