// The toolkit's floor for the desktop benchmark: a bare Qt window of the main window's size with
// a tray icon, nothing else.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPixmap icon(16, 16);
    icon.fill(Qt::darkGray);
    QSystemTrayIcon tray{QIcon(icon)};
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray.show();
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(960, 640);
    window.show();
    return app.exec();
}
