// Any byte string as what a desktop sends: sway's IPC stream (its frames, then each payload as a
// window event), or a desktop entry's Exec value. The readers return a result, never crash or
// read past the end; a frame taken is never longer than what was given.
#include "platform/wayland/sway_window_watcher.h"
#include "platform/wayland/toplevel_window_watcher.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        (void)ProgramOfExec(QString::fromUtf8(bytes));
        return 0;
    }
    QByteArray stream = bytes;
    SwayFrame frame;
    for (;;) {
        const qsizetype before = stream.size();
        const SwayFrameResult result = TakeSwayFrame(stream, frame);
        if (result != SwayFrameResult::Frame)
            break;
        if (stream.size() >= before || frame.payload.size() > before)
            std::abort();
        const auto pid = NewWindowProcess(QJsonDocument::fromJson(frame.payload).object(), (data[0] & 2) != 0);
        if (pid && *pid <= 0)
            std::abort();
    }
    return 0;
}
