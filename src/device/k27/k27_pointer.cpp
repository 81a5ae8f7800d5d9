#include "device/k27/k27_pointer.h"

#include "platform/pointer/pointer_settings.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcK27Pointer, "qtx.k27.pointer")

int DoubleClickTimeFromPosition(int pos)
{
    if (pos <= 0)
        return kMinDoubleClickTime;
    if (pos >= 10)
        return kMaxDoubleClickTime;
    return pos * 70 + 200;
}

// The division drops the remainder: 500 ms gives position 4, which converts back to 480 ms.
int PositionFromDoubleClickTime(int t)
{
    if (t >= kMaxDoubleClickTime)
        return 10;
    if (t > kMinDoubleClickTime)
        return (t - 200) / 70;
    return 0;
}

int CursorSpeedFromPosition(int pos)
{
    if (pos < -4)
        return kMinCursorSpeed;
    if (pos >= 5)
        return kMaxCursorSpeed;
    return pos * 2 + 10;
}

int PositionFromCursorSpeed(int speed)
{
    if (speed <= kMinCursorSpeed)
        return -5;
    if (speed >= kMaxCursorSpeed)
        return 5;
    // In-between speeds are therefore pulled toward the middle: 9 gives 0, and 3 gives -3 rather
    // than -4.
    return (speed - 10) / 2;  // C++ division rounds toward zero
}

int ReportRateCodeFromPosition(int pos)
{
    static constexpr int kCodes[] = {8, 4, 2, 1};
    return pos >= 0 && pos <= 3 ? kCodes[pos] : kCodes[0];
}

int PositionFromReportRateCode(int code)
{
    switch (code) {
    case 1: return 3;
    case 2: return 2;
    case 4: return 1;
    default: return 0;
    }
}

void ApplyPointerValues(PointerSettings& settings, int cursorSpeed, bool acceleration, int doubleClickTime)
{
    if (!settings.available()) {
        qCDebug(lcK27Pointer) << "pointer settings cannot be set here: the profile's are left alone";
        return;
    }
    qCDebug(lcK27Pointer) << "pointer settings: speed" << cursorSpeed << "acceleration" << acceleration
                          << "double-click" << doubleClickTime;
    // A value the desktop does not report is set all the same: it may differ.
    if (auto current = settings.acceleration(); !current || *current != acceleration) {
        if (!settings.setAcceleration(acceleration))
            qCDebug(lcK27Pointer).noquote() << settings.name() << "did not take the acceleration";
    }
    if (cursorSpeed >= kMinCursorSpeed && cursorSpeed <= kMaxCursorSpeed) {
        if (auto current = settings.speed(); !current || *current != cursorSpeed) {
            if (!settings.setSpeed(cursorSpeed))
                qCDebug(lcK27Pointer).noquote() << settings.name() << "did not take the pointer speed";
        }
    }
    if (doubleClickTime >= kMinDoubleClickTime && doubleClickTime <= kMaxDoubleClickTime) {
        if (auto current = settings.doubleClickTime(); !current || *current != doubleClickTime) {
            if (!settings.setDoubleClickTime(doubleClickTime))
                qCDebug(lcK27Pointer).noquote() << settings.name() << "did not take the double-click time";
        }
    }
}
