#include "update/firmware_file_dialog.h"

#include "platform/ui/dark_palette.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QString FirmwareFileDialog::Choose(QWidget* parent, const QString& nameFilter)
{
    // Qt's own dialog everywhere: its name filters take the character sets that make ".hex"
    // match in any letter case, and it looks the same on every desktop.
    QFileDialog dialog(parent);
    UseSkinDarkPalette(&dialog);
    dialog.setObjectName(QStringLiteral("TntOpenDialogUpdateFw"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(nameFilter);
    dialog.setSizeGripEnabled(true);
    dialog.setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString file = dialog.selectedFiles().constFirst();
    folder = QFileInfo(file).absolutePath();
    return file;
}
