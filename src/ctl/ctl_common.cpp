#include "ctl/ctl_common.h"

#include "ctl/ctl_commands.h"
#include "ctl/ctl_session.h"
#include "formats/byte_fields.h"
#include "formats/k27/profile_files.h"
#include "update/firmware_update.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <filesystem>

void printJson(const QJsonValue& value)
{
    const QByteArray text = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)
                                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
}

int fail(const std::string& reason)
{
    std::fprintf(stderr, "qtx-k27ctl: %s\n", reason.c_str());
    return kExitFailure;
}

int usage(const std::string& command, const std::string& reason)
{
    std::fprintf(stderr, "qtx-k27ctl: %s\n\n%s", reason.c_str(), CtlHelp(command).c_str());
    return kExitUsage;
}

QString versionText(int version)
{
    return version < 0 ? QStringLiteral("---") : QString::fromStdU16String(VersionText(version));
}

QString text16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// "1".."5" to a profile index 0-4.
bool profileArgument(const std::string& text, int& index)
{
    long n = 0;
    if (!ParseNumber(text, 1, kK27Profiles, n))
        return false;
    index = static_cast<int>(n) - 1;
    return true;
}

// The stored profile `index`, or the factory profile when its file is missing or damaged (read
// only: the program heals the files when it runs).
ProfileRecord storedProfile(CtlSession& session, int index)
{
    ProfileRecord record;
    const std::filesystem::path path = ProfileFilePath(std::filesystem::path(session.Host().configFolder), index);
    if (!ReadProfileFile(path, record))
        ResetProfileRecord(record, index);
    return record;
}

DpiContext dpiContext(const CtlModel& model)
{
    return {model.dpiStageCount, model.dpiMaxStep, model.dpiTableValid ? &model.dpiTable : nullptr};
}

namespace {

// Whether the mouse acknowledged every block of the active profile (the device copies follow only
// what it acknowledged).
bool mouseHoldsActiveProfile(CtlModel& model)
{
    const ProfileRecord& active = model.Profiles().profile(static_cast<std::size_t>(model.activeProfile));
    return model.IsOpen() && SameBytes(model.deviceSettingsCopy, active.settings)
        && SameBytes(model.deviceKeyCopy, active.keyBlocks);
}

}  // namespace

int applyAndCheck(CtlModel& model, const std::string& done)
{
    model.ApplyChanges(true);
    if (!mouseHoldsActiveProfile(model))
        return fail("the mouse did not take the change (unplugged or not answering); run the command "
                    "again when it is back: the mouse's memory counts at the next attach");
    std::printf("%s\n", done.c_str());
    return kExitOk;
}
