/*
 * Carries out one parsed command line of the control tool and returns its exit status. RunCtl
 * answers help requests first, then looks the command up in a table and hands its function a fresh
 * session. The functions here check their words before they ask the session for a mouse. Listing,
 * information, file checks and profile export work without attaching, while reading settings,
 * changing them and activating a profile go through CtlSession::Attach. Changes made here for the
 * mouse end in applyAndCheck, which reports success only after comparing the model's device copies
 * with the active profile.
 */
#include "ctl/ctl_commands.h"

#include "ctl/ctl_session.h"
#include "ctl/ctl_settings.h"
#include "formats/byte_fields.h"
#include "formats/firmware/firmware_image.h"
#include "formats/k27/profile_files.h"
#include "platform/hid/hid_access.h"
#include "platform/hid/hid_device.h"
#include "update/firmware_update.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// One row of the command table. The name is matched exactly and also serves as the help topic. The
// usage text appears both as a line of the general help and at the head of the command's own help,
// so it must stay a single line. The help text is printed as it stands and has to bring its own
// final newline.
struct Command {
    const char* name;
    const char* usage;
    const char* help;
    int (*run)(CtlSession& session, const CtlRequest& request);
};

// ---- output -------------------------------------------------------------------------------------

void printJson(const QJsonValue& value)
{
    // A QJsonDocument has an array or an object at its top, so the kind of the value picks the
    // constructor. An empty list of mice is still an array and prints as one, which lets a script
    // parse the output without a special case.
    const QByteArray text = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)
                                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
}

// Writes to standard error, so standard output stays free for results that a script reads, and
// returns the status so that a command can report and leave in one statement.
int fail(const std::string& reason)
{
    std::fprintf(stderr, "qtx-k27ctl: %s\n", reason.c_str());
    return kExitFailure;
}

// An empty or unknown command name makes CtlHelp return the general text; RunCtl relies on this
// when it cannot find the command.
int usage(const std::string& command, const std::string& reason)
{
    std::fprintf(stderr, "qtx-k27ctl: %s\n\n%s", reason.c_str(), CtlHelp(command).c_str());
    return kExitUsage;
}

// A negative version stands for "not known" and is shown as dashes; zero is passed on as a real
// version.
QString versionText(int version)
{
    return version < 0 ? QStringLiteral("---") : QString::fromStdU16String(VersionText(version));
}

// The length is passed along because a string view need not end in a zero. The QString holds its
// own copy, so the view only has to last for the call.
QString text16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// "1".."5" to a profile index 0-4.
bool profileArgument(const std::string& text, int& index)
{
    long n = 0;
    // `index` is written only on success: "3" gives 2, while "0" and "6" are refused and leave it
    // as it was.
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

// Whether `path` lies in the program's configuration folder (also through another spelling of the
// path or a link): an export there would replace a stored profile, the active-profile index or the
// macro library behind the program's back.
bool inConfigFolder(CtlSession& session, const std::filesystem::path& path)
{
    std::error_code error;
    // weakly_canonical resolves links and dot parts but accepts a path whose last parts do not
    // exist yet, which is the usual case for an export target. Both sides go through it, so that
    // they can be compared as plain paths.
    std::filesystem::path folder =
        std::filesystem::weakly_canonical(std::filesystem::path(session.Host().configFolder), error);
    if (error || folder.empty())
        return false;
    // With a trailing slash the last component is empty, and the comparison below would fail:
    // /a/b/ has to become /a/b to equal the parent of /a/b/x.
    if (!folder.has_filename())  // the folder's name ends in a slash
        folder = folder.parent_path();
    const std::filesystem::path target = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return !error && target.parent_path() == folder;
}

// The context points into the model when its DPI table is valid and carries a null pointer
// otherwise, so it must not be used after the model is gone.
DpiContext dpiContext(const CtlModel& model)
{
    return {model.dpiStageCount, model.dpiMaxStep, model.dpiTableValid ? &model.dpiTable : nullptr};
}

// Whether the mouse acknowledged every block of the active profile (the device copies follow only
// what it acknowledged).
bool mouseHoldsActiveProfile(CtlModel& model)
{
    const ProfileRecord& active = model.Profiles().profile(static_cast<std::size_t>(model.activeProfile));
    return model.IsOpen() && SameBytes(model.deviceSettingsCopy, active.settings)
        && SameBytes(model.deviceKeyCopy, active.keyBlocks);
}

// The last step of the commands that change the mouse. Success is judged by comparing the model's
// device copies with the active profile after ApplyChanges, and the `done` text is printed only
// when both the settings and the key blocks match. The caller must therefore have made its change
// in the active profile; a change to another one would not be noticed here.
int applyAndCheck(CtlModel& model, const std::string& done)
{
    model.ApplyChanges(true);
    if (!mouseHoldsActiveProfile(model))
        return fail("the mouse did not take the change (unplugged or not answering); run the command "
                    "again when it is back: the mouse's memory counts at the next attach");
    std::printf("%s\n", done.c_str());
    return kExitOk;
}

// ---- list, info ---------------------------------------------------------------------------------

QJsonObject describeMouse(int index, HidDevice& device, bool probe)
{
    // With `probe` the device is asked for its access state now; without it the error recorded by
    // the device object is reported. The resulting object is shared by list and info, so a key
    // renamed here changes the output of both.
    const int access = probe ? device.probeAccess() : device.openError();
    QJsonObject o;
    o[QStringLiteral("index")] = index;
    o[QStringLiteral("model")] = text16(kK27DisplayName);
    o[QStringLiteral("firmware")] = versionText(device.attributes().versionNumber);
    o[QStringLiteral("node")] = QString::fromStdString(device.nodePath());
    o[QStringLiteral("access")] = QString::fromStdString(AccessText(access));
    return o;
}

int runList(CtlSession& session, const CtlRequest& request)
{
    if (request.words.size() != 1)
        return usage("list", "list takes no arguments");
    QJsonArray mice;
    const std::vector<HidDevice*> found = session.Mice();
    bool denied = false;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The position in this list is the number that -d takes, so the list has to come from the
        // same Mice() call that the other commands index into.
        const QJsonObject o = describeMouse(static_cast<int>(i), *found[i], true);
        mice.append(o);
        // The denial is only remembered inside the loop, so the advice about the udev rule appears
        // once after the list, however many mice are refused. It is left out with --json, where
        // the access field of each mouse already tells it.
        denied = denied || o[QStringLiteral("access")].toString() == QLatin1String("denied");
        if (!request.json)
            std::printf("%d\t%s\t%s\t%s\t%s\n", static_cast<int>(i), qPrintable(o[QStringLiteral("model")].toString()),
                        qPrintable(o[QStringLiteral("firmware")].toString()), qPrintable(o[QStringLiteral("node")].toString()),
                        qPrintable(o[QStringLiteral("access")].toString()));
    }
    if (request.json)
        printJson(mice);
    else if (found.empty())
        std::fprintf(stderr, "qtx-k27ctl: no QTX-K27 mouse found\n");
    if (denied && !request.json)
        std::fprintf(stderr, "qtx-k27ctl: access denied: %s\n", UdevRuleAdvice().c_str());
    return kExitOk;
}

int runInfo(CtlSession& session, const CtlRequest& request)
{
    if (request.words.size() != 1)
        return usage("info", "info takes no arguments");
    const std::vector<HidDevice*> found = session.Mice();
    // The device number is zero-based: with two mice found, 0 and 1 pass and 2 is refused. The
    // default of 0 fails here too when the list is empty, which is why the message tells the two
    // cases apart.
    if (request.device >= static_cast<int>(found.size()))
        return fail(found.empty() ? "no QTX-K27 mouse found" : "no mouse " + std::to_string(request.device));
    HidDevice& device = *found[static_cast<std::size_t>(request.device)];
    TClassDeviceQTXK27& files = session.Files();
    files.LoadBuiltInFirmware();
    const HidAttributes attributes = device.attributes();
    const int version = attributes.versionNumber;
    const bool supported = files.GetMinDeviceVersion() <= version && version <= files.GetMaxDeviceVersion();

    QJsonObject o = describeMouse(request.device, device, true);
    // Four hexadecimal digits, padded with zeros: 0x1a becomes 001a.
    o[QStringLiteral("vendorId")] = QStringLiteral("%1").arg(attributes.vendorId, 4, 16, QLatin1Char('0'));
    o[QStringLiteral("productId")] = QStringLiteral("%1").arg(attributes.productId, 4, 16, QLatin1Char('0'));
    o[QStringLiteral("product")] = QString::fromStdU16String(device.productName());
    o[QStringLiteral("firmwareSupported")] = supported;
    o[QStringLiteral("builtInFirmware")] = versionText(files.firmwareVersion);
    // A mouse outside the supported version range is offered the built-in firmware whatever its
    // number, even a newer one. Inside the range the built-in version must be higher: with version
    // 3 built in, a supported mouse at 2 gets the offer and one at 3 does not. Without support for
    // updates there is no offer at all.
    o[QStringLiteral("updateOffered")] = files.SupportsFirmwareUpdate() && (!supported || version < files.firmwareVersion);
    o[QStringLiteral("configFolder")] = QString::fromStdU16String(session.Host().configFolder);
    if (request.json) {
        printJson(o);
        return kExitOk;
    }
    // The text output follows this list because a QJsonObject sorts its keys and would lose the
    // intended order. A field added to the object above shows up with --json by itself, but in the
    // text only when its key is added here as well.
    for (const char* key : {"index", "model", "product", "vendorId", "productId", "firmware", "firmwareSupported",
                            "builtInFirmware", "updateOffered", "node", "access", "configFolder"}) {
        const QJsonValue v = o[QLatin1String(key)];
        // Booleans become yes or no and numbers are printed as integers; everything else is taken
        // as a string.
        const QString value = v.isBool() ? (v.toBool() ? QStringLiteral("yes") : QStringLiteral("no"))
                                         : v.isDouble() ? QString::number(v.toInt()) : v.toString();
        std::printf("%-18s %s\n", key, qPrintable(value));
    }
    return kExitOk;
}

// ---- get, set -----------------------------------------------------------------------------------

int runGet(CtlSession& session, const CtlRequest& request)
{
    if (request.words.size() != 1)
        return usage("get", "get takes no arguments");
    std::string error;
    CtlModel* model = session.Attach(request.device, error);
    if (!model)
        return fail(error);
    const int profile = model->activeProfile;
    const ProfileRecord& record = model->Profiles().profile(static_cast<std::size_t>(profile));
    const SettingsBlock& s = record.settings;
    const DpiContext dpi = dpiContext(*model);
    // The model's stage count is capped by the number of records in the settings block, so the
    // loop below cannot run past the array.
    const int stages = std::min<int>(model->dpiStageCount, static_cast<int>(SettingsBlock::kStageRecords));

    QJsonObject o;
    o[QStringLiteral("profile")] = profile + 1;
    o[QStringLiteral("profileName")] = text16(record.profileName.text());
    o[QStringLiteral("rate")] = RateHz(s.reportRateCode);
    o[QStringLiteral("stage")] = s.activeDpiStage + 1;
    QJsonArray stageList;
    for (int i = 0; i < stages; ++i) {
        const DpiStageRecord& st = s.dpiStage[static_cast<std::size_t>(i)];
        QJsonObject so;
        so[QStringLiteral("stage")] = i + 1;
        so[QStringLiteral("dpi")] = DpiOfCode(st.dpiCode, dpi);
        so[QStringLiteral("colour")] = QString::fromStdString(ColourText(st.red, st.green, st.blue));
        // The active stage is reported as enabled even when its own flag is zero, so the output
        // never calls the stage in use "off".
        so[QStringLiteral("enabled")] = st.enabled != 0 || i == s.activeDpiStage;
        stageList.append(so);
    }
    o[QStringLiteral("stages")] = stageList;
    QJsonObject light;
    light[QStringLiteral("on")] = s.lightOn != 0;
    // The effect byte carries two values: the low seven bits are the effect number and the top bit
    // is the multi-colour flag. For example 0x83 reads as effect 3 with multi-colour on.
    light[QStringLiteral("effect")] = QString::fromStdString(EffectName(s.lightEffect & 0x7F));
    light[QStringLiteral("multiColour")] = (s.lightEffect & 0x80) != 0;
    light[QStringLiteral("colour")] = QString::fromStdString(ColourText(s.lightColour[0], s.lightColour[1], s.lightColour[2]));
    light[QStringLiteral("brightness")] = s.brightness;
    light[QStringLiteral("speed")] = s.lightSpeed;
    o[QStringLiteral("light")] = light;
    if (request.json) {
        printJson(o);
        return kExitOk;
    }
    std::printf("profile     %d (%s)\n", profile + 1, qPrintable(o[QStringLiteral("profileName")].toString()));
    std::printf("rate        %d Hz\n", RateHz(s.reportRateCode));
    std::printf("stage       %d of %d\n", s.activeDpiStage + 1, stages);
    for (const QJsonValue& v : stageList) {
        const QJsonObject so = v.toObject();
        std::printf("stage %d     %d dpi, colour %s%s\n", so[QStringLiteral("stage")].toInt(),
                    so[QStringLiteral("dpi")].toInt(), qPrintable(so[QStringLiteral("colour")].toString()),
                    so[QStringLiteral("enabled")].toBool() ? "" : ", off");
    }
    std::printf("light       %s, effect %s%s, colour %s, brightness %d, speed %d\n", s.lightOn ? "on" : "off",
                qPrintable(light[QStringLiteral("effect")].toString()),
                light[QStringLiteral("multiColour")].toBool() ? " (multi-colour)" : "",
                qPrintable(light[QStringLiteral("colour")].toString()), s.brightness, s.lightSpeed);
    return kExitOk;
}

// Checks the arguments of `set` and changes the active profile's record; returns the text of what
// was set, or an empty text with the usage error in `error`.
using SetAction = std::function<std::string(CtlModel& model, ProfileRecord& record, std::string& error)>;

// Works in two stages, so that a mistyped command is refused before any mouse is attached. This
// function checks what the words alone can show and returns an empty action with `error` set when
// they are wrong. The returned action runs later against the attached model, checks what depends
// on that mouse, and reports an error by returning an empty text. The actions capture their values
// by copy because they outlive this call.
SetAction parseSet(const std::vector<std::string>& w, std::string& error)
{
    const std::string& what = w.size() > 1 ? w[1] : std::string();
    const std::size_t count = w.size();
    long n = 0;
    if (what == "rate" && count == 3) {
        // The number range is wide on purpose: 300 parses, but RateCode has no code for it, so a
        // wrong rate and a text that is no number give the same message. The action can
        // dereference RateCode(n) unchecked because this test has passed.
        if (!ParseNumber(w[2], 0, 100000, n) || !RateCode(n)) {
            error = "the rate is 125, 250, 500 or 1000";
            return {};
        }
        return [n](CtlModel&, ProfileRecord& r, std::string&) {
            r.settings.reportRateCode = *RateCode(n);
            return "rate set to " + std::to_string(n) + " Hz";
        };
    }
    if (what == "stage" && count == 3) {
        if (!ParseNumber(w[2], 1, 8, n)) {
            error = "the stage is a number from 1";
            return {};
        }
        // The parser lets 1 to 8 through because the stage count of the mouse is known only once
        // it is attached. On a mouse with 6 stages, 7 passes the parser and is refused here.
        // Stages are stored from zero, so stage 3 is written as 2.
        return [n](CtlModel& m, ProfileRecord& r, std::string& e) -> std::string {
            const int stages = std::min<int>(m.dpiStageCount, static_cast<int>(SettingsBlock::kStageRecords));
            if (n > stages) {
                e = "this mouse has stages 1-" + std::to_string(stages);
                return {};
            }
            r.settings.activeDpiStage = static_cast<std::uint8_t>(n - 1);
            return "stage " + std::to_string(n) + " active";
        };
    }
    if (what == "dpi" && count == 4) {
        long value = 0;
        if (!ParseNumber(w[2], 1, 8, n) || !ParseNumber(w[3], 0, 1000000, value)) {
            error = "set dpi takes a stage number and a DPI value";
            return {};
        }
        return [n, value](CtlModel& m, ProfileRecord& r, std::string& e) -> std::string {
            const int stages = std::min<int>(m.dpiStageCount, static_cast<int>(SettingsBlock::kStageRecords));
            const DpiContext context = dpiContext(m);
            const std::optional<std::uint8_t> code = CodeOfDpi(value, context);
            // Both conditions are checked before the record is written: the stage number is about
            // to index the array, and the code may be absent. A refusal leaves the record
            // unchanged.
            if (n > stages || !code) {
                e = n > stages ? "this mouse has stages 1-" + std::to_string(stages)
                               : "this mouse takes 200 to " + std::to_string(MaxDpi(context)) + " DPI";
                return {};
            }
            r.settings.dpiStage[static_cast<std::size_t>(n - 1)].dpiCode = *code;
            // The confirmation is decoded from the stored code rather than repeated from the
            // command line, so the user sees the value after rounding.
            return "stage " + std::to_string(n) + " set to " + std::to_string(DpiOfCode(*code, context)) + " DPI";
        };
    }
    if (what == "light" && count == 3 && (w[2] == "on" || w[2] == "off")) {
        const bool on = w[2] == "on";
        return [on](CtlModel&, ProfileRecord& r, std::string&) {
            r.settings.lightOn = on ? 1 : 0;
            return std::string("lighting ") + (on ? "on" : "off");
        };
    }
    if (what == "effect" && count == 3) {
        const std::optional<int> effect = EffectNumber(w[2]);
        if (!effect) {
            error = "effects: " + EffectNames();
            return {};
        }
        return [number = *effect](CtlModel&, ProfileRecord& r, std::string&) {
            // Only the effect number is replaced and the multi-colour bit is kept: 0x83 with
            // effect 5 becomes 0x85.
            r.settings.lightEffect = static_cast<std::uint8_t>((r.settings.lightEffect & 0x80) | number);
            return "effect " + EffectName(number);
        };
    }
    if ((what == "colour" || what == "color") && count == 3) {
        std::array<std::uint8_t, 3> rgb{};
        if (!ParseColour(w[2], rgb)) {
            error = "the colour is six hexadecimal digits RRGGBB";
            return {};
        }
        return [rgb](CtlModel&, ProfileRecord& r, std::string&) {
            SetLightColour(r, rgb);
            return "colour " + ColourText(rgb[0], rgb[1], rgb[2]);
        };
    }
    error = "set what?";
    return {};
}

int runSet(CtlSession& session, const CtlRequest& request)
{
    std::string error;
    // The words are parsed before the session attaches, so a usage error never depends on whether
    // a mouse is there.
    const SetAction action = parseSet(request.words, error);
    if (!action)
        return usage("set", error);
    CtlModel* model = session.Attach(request.device, error);
    if (!model)
        return fail(error);
    ProfileRecord& record = model->Profiles().profile(static_cast<std::size_t>(model->activeProfile));
    // The edited profile is set to the active one before the change, so the model's edit state and
    // the record being changed refer to the same profile when ApplyChanges runs.
    model->editedProfile = model->activeProfile;
    const std::string done = action(*model, record, error);
    // An empty text means that the action refused the value for this mouse. Leaving here skips
    // applyAndCheck, so nothing is sent.
    if (done.empty())
        return usage("set", error);
    return applyAndCheck(*model, done);
}

// ---- profiles -----------------------------------------------------------------------------------

int runProfile(CtlSession& session, const CtlRequest& request)
{
    const std::vector<std::string>& w = request.words;
    const std::string what = w.size() > 1 ? w[1] : std::string();
    int index = 0;
    // Listing reads the stored files only and attaches to no mouse. A profile whose file cannot be
    // read appears with its factory values, so the list has all five entries in any case.
    if (what == "list" && w.size() == 2) {
        const int active = session.Files().Profiles().ReadActiveProfileIndex();
        QJsonArray list;
        for (int i = 0; i < kK27Profiles; ++i) {
            const ProfileRecord record = storedProfile(session, i);
            QJsonObject o;
            o[QStringLiteral("profile")] = i + 1;
            o[QStringLiteral("name")] = text16(record.profileName.text());
            o[QStringLiteral("program")] = text16(record.programPath.text());
            o[QStringLiteral("active")] = i == active;
            list.append(o);
            if (!request.json)
                std::printf("%s%d\t%s\t%s\n", i == active ? "*" : " ", i + 1, qPrintable(o[QStringLiteral("name")].toString()),
                            qPrintable(o[QStringLiteral("program")].toString()));
        }
        if (request.json)
            printJson(list);
        return kExitOk;
    }
    // profileArgument sets `index` as part of the condition. A number outside the range makes the
    // condition false, and control falls through the other branches to the usage message at the
    // end.
    if (what == "activate" && w.size() == 3 && profileArgument(w[2], index)) {
        std::string error;
        CtlModel* model = session.Attach(request.device, error);
        if (!model)
            return fail(error);
        model->SelectProfile(index);
        return applyAndCheck(*model, "profile " + std::to_string(index + 1) + " active");
    }
    if (what == "export" && w.size() == 4 && profileArgument(w[2], index)) {
        if (inConfigFolder(session, w[3]))
            return fail(w[3] + " is in the program's configuration folder; export to a file outside it");
        // The export goes through a store of its own with just the wanted slot filled from the
        // stored file. The session's model is left out of it, and what is written is the stored
        // profile, not what a mouse currently holds.
        ProfileStore store{std::filesystem::path(session.Host().configFolder)};
        store.profile(static_cast<std::size_t>(index)) = storedProfile(session, index);
        if (!store.ExportProfile(index, std::filesystem::path(w[3])))
            return fail("cannot write " + w[3]);
        return kExitOk;
    }
    if (what == "import" && w.size() == 4 && profileArgument(w[2], index)) {
        const std::filesystem::path path(w[3]);
        ProfileRecord check;
        // The file is read once into a scratch record, only to refuse a bad one before the mouse
        // is claimed or a stored profile is touched. The import itself reads it again by name.
        if (!ReadProfileFile(path, check))
            return fail(w[3] + " is not a QTX-K27 profile file (unreadable, wrong size or checksum)");
        std::string error;
        if (!session.ClaimMouse(error))
            return fail(error);
        const std::u16string file = QString::fromStdString(w[3]).toStdU16String();
        TClassDeviceQTXK27& files = session.Files();
        // Into the profile the mouse holds: written to the mouse as Apply would. Without the mouse
        // it would not last: its memory replaces the stored active profile at the next attach.
        if (index == files.activeProfile) {
            // Checked before Attach so that the message can name the way out, importing into
            // another profile and activating that, instead of only reporting a missing mouse.
            if (session.Mice().empty())
                return fail("profile " + std::to_string(index + 1) + " is the one in the mouse: plug the mouse in to"
                            " import into it, or import into another profile and activate that");
            CtlModel* model = session.Attach(request.device, error);
            if (!model)
                return fail(error);
            // As in runSet, the edited profile has to be the active one before the import and the
            // apply that follows. `index` equals the active profile that the session knew before
            // attaching.
            model->editedProfile = model->activeProfile;
            if (!model->ImportExportProfile(true, index, file))
                return fail("cannot import " + w[3]);
            return applyAndCheck(*model, "profile " + std::to_string(index + 1) + " imported");
        }
        // For a profile that is not in the mouse the import changes only the record in memory;
        // SaveProfiles then writes it to its file. The order matters, and a failure of either step
        // is reported as a failed import.
        if (!files.ImportExportProfile(true, index, file) || !files.Profiles().SaveProfiles(index))
            return fail("cannot import " + w[3]);
        std::printf("profile %d imported\n", index + 1);
        return kExitOk;
    }
    return usage("profile", "profile list | activate N | export N FILE | import N FILE (N = 1-5)");
}

// ---- check --------------------------------------------------------------------------------------

int runCheck(CtlSession& session, const CtlRequest& request)
{
    if (request.words.size() != 2)
        return usage("check", "check takes one file");
    const std::string& path = request.words[1];
    auto image = std::make_unique<FirmwareImage>();
    // Starts as "not known", which versionText shows as dashes, until the check fills in a number.
    int version = -1;
    TClassDeviceQTXK27& model = session.Files();
    // Needs no mouse: the session only supplies the model, which knows the expected file name
    // pattern and image name. Each result is tied to the one test that failed, so a new
    // FirmwareCheck value needs its own case here; without one it would end in the silent failure
    // status below the switch.
    switch (CheckFirmwareFile(model, false, path, *image, version)) {
    case FirmwareCheck::Ok:
        std::printf("%s: good, firmware %s for %s\n", path.c_str(), qPrintable(versionText(version)),
                    model.GetFirmwareImageName().c_str());
        return kExitOk;
    case FirmwareCheck::Unreadable:
        return fail(path + ": not a readable Intel HEX file (its name must end in .hex or .HEX, every line a"
                           " whole record with a correct checksum)");
    case FirmwareCheck::BadName:
        return fail(path + ": the file name does not follow " + QString::fromStdU16String(model.GetFirmwareFileMask()).toStdString()
                    + ".hex");
    case FirmwareCheck::BadTotal:
        return fail(path + ": the total in the file name does not match the image (damaged or renamed file)");
    case FirmwareCheck::BadHeader:
        return fail(path + ": the image header does not match " + model.GetFirmwareImageName() + " version "
                    + qPrintable(versionText(version)));
    }
    return kExitFailure;
}

// ---- the table ----------------------------------------------------------------------------------

const Command kCommands[] = {
    {"list", "list [--json]",
     "One line per QTX-K27 mouse: its number (for -d), model, firmware version, hidraw node and\n"
     "access (ok, denied, or the error). Talks to no mouse; works while the program runs.\n",
     runList},
    {"info", "info [-d N] [--json]",
     "The mouse's identity, firmware (and whether the built-in firmware is offered as an update),\n"
     "node, access and the configuration folder. Talks to no mouse.\n",
     runInfo},
    {"get", "get [-d N] [--json]",
     "Reads the mouse and shows the active profile: report rate, the DPI stages with their colours,\n"
     "and the lighting.\n",
     runGet},
    {"set", "set [-d N] rate 125|250|500|1000 | stage N | dpi N VALUE | light on|off | effect NAME | colour RRGGBB",
     "Changes one setting of the active profile and writes it to the mouse and to the stored\n"
     "profile, as Apply in the program does. Stages count from 1; DPI values are rounded to\n"
     "multiples of 200.\n",
     runSet},
    {"profile", "profile list [--json] | activate N | export N FILE | import N FILE",
     "The five stored profiles (N = 1-5). activate makes profile N the one in the mouse; import\n"
     "replaces profile N by a profile file (written to the mouse too when N is the active one,\n"
     "which needs the mouse plugged in); export writes profile N to FILE, a file outside the\n"
     "program's configuration folder.\n",
     runProfile},
    {"flash", "flash [-d N] [--yes] [FILE.hex]",
     "Flashes the firmware built into the program, or FILE.hex, after the checks of \"check\".\n"
     "Asks on a terminal; without one it needs --yes. Shows the progress.\n",
     RunFlash},
    {"check", "check FILE.hex",
     "Runs every check of a firmware file (HEX records, file name, total, image header) without a\n"
     "mouse.\n",
     runCheck},
};

// The comparison is exact and case-sensitive. The result points into the constant table, so it
// stays valid for the whole run; null means that no command has this name.
const Command* findCommand(const std::string& name)
{
    for (const Command& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

}  // namespace

std::string CtlHelp(const std::string& command)
{
    // An unknown topic is no error here: it falls through to the general text, so "help xyz"
    // prints that and succeeds.
    if (const Command* c = findCommand(command))
        return std::string("Usage: qtx-k27ctl ") + c->usage + "\n\n" + c->help;
    std::string text =
        "Usage: qtx-k27ctl [-d N] [--json] [--yes] COMMAND [ARGUMENTS]\n"
        "\n"
        "The QTX-K27 mouse from the command line. Commands:\n";
    // The command lines are taken from the table, so a new row appears in the general help without
    // a change here.
    for (const Command& c : kCommands)
        text += std::string("  ") + c.usage + "\n";
    text +=
        "\n"
        "  -d N       the mouse numbered N by \"list\" (default 0)\n"
        "  --json     machine-readable output of list, info, get and profile list\n"
        "  --yes      flash without asking\n"
        "  --help     this text; \"qtx-k27ctl COMMAND --help\" explains a command\n"
        "\n"
        "Commands that talk to the mouse refuse while qtx-k27 runs: the program owns the mouse then.\n"
        "Exit status: 0 success, 1 failure, 2 usage error.\n";
    return text;
}

int RunCtl(const CtlRequest& request)
{
    if (request.words.empty() || request.words[0] == "help") {
        const std::string topic = request.words.size() > 1 ? request.words[1] : std::string();
        // An empty command line is a usage error, with the text on standard error and status 2.
        // The same text asked for with --help or "help" is a result: it goes to standard output
        // with status 0.
        std::fputs(CtlHelp(topic).c_str(), request.words.empty() && !request.help ? stderr : stdout);
        return request.words.empty() && !request.help ? kExitUsage : kExitOk;
    }
    const Command* command = findCommand(request.words[0]);
    if (!command)
        return usage({}, "unknown command \"" + request.words[0] + "\"");
    // Answered before the session is created, so the help of a command works without a mouse and
    // beside a running program.
    if (request.help) {
        std::fputs(CtlHelp(command->name).c_str(), stdout);
        return kExitOk;
    }
    // One session serves one command. It lives until the command has returned, so models and
    // devices obtained from it can be used throughout the run function but not after it.
    CtlSession session;
    return command->run(session, request);
}
