// Window messages of the program: posted as events carrying (message, wParam, lParam) to the
// window that handles them, numbered as the program has always numbered them.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdint>

inline constexpr std::uint32_t UM_CLOSE_INSTANCE = 0x046F;  // wParam INSTANCE_KEY(_PURGE), lParam INSTANCE_MAGIC
inline constexpr std::uint32_t UM_SELECT_PROFILE = 0x0470;  // wParam profile | device << 8, lParam app token
inline constexpr std::uint32_t UM_SHOW_MAIN = 0x0471;       // wParam INSTANCE_KEY, lParam INSTANCE_MAGIC
inline constexpr std::uint32_t UM_BUTTON_ACTION = 0x0472;   // wParam action | device << 8, lParam app token
inline constexpr std::uint32_t UM_WINDOW_MOVED = 0x04C8;    // wParam INSTANCE_KEY, lParam INSTANCE_MAGIC

inline constexpr std::uint16_t INSTANCE_KEY = 0x6B27;
inline constexpr std::uint16_t INSTANCE_KEY_PURGE = 0x6BD7;
inline constexpr std::uint32_t INSTANCE_MAGIC = 0x51E1C0DEu;

class WindowMessageEvent : public QEvent {
public:
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    WindowMessageEvent(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(eventType()), message(message), wParam(wParam), lParam(lParam)
    {
    }

    const std::uint32_t message;
    const std::uintptr_t wParam;
    const std::intptr_t lParam;
};

// Posts a window message to `receiver`; it is handled later on the receiver's thread.
inline void PostWindowMessage(QObject* receiver, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wParam, lParam));
}
