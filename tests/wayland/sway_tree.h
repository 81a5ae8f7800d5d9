// Looks up the program's windows in sway's layout tree, for the tests that run inside headless sway.
#pragma once

#include "platform/wayland/sway_ipc.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTest>
#include <optional>

namespace sway_tree {

// The tree node whose "name" (the window title) is title, or title followed by " — " and the
// program's name as the toolkit adds it; searched through tiled and floating children alike.
inline std::optional<QJsonObject> findWindow(const QJsonObject& node, const QString& title)
{
    const QString name = node.value(QLatin1String("name")).toString();
    if ((name == title || name.startsWith(title + QStringLiteral(" \u2014 "))) &&
        (node.contains(QLatin1String("app_id")) || node.contains(QLatin1String("window_properties"))))
        return node;
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(key)).toArray()) {
            if (auto found = findWindow(child.toObject(), title))
                return found;
        }
    }
    return std::nullopt;
}

// Waits up to timeoutMs for the window titled title to show in sway's tree (with its mapped size).
inline std::optional<QJsonObject> waitForWindow(const QString& title, int timeoutMs = 5000)
{
    std::optional<QJsonObject> found;
    (void)QTest::qWaitFor([&] {
        const auto tree = SwayIpc().request(SwayIpc::Message::GetTree);
        if (tree)
            found = findWindow(tree->object(), title);
        return found && found->value(QLatin1String("rect")).toObject().value(QLatin1String("width")).toInt() > 0;
    }, timeoutMs);
    return found;
}

inline QRect rectOf(const QJsonObject& node)
{
    const QJsonObject r = node.value(QLatin1String("rect")).toObject();
    return {r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
            r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt()};
}

}  // namespace sway_tree
