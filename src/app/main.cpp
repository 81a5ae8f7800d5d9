// Entry point of qtx-k27, the configuration tool of the QTX-K27 mouse.
#include "app/application.h"
#include "app/startup_message.h"

#include <QApplication>

#include <exception>

int main(int argc, char** argv)
{
    PrepareDisplay();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    try {
        Application application(QCoreApplication::arguments());
        return application.Run();
    } catch (const std::exception& e) {
        ShowStartupMessage(QApplication::applicationDisplayName(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowStartupMessage(QApplication::applicationDisplayName(), QString());
    }
    return 1;
}
