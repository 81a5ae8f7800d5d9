// Entry point of qtx-k27, the configuration tool of the QTX-K27 mouse.
#include "app/application.h"
#include "app/display_choice.h"
#include "app/start_read_ahead.h"
#include "app/startup_message.h"
#include "platform/memory/release_memory.h"

#include <QApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    MapLargeBlocksApart();
    std::string error;
    if (!PrepareDisplay(argc, argv, error)) {
        std::fprintf(stderr, "qtx-k27: %s\n", error.c_str());
        return 1;
    }
    // Started before the toolkit, it works beside it.
    StartReadAhead readAhead;
    QApplication app(argc, argv);
    readAhead.applicationStarted();
    app.setQuitOnLastWindowClosed(false);
    // The Wayland app_id and the X11 class: taskbars find the desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qtxk27.Configurator"));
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
