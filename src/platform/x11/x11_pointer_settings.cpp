// X11 pointer control: the core protocol has one acceleration fraction and a threshold in pixels.
// Speed s maps to the fraction s/10 (10 = unscaled); with acceleration off the threshold is 0, so the
// fraction applies to every motion (a plain speed), with acceleration on it is kAccelThreshold, so
// slow motions stay exact and faster ones are scaled.
#include "platform/x11/pointer_settings.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleHints>

#include <X11/Xlib.h>

Q_LOGGING_CATEGORY(lcPointer, "qtx.pointer")

namespace {

constexpr int kSpeedDenominator = 10;
constexpr int kAccelThreshold = 4;
const char* const kMouseSchema = "org.gnome.desktop.peripherals.mouse";
const char* const kDoubleClickKey = "double-click";

class X11PointerSettings final : public PointerSettings {
public:
    X11PointerSettings() : display_(XOpenDisplay(nullptr))
    {
        if (!display_)
            qCDebug(lcPointer) << "no X display: pointer speed and acceleration are not available";
        // The desktop setting is only usable with a session bus: without one gsettings falls back
        // to a memory store that forgets every change at once.
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            gsettings_ = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
        if (!gsettings_.isEmpty() && !readDesktopDoubleClick())
            gsettings_.clear();
    }
    ~X11PointerSettings() override
    {
        if (display_)
            XCloseDisplay(display_);
    }

    std::optional<bool> acceleration() const override
    {
        int num = 0, denom = 0, threshold = 0;
        if (!control(num, denom, threshold))
            return std::nullopt;
        return threshold > 0;
    }

    bool setAcceleration(bool on) override
    {
        if (!display_)
            return false;
        XChangePointerControl(display_, False, True, 0, 0, on ? kAccelThreshold : 0);
        XSync(display_, False);
        return true;
    }

    std::optional<int> speed() const override
    {
        int num = 0, denom = 0, threshold = 0;
        if (!control(num, denom, threshold) || denom <= 0)
            return std::nullopt;
        const int s = (num * kSpeedDenominator + denom / 2) / denom;
        return s < 1 ? 1 : (s > 20 ? 20 : s);
    }

    bool setSpeed(int speed) override
    {
        if (!display_)
            return false;
        XChangePointerControl(display_, True, False, speed, kSpeedDenominator, 0);
        XSync(display_, False);
        return true;
    }

    std::optional<int> doubleClickTime() const override
    {
        if (!gsettings_.isEmpty()) {
            if (auto v = readDesktopDoubleClick())
                return v;
        }
        if (programDoubleClick_)
            return programDoubleClick_;
        if (auto* hints = QGuiApplication::styleHints(); hints && qGuiApp)
            return hints->mouseDoubleClickInterval();
        return std::nullopt;
    }

    bool setDoubleClickTime(int milliseconds) override
    {
        programDoubleClick_ = milliseconds;
        if (qGuiApp)
            QGuiApplication::styleHints()->setMouseDoubleClickInterval(milliseconds);
        if (gsettings_.isEmpty())
            return true;
        // The value is a checked integer and goes as its own argument: no shell is involved.
        const int rc = QProcess::execute(gsettings_, {QStringLiteral("set"), QString::fromLatin1(kMouseSchema),
                                                      QString::fromLatin1(kDoubleClickKey),
                                                      QString::number(milliseconds)});
        if (rc != 0 || readDesktopDoubleClick() != milliseconds) {
            qCDebug(lcPointer) << "desktop double-click setting did not take; the program keeps it";
            gsettings_.clear();
        }
        return true;
    }

private:
    bool control(int& num, int& denom, int& threshold) const
    {
        if (!display_)
            return false;
        XGetPointerControl(display_, &num, &denom, &threshold);
        return true;
    }

    std::optional<int> readDesktopDoubleClick() const
    {
        QProcess p;
        p.start(gsettings_, {QStringLiteral("get"), QString::fromLatin1(kMouseSchema),
                             QString::fromLatin1(kDoubleClickKey)});
        if (!p.waitForFinished(2000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        bool ok = false;
        // gsettings prints a GVariant: "400" or "int32 400".
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).trimmed().section(' ', -1);
        const int v = text.toInt(&ok);
        return ok ? std::optional<int>(v) : std::nullopt;
    }

    Display* display_;
    QString gsettings_;
    std::optional<int> programDoubleClick_;
};

}  // namespace

std::unique_ptr<PointerSettings> CreateX11PointerSettings()
{
    return std::make_unique<X11PointerSettings>();
}
