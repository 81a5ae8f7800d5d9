#include "platform/pointer/pointer_settings.h"

#include "platform/pointer/program_double_click.h"

#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcPointerChoice, "qtx.pointer")

namespace {

constexpr int kUnscaled = 10;
constexpr int kSlowest = 1;
constexpr int kFastest = 20;

class NoPointerSettings final : public PointerSettings {
public:
    QString name() const override { return QStringLiteral("none"); }
    bool available() const override { return false; }
    std::optional<bool> acceleration() const override { return std::nullopt; }
    bool setAcceleration(bool) override { return false; }
    std::optional<int> speed() const override { return std::nullopt; }
    bool setSpeed(int) override { return false; }
    std::optional<int> doubleClickTime() const override { return std::nullopt; }
    bool setDoubleClickTime(int) override { return false; }
};

bool desktopIs(const QStringList& names)
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return std::any_of(desktops.begin(), desktops.end(), [&](const QString& d) {
        return names.contains(d, Qt::CaseInsensitive);
    });
}

}  // namespace

std::optional<int> ProgramDoubleClick::get() const
{
    if (value_)
        return value_;
    if (qGuiApp)
        return QGuiApplication::styleHints()->mouseDoubleClickInterval();
    return std::nullopt;
}

bool ProgramDoubleClick::set(int milliseconds)
{
    value_ = milliseconds;
    if (qGuiApp)
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(milliseconds);
    return true;
}

double PointerSpeedToUnit(int speed)
{
    speed = std::clamp(speed, kSlowest, kFastest);
    if (speed <= kUnscaled)
        return double(speed - kUnscaled) / double(kUnscaled - kSlowest);
    return double(speed - kUnscaled) / double(kFastest - kUnscaled);
}

int PointerSpeedFromUnit(double unit)
{
    if (!std::isfinite(unit))
        return kUnscaled;
    unit = std::clamp(unit, -1.0, 1.0);
    const double span = unit < 0 ? kUnscaled - kSlowest : kFastest - kUnscaled;
    return std::clamp(int(std::lround(kUnscaled + unit * span)), kSlowest, kFastest);
}

std::unique_ptr<PointerSettings> CreateNoPointerSettings()
{
    return std::make_unique<NoPointerSettings>();
}

std::unique_ptr<PointerSettings> CreatePointerSettings()
{
    std::unique_ptr<PointerSettings> settings;
    // SWAYSOCK alone: i3 (an X11 window manager) names its own socket I3SOCK and has no input
    // command.
    if (const QString sway = qEnvironmentVariable("SWAYSOCK"); !sway.isEmpty()) {
        settings = CreateSwayPointerSettings(sway);
    } else if (desktopIs({QStringLiteral("KDE")})) {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            settings = CreateKdePointerSettings(config);
        else if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            settings = CreateKdeX11PointerSettings(config);
    } else if (desktopIs({QStringLiteral("GNOME"), QStringLiteral("Unity"), QStringLiteral("Budgie"),
                          QStringLiteral("Pantheon")})) {
        settings = CreateGnomePointerSettings();
    }
    // In a Wayland session the X server is XWayland, whose devices do not move the pointer (and
    // connecting to it may start it): only an X11 session's server is asked.
    if (!settings && !qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        settings = CreateX11PointerSettings();
    if (!settings)
        settings = CreateNoPointerSettings();
    qCInfo(lcPointerChoice).noquote() << "pointer settings:" << settings->name();
    return settings;
}
