// KDE Plasma's pointer settings: KWin's input devices on the session bus (org.kde.KWin,
// /org/kde/KWin/InputDevice lists them; each /org/kde/KWin/InputDevice/<sysName> has the
// properties pointer, touchpad, name, vendor, product, pointerAcceleration (-1..1) and
// pointerAccelerationProfileFlat/Adaptive), set live for every mouse and written to kcminputrc
// (the group [Libinput][vendor][product][name], as KWin reads it when a device is added) so that
// the values last; the double-click interval is kdeglobals' [KDE] DoubleClickInterval.
#include "platform/pointer/pointer_settings.h"

#include "platform/pointer/kde_config.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QLoggingCategory>
#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcKdePointer, "qtx.pointer")

namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kManagerPath = QStringLiteral("/org/kde/KWin/InputDevice");
const QString kManagerInterface = QStringLiteral("org.kde.KWin.InputDeviceManager");
const QString kDeviceInterface = QStringLiteral("org.kde.KWin.InputDevice");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kCallTimeoutMs = 2000;
// libinput's acceleration profiles, as kcminputrc stores them.
constexpr int kProfileFlat = 1;
constexpr int kProfileAdaptive = 2;

struct Pointer {
    QString path;
    QString name;
    uint vendor = 0;
    uint product = 0;
};

class KdePointerSettings final : public PointerSettings {
public:
    explicit KdePointerSettings(const QString& configFolder)
        : inputRc_(configFolder + QStringLiteral("/kcminputrc")),
          globals_(configFolder + QStringLiteral("/kdeglobals"))
    {
    }

    QString name() const override { return QStringLiteral("KWin"); }

    std::optional<bool> acceleration() const override
    {
        const auto pointers = listPointers();
        if (pointers.empty())
            return std::nullopt;
        const QVariant flat = property(pointers.front().path, QStringLiteral("pointerAccelerationProfileFlat"));
        if (!flat.isValid())
            return std::nullopt;
        return !flat.toBool();
    }

    bool setAcceleration(bool on) override
    {
        return forEachPointer([&](const Pointer& p) {
            const bool live = setProperty(p.path, on ? QStringLiteral("pointerAccelerationProfileAdaptive")
                                                     : QStringLiteral("pointerAccelerationProfileFlat"),
                                          true);
            const bool kept = keep(p, QStringLiteral("PointerAccelerationProfile"),
                                   QString::number(on ? kProfileAdaptive : kProfileFlat));
            return live && kept;
        });
    }

    std::optional<int> speed() const override
    {
        const auto pointers = listPointers();
        if (pointers.empty())
            return std::nullopt;
        const QVariant unit = property(pointers.front().path, QStringLiteral("pointerAcceleration"));
        bool ok = false;
        const double value = unit.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return PointerSpeedFromUnit(value);
    }

    bool setSpeed(int speed) override
    {
        const double unit = PointerSpeedToUnit(speed);
        return forEachPointer([&](const Pointer& p) {
            const bool live = setProperty(p.path, QStringLiteral("pointerAcceleration"), unit);
            const bool kept = keep(p, QStringLiteral("PointerAcceleration"), QString::number(unit, 'f', 3));
            return live && kept;
        });
    }

    std::optional<int> doubleClickTime() const override
    {
        bool ok = false;
        const int value = KdeConfigEntry(globals_, {QStringLiteral("KDE")}, QStringLiteral("DoubleClickInterval")).toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }

    bool setDoubleClickTime(int milliseconds) override
    {
        if (!SetKdeConfigEntry(globals_, {QStringLiteral("KDE")}, QStringLiteral("DoubleClickInterval"),
                               QString::number(milliseconds)))
            return false;
        // Running KDE programs reread the entry when they are told it changed.
        QDBusMessage notice = QDBusMessage::createSignal(QStringLiteral("/kdeglobals"), QStringLiteral("org.kde.kconfig.notify"),
                                                         QStringLiteral("ConfigChanged"));
        QHash<QString, QByteArrayList> changed;
        changed.insert(QStringLiteral("KDE"), {QByteArrayLiteral("DoubleClickInterval")});
        notice << QVariant::fromValue(changed);
        QDBusConnection::sessionBus().send(notice);
        return true;
    }

private:
    std::vector<Pointer> listPointers() const
    {
        std::vector<Pointer> pointers;
        const QVariant names = get(kManagerPath, kManagerInterface, QStringLiteral("devicesSysNames"));
        for (const QString& sysName : names.toStringList()) {
            // A sysName is a path element ("event5"): anything else would name another object.
            if (sysName.isEmpty() || !std::all_of(sysName.begin(), sysName.end(), [](QChar c) {
                    return c.isLetterOrNumber() || c == QLatin1Char('_');
                }))
                continue;
            Pointer p;
            p.path = kManagerPath + QLatin1Char('/') + sysName;
            // Mice only: a touchpad keeps its own settings, as GNOME's and sway's mouse settings
            // leave touchpads alone.
            if (!property(p.path, QStringLiteral("pointer")).toBool() ||
                property(p.path, QStringLiteral("touchpad")).toBool())
                continue;
            p.name = property(p.path, QStringLiteral("name")).toString();
            p.vendor = property(p.path, QStringLiteral("vendor")).toUInt();
            p.product = property(p.path, QStringLiteral("product")).toUInt();
            pointers.push_back(p);
        }
        return pointers;
    }

    // True when there is a pointer and every one took the change.
    template <typename F>
    bool forEachPointer(F&& change)
    {
        const auto pointers = listPointers();
        bool ok = !pointers.empty();
        for (const Pointer& p : pointers)
            ok = change(p) && ok;
        return ok;
    }

    bool keep(const Pointer& p, const QString& key, const QString& value) const
    {
        const bool ok = SetKdeConfigEntry(inputRc_, {QStringLiteral("Libinput"), QString::number(p.vendor),
                                                     QString::number(p.product), p.name},
                                          key, value);
        if (!ok)
            qCDebug(lcKdePointer) << "kcminputrc: the entry of" << p.name << "was not written";
        return ok;
    }

    QVariant property(const QString& path, const QString& name) const
    {
        return get(path, kDeviceInterface, name);
    }

    QVariant get(const QString& path, const QString& interface, const QString& name) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("Get"));
        call << interface << name;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }

    bool setProperty(const QString& path, const QString& name, const QVariant& value)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("Set"));
        call << kDeviceInterface << name << QVariant::fromValue(QDBusVariant(value));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qCDebug(lcKdePointer) << "KWin:" << name << "of" << path << "was not set:" << reply.errorMessage();
            return false;
        }
        return true;
    }

    QString inputRc_;
    QString globals_;
};

}  // namespace

std::unique_ptr<PointerSettings> CreateKdePointerSettings(const QString& configFolder)
{
    if (configFolder.isEmpty())
        return nullptr;
    return std::make_unique<KdePointerSettings>(configFolder);
}
