// How the macro window's pages write their captions: the sizes and colours the manager and its
// insert pages share.
#pragma once

#include "skin/skin.h"

#include <cstdint>

namespace form_setup_style {

inline constexpr int kLeft = -1, kCentred = 0;
inline constexpr int kLabelSize = 11;
inline constexpr int kButtonSize = 11;
inline constexpr std::uint32_t kLabelColour = 0xC0C0C0;
inline constexpr std::uint32_t kButtonNormal = 0xC0C0C0;
inline constexpr std::uint32_t kButtonOver = 0xFFFFFF;
inline constexpr std::uint32_t kButtonDown = 0xFFFFFF;
inline constexpr std::uint32_t kButtonDisabled = 0x505050;
inline constexpr std::uint32_t kBoxText = 0xFFFFFF;
inline constexpr std::uint32_t kBoxBack = 0x282828;
// The name box's text while it names another macro than the selected one.
inline constexpr std::uint32_t kNameTakenText = 0xFF00FF;

inline void StyleButton(TSkin* skin, const QString& name, const QString& caption)
{
    skin->SetCaptionColors4(name, caption, kCentred, kButtonSize, kButtonNormal, kButtonOver, kButtonDown,
                            kButtonDisabled, 0);
}

inline void StyleLabel(TSkin* skin, const QString& name, const QString& caption, bool wrap = false)
{
    skin->SetCaptionStyle(name, caption, kLeft, kLabelSize, kLabelColour, 0, false, wrap);
}

}  // namespace form_setup_style
