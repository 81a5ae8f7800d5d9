// GNOME's pointer settings through GSettings, in-process through GIO: the mouse schema's speed
// (-1..1), accel-profile ("default", "flat", "adaptive") and double-click (in the same schema, or in
// the settings daemon's older one). GSettings reads from dconf's database file; a write goes to
// dconf's writer on the session bus, and the desktop applies what it sees changed.
// GLib's headers first: they name a member "signals", which Qt's headers make a keyword.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#undef signals

#include "platform/pointer/pointer_settings.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <cstring>

Q_LOGGING_CATEGORY(lcGnomePointer, "qtx.pointer")

namespace {

const char* const kMouseSchema = "org.gnome.desktop.peripherals.mouse";
const char* const kOldMouseSchema = "org.gnome.settings-daemon.peripherals.mouse";
const char* const kSpeedKey = "speed";
const char* const kProfileKey = "accel-profile";
const char* const kDoubleClickKey = "double-click";
const char* const kFlat = "flat";
const char* const kDefault = "default";

struct SettingsDeleter {
    void operator()(GSettings* s) const { g_object_unref(s); }
};
using SettingsPtr = std::unique_ptr<GSettings, SettingsDeleter>;

// The schema's settings when it is installed.
SettingsPtr settingsOf(const char* schemaId)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema)
        return nullptr;
    SettingsPtr settings(g_settings_new_full(schema, nullptr, nullptr));
    g_settings_schema_unref(schema);
    return settings;
}

GSettingsSchema* schemaOf(GSettings* settings)
{
    GSettingsSchema* schema = nullptr;
    g_object_get(settings, "settings-schema", &schema, nullptr);
    return schema;
}

bool hasKey(GSettings* settings, const char* key, const GVariantType* type)
{
    GSettingsSchema* schema = schemaOf(settings);
    if (!schema)
        return false;
    bool ok = false;
    if (g_settings_schema_has_key(schema, key)) {
        GSettingsSchemaKey* k = g_settings_schema_get_key(schema, key);
        ok = g_variant_type_equal(g_settings_schema_key_get_value_type(k), type);
        g_settings_schema_key_unref(k);
    }
    g_settings_schema_unref(schema);
    return ok;
}

bool inRange(GSettings* settings, const char* key, GVariant* value)
{
    GSettingsSchema* schema = schemaOf(settings);
    if (!schema)
        return false;
    GSettingsSchemaKey* k = g_settings_schema_get_key(schema, key);
    const bool ok = g_settings_schema_key_range_check(k, value);
    g_settings_schema_key_unref(k);
    g_settings_schema_unref(schema);
    return ok;
}

// Writes one value after checking it against the schema's range, and waits until it is written.
// The store may still refuse it (dconf's writer reports that only afterwards, and the value then
// reads as before): what is read back after the wait tells.
bool write(GSettings* settings, const char* key, GVariant* value)
{
    g_variant_ref_sink(value);
    bool ok = inRange(settings, key, value) && g_settings_set_value(settings, key, value);
    if (ok) {
        g_settings_sync();
        GVariant* stored = g_settings_get_value(settings, key);
        ok = g_variant_equal(stored, value);
        g_variant_unref(stored);
    }
    g_variant_unref(value);
    if (!ok)
        qCDebug(lcGnomePointer) << "GSettings:" << key << "was not written";
    return ok;
}

class GnomePointerSettings final : public PointerSettings {
public:
    GnomePointerSettings(SettingsPtr mouse, SettingsPtr doubleClick)
        : mouse_(std::move(mouse)), doubleClick_(std::move(doubleClick))
    {
    }

    QString name() const override { return QStringLiteral("GNOME"); }

    std::optional<bool> acceleration() const override
    {
        gchar* profile = g_settings_get_string(mouse_.get(), kProfileKey);
        const bool on = std::strcmp(profile, kFlat) != 0;
        g_free(profile);
        return on;
    }

    bool setAcceleration(bool on) override
    {
        return write(mouse_.get(), kProfileKey, g_variant_new_string(on ? kDefault : kFlat));
    }

    std::optional<int> speed() const override
    {
        return PointerSpeedFromUnit(g_settings_get_double(mouse_.get(), kSpeedKey));
    }

    bool setSpeed(int speed) override
    {
        return write(mouse_.get(), kSpeedKey, g_variant_new_double(PointerSpeedToUnit(speed)));
    }

    std::optional<int> doubleClickTime() const override
    {
        if (!doubleClick_)
            return std::nullopt;
        return g_settings_get_int(doubleClick_.get(), kDoubleClickKey);
    }

    bool setDoubleClickTime(int milliseconds) override
    {
        return doubleClick_ && write(doubleClick_.get(), kDoubleClickKey, g_variant_new_int32(milliseconds));
    }

private:
    SettingsPtr mouse_;
    SettingsPtr doubleClick_;
};

}  // namespace

std::unique_ptr<PointerSettings> CreateGnomePointerSettings()
{
    // dconf's writer is reached over the session bus; without one GIO would launch a bus itself.
    const QString runtimeBus = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") || !QFileInfo(runtimeBus).exists())) {
        qCDebug(lcGnomePointer) << "no session bus: GSettings cannot store anything";
        return nullptr;
    }
    // Without a persistent store (no dconf, or GSETTINGS_BACKEND=memory) every change would be
    // forgotten at once and reach nobody.
    GSettingsBackend* backend = g_settings_backend_get_default();
    const bool memory = backend && std::strcmp(G_OBJECT_TYPE_NAME(backend), "GMemorySettingsBackend") == 0;
    if (backend)
        g_object_unref(backend);
    if (!backend || memory) {
        qCDebug(lcGnomePointer) << "GSettings keeps values only in memory here";
        return nullptr;
    }
    SettingsPtr mouse = settingsOf(kMouseSchema);
    if (!mouse || !hasKey(mouse.get(), kSpeedKey, G_VARIANT_TYPE_DOUBLE) ||
        !hasKey(mouse.get(), kProfileKey, G_VARIANT_TYPE_STRING))
        return nullptr;
    SettingsPtr doubleClick;
    if (hasKey(mouse.get(), kDoubleClickKey, G_VARIANT_TYPE_INT32)) {
        doubleClick.reset(G_SETTINGS(g_object_ref(mouse.get())));
    } else if (SettingsPtr old = settingsOf(kOldMouseSchema);
               old && hasKey(old.get(), kDoubleClickKey, G_VARIANT_TYPE_INT32)) {
        doubleClick = std::move(old);
    }
    return std::make_unique<GnomePointerSettings>(std::move(mouse), std::move(doubleClick));
}
