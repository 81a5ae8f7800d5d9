// The X server's pointers. Devices driven by libinput ignore the core pointer control and take
// their speed and acceleration from their own device properties: "libinput Accel Speed" (one
// float, -1..1) and "libinput Accel Profile Enabled" (one byte per profile: adaptive, flat and, in
// newer drivers, custom). Every such pointer gets those; the core pointer control (one acceleration
// fraction and a threshold) serves the other pointers, or the server's pointer when no device is
// libinput's (a bare or virtual X server). XTEST's virtual devices count as neither; touchpads
// (the devices that tap) keep their own settings, as the desktops' mouse settings leave them.
// Core control: speed s is the fraction s/10 (10 = unscaled); acceleration off is threshold 0, so
// the fraction applies to every motion, on is kAccelThreshold, so slow motions stay exact.
#include "platform/pointer/pointer_settings.h"

#include "platform/pointer/program_double_click.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

Q_LOGGING_CATEGORY(lcX11Pointer, "qtx.pointer")

namespace {

constexpr int kSpeedDenominator = 10;
constexpr int kAccelThreshold = 4;
const char* const kAccelSpeed = "libinput Accel Speed";
const char* const kProfileEnabled = "libinput Accel Profile Enabled";
const char* const kProfilesAvailable = "libinput Accel Profiles Available";
const char* const kXTestDevice = "XTEST Device";
// Only touchpads tap: their own settings stay theirs, as the desktops' mouse settings leave them.
const char* const kTapping = "libinput Tapping Enabled";
// Positions in the profile bytes.
constexpr int kAdaptive = 0;
constexpr int kFlat = 1;

// One device property's value, read whole.
struct Property {
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes;  // items × (format / 8) bytes
    unsigned long items = 0;
};

class X11PointerSettings final : public PointerSettings {
public:
    X11PointerSettings() : display_(XOpenDisplay(nullptr))
    {
        if (!display_) {
            qCDebug(lcX11Pointer) << "no X display: pointer speed and acceleration are not available";
            return;
        }
        int event = 0, error = 0, major = 2, minor = 0;
        xi2_ = XQueryExtension(display_, "XInputExtension", &xiOpcode_, &event, &error) &&
               XIQueryVersion(display_, &major, &minor) == Success;
        accelSpeed_ = XInternAtom(display_, kAccelSpeed, False);
        profileEnabled_ = XInternAtom(display_, kProfileEnabled, False);
        profilesAvailable_ = XInternAtom(display_, kProfilesAvailable, False);
        xtest_ = XInternAtom(display_, kXTestDevice, False);
        tapping_ = XInternAtom(display_, kTapping, False);
        float_ = XInternAtom(display_, "FLOAT", False);
    }
    ~X11PointerSettings() override
    {
        if (display_)
            XCloseDisplay(display_);
    }

    QString name() const override { return QStringLiteral("X11"); }
    bool available() const override { return display_ != nullptr; }

    std::optional<bool> acceleration() const override
    {
        const Devices d = devices();
        for (int id : d.libinput) {
            const Property p = property(id, profileEnabled_);
            if (p.format == 8 && p.items > kFlat)
                return p.bytes[kFlat] == 0;
        }
        int num = 0, denom = 0, threshold = 0;
        if (!d.useCore || !control(num, denom, threshold))
            return std::nullopt;
        return threshold > 0;
    }

    bool setAcceleration(bool on) override
    {
        if (!display_)
            return false;
        const Devices d = devices();
        bool ok = true;
        bool reached = d.useCore;
        for (int id : d.libinput) {
            Property p = property(id, profileEnabled_);
            if (p.format != 8 || p.items <= kFlat || !offers(id, on ? kAdaptive : kFlat))
                continue;
            std::fill(p.bytes.begin(), p.bytes.end(), 0);
            p.bytes[on ? kAdaptive : kFlat] = 1;
            ok = change(id, profileEnabled_, XA_INTEGER, 8, p.bytes.data(), int(p.items)) && ok;
            reached = true;
        }
        if (d.useCore) {
            XChangePointerControl(display_, False, True, 0, 0, on ? kAccelThreshold : 0);
            XSync(display_, False);
        }
        // False as well when no pointer offers the profile: nothing took it.
        return ok && reached;
    }

    std::optional<int> speed() const override
    {
        const Devices d = devices();
        for (int id : d.libinput) {
            const Property p = property(id, accelSpeed_);
            if (p.type == float_ && p.format == 32 && p.items == 1) {
                float unit = 0;
                std::memcpy(&unit, p.bytes.data(), sizeof unit);
                return PointerSpeedFromUnit(unit);
            }
        }
        int num = 0, denom = 0, threshold = 0;
        if (!d.useCore || !control(num, denom, threshold) || denom <= 0)
            return std::nullopt;
        const int s = (num * kSpeedDenominator + denom / 2) / denom;
        return s < 1 ? 1 : (s > 20 ? 20 : s);
    }

    bool setSpeed(int speed) override
    {
        if (!display_)
            return false;
        const Devices d = devices();
        bool ok = true;
        // One 32-bit float, as XInput2 sends format 32 items.
        static_assert(sizeof(float) == 4);
        float unit = float(PointerSpeedToUnit(speed));
        for (int id : d.libinput)
            ok = change(id, accelSpeed_, float_, 32, reinterpret_cast<unsigned char*>(&unit), 1) && ok;
        if (d.useCore) {
            XChangePointerControl(display_, True, False, speed, kSpeedDenominator, 0);
            XSync(display_, False);
        }
        return ok;
    }

    std::optional<int> doubleClickTime() const override { return doubleClick_.get(); }
    bool setDoubleClickTime(int milliseconds) override { return doubleClick_.set(milliseconds); }

private:
    struct Devices {
        std::vector<int> libinput;
        bool useCore = true;
    };

    // The pointer devices (slave or floating) that libinput drives, and whether the core control
    // has a pointer to serve.
    Devices devices() const
    {
        Devices d;
        if (!display_)
            return {{}, false};
        if (!xi2_)
            return d;
        bool other = false;
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display_, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            const XIDeviceInfo& device = info[i];
            if (device.use != XISlavePointer && device.use != XIFloatingSlave)
                continue;
            if (hasProperty(device.deviceid, tapping_))
                continue;
            if (hasProperty(device.deviceid, accelSpeed_))
                d.libinput.push_back(device.deviceid);
            else if (!hasProperty(device.deviceid, xtest_))
                other = true;
        }
        XIFreeDeviceInfo(info);
        d.useCore = other || d.libinput.empty();
        return d;
    }

    bool hasProperty(int device, Atom atom) const
    {
        int count = 0;
        Atom* atoms = XIListProperties(display_, device, &count);
        const bool found = atoms && std::find(atoms, atoms + count, atom) != atoms + count;
        if (atoms)
            XFree(atoms);
        return found;
    }

    Property property(int device, Atom atom) const
    {
        Property p;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XIGetProperty(display_, device, atom, 0, 16, False, AnyPropertyType, &p.type, &p.format, &p.items,
                          &after, &data) != Success) {
            return {};
        }
        if (data && (p.format == 8 || p.format == 16 || p.format == 32)) {
            // XInput2 hands the items back as they travel: 1, 2 or 4 bytes each (not as longs).
            p.bytes.assign(data, data + p.items * size_t(p.format / 8));
        } else {
            p = {};
        }
        if (data)
            XFree(data);
        return p;
    }

    // Whether the device offers a profile; devices that do not say offer adaptive and flat.
    bool offers(int device, int profile) const
    {
        const Property p = property(device, profilesAvailable_);
        if (p.format != 8 || p.items == 0)
            return true;
        return size_t(profile) < p.items && p.bytes[size_t(profile)] != 0;
    }

    bool change(int device, Atom atom, Atom type, int format, unsigned char* data, int items)
    {
        // A device that refuses the value answers with an error: caught, not fatal.
        XSync(display_, False);
        refused_ = false;
        XErrorHandler previous = XSetErrorHandler(&X11PointerSettings::onError);
        XIChangeProperty(display_, device, atom, type, format, PropModeReplace, data, items);
        XSync(display_, False);
        XSetErrorHandler(previous);
        return !refused_;
    }

    static int onError(Display*, XErrorEvent*)
    {
        refused_ = true;
        return 0;
    }

    bool control(int& num, int& denom, int& threshold) const
    {
        if (!display_)
            return false;
        XGetPointerControl(display_, &num, &denom, &threshold);
        return true;
    }

    static inline bool refused_ = false;
    Display* display_;
    bool xi2_ = false;
    int xiOpcode_ = 0;
    Atom accelSpeed_ = None, profileEnabled_ = None, profilesAvailable_ = None, xtest_ = None, tapping_ = None,
         float_ = None;
    ProgramDoubleClick doubleClick_;
};

}  // namespace

std::unique_ptr<PointerSettings> CreateX11PointerSettings()
{
    return std::make_unique<X11PointerSettings>();
}
