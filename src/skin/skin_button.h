// One named item of a skin: a rectangle of the window picture with its kind, state and text.
#pragma once

#include "skin/skin_types.h"

#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>

class TSkinButton {
public:
    QString text;
    TSkinItemKind kind = TSkinItemKind::Button;
    bool enabled = true;
    bool visible = true;  // hidden items are not hit-tested
    bool checked = false;
    TSkinPart* capturedPart = nullptr;  // sub-part that holds the mouse
    QString hint;
    bool showHint = false;
    bool hintFromCaption = false;
    int group = -1;  // Toggle radio group; -1 = independent
    QString name;
    std::uint32_t backColor = 0;  // Normal picture at the centre; for clients, not drawn
    std::uint32_t textColor = 0;
    int align = -1;  // 0 centred, < 0 left, > 0 right (4 px insets)
    bool wordWrap = false;
    std::array<TSkinTextStyle, 4> styles;  // normal, over, down, disabled
    TSkinPart main;
    bool changed = false;
    std::uint32_t color = 0;  // ColorBox / ColorMask colour; kColorNone = none
    bool tintWhite = false;
    bool spectrum = false;
    int udMin = -1, udMax = -1, udValue = -1;
    bool showNumber = true;
    bool textPartClicked = false;
    TSkinPart udText, udUp, udDown;
    int trackMin = -1, trackMax = -1, trackPos = -1;
    bool reversed = false;
    bool vertical = false;
    bool drawWhenDisabled = false;
    bool useThumb = true;
    std::uint8_t thumbCode = 0;  // 0 up, 1 down, 2 left, 3 right arrow
    QPoint thumbPos;
    TSkinPart thumb, track;
    SkinRect fill;
    int progMin = 0, progMax = 100, threshold = 0, progPos = -1;
    bool showPercent = false;
    bool fromFarEnd = false;
    SkinRect linkRect;
    QString linkName;
    TSkinButton* linkItem = nullptr;
    bool linkClickable = false;
    SkinRect textRect;
    int slantLeft = 0, slantRight = 0;
    int alpha = -1;  // ColorMask opacity 0..255; out of range means 100
    std::uint32_t keyColor = 0;
    SkinRect pictureRect;
    QString pictureFile;
    SkinRect definedRect;
    bool autoFit = false;
    bool drawWhenHidden = false;
    bool once = false;
    bool armed = true;
    bool noOverLook = false;
    bool ignoreChecked = false;
    bool hintWhenTruncated = true;
    bool truncated = false;
    std::array<QString, 4> imageFiles;  // normal, over, down, disable
    bool imagesSameCoordinates = false; // as they were pasted
    bool pageTab = false;  // one of the tabs that choose a window's page (for screen readers)

    // Enabled and, for a ONCE item, armed.
    bool effectiveEnabled() const { return enabled && (!once || armed); }
    bool hasSlant() const { return slantLeft != 0 || slantRight != 0; }
    // Hit test of the main part (slant and linked label included).
    bool hitsMain(int x, int y) const;
};
