// A client of sway's IPC (the i3 protocol: "i3-ipc", payload length, message type, JSON payload)
// on the socket named by SWAYSOCK. Every call waits a bounded time for the reply.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <optional>

class SwayIpc {
public:
    enum class Message : quint32 {
        RunCommand = 0,
        GetWorkspaces = 1,
        Subscribe = 2,
        GetOutputs = 3,
        GetTree = 4,
        GetVersion = 7,
        GetInputs = 100,
    };

    // The socket SWAYSOCK names (I3SOCK when it is not set); empty when neither is set.
    static QString socketPath();
    // True when a sway IPC socket is named and answers.
    static bool available();

    explicit SwayIpc(QString path = socketPath());

    // The reply's JSON, or empty when the socket cannot be reached, the reply does not come in time
    // or is not the answer to this message.
    std::optional<QJsonDocument> request(Message type, const QByteArray& payload = {}) const;
    // Runs sway commands; true when every command of the list reports success.
    bool runCommand(const QString& command) const;

private:
    QString path_;
};
