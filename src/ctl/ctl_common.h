// What the commands of qtx-k27ctl share: output, exit codes with their reasons, the stored
// profiles, and Apply as the program runs it.
#pragma once

#include "ctl/ctl_options.h"
#include "ctl/ctl_settings.h"
#include "formats/k27/profile_record.h"

#include <QJsonValue>
#include <QString>

#include <string>
#include <string_view>

class CtlModel;
class CtlSession;

// Prints a JSON object or array on standard output.
void printJson(const QJsonValue& value);
// The reason on standard error; kExitFailure.
int fail(const std::string& reason);
// The reason and the command's help on standard error; kExitUsage.
int usage(const std::string& command, const std::string& reason);
// A version word as the program shows it, "---" for none.
QString versionText(int version);
QString text16(std::u16string_view text);
// "1".."5" to a profile index 0-4.
bool profileArgument(const std::string& text, int& index);
// The stored profile `index`, or the factory profile when its file is missing or damaged (read
// only: the program heals the files when it runs).
ProfileRecord storedProfile(CtlSession& session, int index);
DpiContext dpiContext(const CtlModel& model);
// Apply as the program does it; a failure unless the mouse acknowledged every block. Prints
// `done` on success.
int applyAndCheck(CtlModel& model, const std::string& done);
