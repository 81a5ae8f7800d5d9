// New windows from sway's IPC (and i3-compatible compositors that name the process): a
// subscription to the window events on a connection of its own; every "new" window event carries
// the container's pid. The socket must belong to the user's own compositor (its peer runs as this
// user).
#pragma once

#include "platform/wayland/desktop_window_watcher.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <optional>

class QSocketNotifier;

// One message of the IPC's byte stream: magic "i3-ipc", payload length and type (host order), the
// payload.
struct SwayFrame {
    std::uint32_t type = 0;
    QByteArray payload;
};
enum class SwayFrameResult { Incomplete, Frame, Broken };
// Takes the first whole message off the front of buffer; Broken for a stream that is not the IPC's
// (wrong magic, a payload beyond any sane size).
SwayFrameResult TakeSwayFrame(QByteArray& buffer, SwayFrame& frame);
// The pid of a window event's new window; nothing for other changes, windows without a pid, and
// XWayland windows when skipXWayland.
std::optional<std::int64_t> NewWindowProcess(const QJsonObject& event, bool skipXWayland);

class SwayWindowWatcher : public DesktopWindowWatcher {
    Q_OBJECT
public:
    explicit SwayWindowWatcher(bool skipXWayland, QObject* parent = nullptr, QString socketPath = {});
    ~SwayWindowWatcher() override;

    QString Name() const override { return QStringLiteral("sway IPC"); }
    bool IsAvailable() const override { return available_; }
    void SetActive(bool on) override;

private:
    bool subscribe();
    void disconnectSocket();
    void readEvents();

    QString path_;
    bool skipXWayland_ = false;
    bool available_ = false;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray buffer_;
    bool subscribed_ = false;
};
