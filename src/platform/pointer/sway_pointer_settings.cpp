// sway's pointer settings through its IPC: "input type:pointer pointer_accel <-1..1>" and
// "input type:pointer accel_profile adaptive|flat" set every pointer, present and future; the values
// are read back from the first pointer whose libinput settings sway reports. sway keeps no
// double-click time of its own: the program keeps it.
#include "platform/pointer/pointer_settings.h"

#include "platform/pointer/program_double_click.h"
#include "platform/wayland/sway_ipc.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

class SwayPointerSettings final : public PointerSettings {
public:
    explicit SwayPointerSettings(const QString& socketPath) : ipc_(socketPath) {}

    QString name() const override { return QStringLiteral("sway"); }

    std::optional<bool> acceleration() const override
    {
        const auto settings = pointerLibinput();
        if (!settings || !settings->contains(QLatin1String("accel_profile")))
            return std::nullopt;
        return settings->value(QLatin1String("accel_profile")).toString() != QLatin1String("flat");
    }

    bool setAcceleration(bool on) override
    {
        return ipc_.runCommand(QStringLiteral("input type:pointer accel_profile %1")
                                   .arg(on ? QStringLiteral("adaptive") : QStringLiteral("flat")));
    }

    std::optional<int> speed() const override
    {
        const auto settings = pointerLibinput();
        if (!settings || !settings->value(QLatin1String("accel_speed")).isDouble())
            return std::nullopt;
        return PointerSpeedFromUnit(settings->value(QLatin1String("accel_speed")).toDouble());
    }

    bool setSpeed(int speed) override
    {
        // sway reads the number in the C locale: a point, never a comma.
        return ipc_.runCommand(QStringLiteral("input type:pointer pointer_accel %1")
                                   .arg(QString::number(PointerSpeedToUnit(speed), 'f', 3)));
    }

    std::optional<int> doubleClickTime() const override { return doubleClick_.get(); }
    bool setDoubleClickTime(int milliseconds) override { return doubleClick_.set(milliseconds); }

private:
    // The libinput settings of the first pointer that has them.
    std::optional<QJsonObject> pointerLibinput() const
    {
        const auto inputs = ipc_.request(SwayIpc::Message::GetInputs);
        if (!inputs || !inputs->isArray())
            return std::nullopt;
        for (const QJsonValue& input : inputs->array()) {
            const QJsonObject device = input.toObject();
            if (device.value(QLatin1String("type")).toString() == QLatin1String("pointer") &&
                device.value(QLatin1String("libinput")).isObject())
                return device.value(QLatin1String("libinput")).toObject();
        }
        return std::nullopt;
    }

    SwayIpc ipc_;
    ProgramDoubleClick doubleClick_;
};

}  // namespace

std::unique_ptr<PointerSettings> CreateSwayPointerSettings(const QString& socketPath)
{
    return std::make_unique<SwayPointerSettings>(socketPath);
}
