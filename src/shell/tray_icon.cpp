// The tray icon: made once the desktop has a tray (the kind of icon Qt makes is fixed then), with
// the look, tooltip and menu the main window keeps; a single click (what StatusNotifierItem trays
// send) opens the window like the double click. The menu's "Start with the desktop" entry writes or
// removes the program's autostart entry.
#include "shell/form1.h"

#include "platform/tray/tray_watch.h"
#include "device/device_host.h"
#include "shell/autostart.h"
#include "shell/shell_texts.h"
#include "skin/skin.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

void TForm1::ShowTrayIcon(const QString& hint)
{
    trayHint = hint;
    setTrayLook(iconUnplugged.isNull() ? QApplication::windowIcon() : iconUnplugged);
    if (trayIcon || trayWatch)
        return;
    if (!TrayWatch::TrayPresent() && TrayWatch::CanWatch()) {
        qCInfo(lcShell) << "no system tray yet; the icon appears when one starts";
        trayWatch = new TrayWatch(this);
        connect(trayWatch, &TrayWatch::trayAppeared, this, [this] {
            qCInfo(lcShell) << "a system tray appeared";
            createTrayIcon();
        });
        trayWatch->Start();
        return;
    }
    createTrayIcon();
}

void TForm1::createTrayIcon()
{
    if (trayIcon)
        return;
    trayIcon = new QSystemTrayIcon(this);
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r != QSystemTrayIcon::DoubleClick && r != QSystemTrayIcon::Trigger)
            return;
        // No window to open while the mouse cannot be opened: say why again.
        if (!trayConfig->isEnabled() && !accessProblem.isEmpty()) {
            QString details;
            FindAccessProblem(&details);
            trayIcon->showMessage(trayHint, details.isEmpty() ? accessProblem : details, QSystemTrayIcon::Warning);
            return;
        }
        CoolTrayIcon1DblClick();
    });
    trayIcon->setToolTip(trayToolTip());
    trayIcon->setIcon(trayLook);
    if (trayMenuAttached)
        trayIcon->setContextMenu(trayMenu.get());
    // Shown even without a tray: an XEmbed tray that starts later takes it.
    trayIcon->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(lcShell) << "no system tray; the window opens from a second start";
}

void TForm1::AttachTrayMenu()
{
    trayMenuAttached = true;
    if (trayIcon)
        trayIcon->setContextMenu(trayMenu.get());
}

void TForm1::setTrayLook(const QIcon& icon)
{
    trayLook = icon;
    if (trayIcon)
        trayIcon->setIcon(icon);
}

QString TForm1::TrayIconState() const
{
    if (trayHint.isEmpty())
        return QString();
    if (!iconPlugged.isNull() && trayLook.cacheKey() == iconPlugged.cacheKey())
        return QStringLiteral("plugged");
    if (!iconUnplugged.isNull() && trayLook.cacheKey() == iconUnplugged.cacheKey())
        return QStringLiteral("unplugged");
    return QStringLiteral("other");
}

QString TForm1::trayToolTip() const
{
    if (!accessProblem.isEmpty())
        return trayHint + QLatin1Char('\n') + accessProblem;
    if (!AnyModelPresent(false))
        return trayHint + QLatin1Char('\n') + QString::fromStdU16String(host.Text(kTextTrayNoMouse));
    // The mouse and the profile the main window shows.
    QStringList shown;
    for (const char* name : {"Device Caption1", "Profile Select"})
        if (const TSkinButton* item = mainSkin ? mainSkin->FindItem(QLatin1String(name)) : nullptr; item && !item->text.isEmpty())
            shown << item->text;
    return shown.isEmpty() ? trayHint : trayHint + QLatin1Char('\n') + shown.join(QStringLiteral(", "));
}

void TForm1::addAutostartEntry()
{
    trayAutostart = trayMenu->addAction(QString::fromStdU16String(host.Text(kTextStartWithDesktop)));
    trayAutostart->setCheckable(true);
    trayAutostart->setChecked(IsAutostartEnabled(AutostartEntryPath()));
    connect(trayAutostart, &QAction::triggered, this, [this](bool on) {
        const QString path = AutostartEntryPath();
        if (!SetAutostart(path, on, QCoreApplication::applicationFilePath()))
            qCWarning(lcShell).noquote() << "cannot" << (on ? "write" : "remove") << path;
        trayAutostart->setChecked(IsAutostartEnabled(path));
        qCInfo(lcShell).noquote() << "start with the desktop:" << (trayAutostart->isChecked() ? "on" : "off");
    });
}
