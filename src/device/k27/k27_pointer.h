// The desktop pointer settings of a K27 profile: conversions between the performance page's track
// bars and the profile fields, and applying a profile's values to the desktop.
#pragma once

class PointerSettings;

// Track bar "Click TrackBar" (0-10, reversed) and the double-click time in milliseconds.
int DoubleClickTimeFromPosition(int pos);
int PositionFromDoubleClickTime(int milliseconds);
// Track bar "Cursor Speed TrackBar" (-5 to 5) and the pointer speed (1-20).
int CursorSpeedFromPosition(int pos);
int PositionFromCursorSpeed(int speed);
// Track bar "Report Rate TrackBar" (0-3) and the report-rate code (8, 4, 2, 1).
int ReportRateCodeFromPosition(int pos);
int PositionFromReportRateCode(int code);

// The performance page's notice where no desktop setting reaches the pointer.
inline constexpr int kTextPointerNotSettable = 304;

inline constexpr int kMinCursorSpeed = 1;
inline constexpr int kMaxCursorSpeed = 20;
inline constexpr int kMinDoubleClickTime = 200;
inline constexpr int kMaxDoubleClickTime = 900;

// Sets what differs from the desktop's value, or what the desktop does not report: acceleration
// always (0/1), speed only when 1-20, double-click time only when 200-900. Values outside their
// ranges are left alone; nothing is set where no backend reaches the pointer.
void ApplyPointerValues(PointerSettings& settings, int cursorSpeed, bool acceleration, int doubleClickTime);
