#include "ctl/ctl_commands.h"

#include "app/version_text.h"
#include "ctl/ctl_common.h"
#include "ctl/ctl_keys.h"
#include "ctl/ctl_session.h"
#include "ctl/ctl_settings.h"
#include "device/k27/k27_backlight.h"
#include "formats/macro/describe_action.h"
#include "formats/menu/function_catalogue.h"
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
    if (request.device >= static_cast<int>(found.size()))
        return fail(found.empty() ? "no QTX-K27 mouse found" : "no mouse " + std::to_string(request.device));
    HidDevice& device = *found[static_cast<std::size_t>(request.device)];
    TClassDeviceQTXK27& files = session.Files();
    files.LoadBuiltInFirmware();
    const HidAttributes attributes = device.attributes();
    const int version = attributes.versionNumber;
    // A mouse without firmware (only its boot loader answers) needs the built-in firmware flashed.
    const bool missing = files.FirmwareMissingAt(version);
    const bool supported = files.VersionSupportedAt(version);

    QJsonObject o = describeMouse(request.device, device, true);
    if (missing)
        o[QStringLiteral("firmware")] = QStringLiteral("none");
    o[QStringLiteral("firmwareMissing")] = missing;
    o[QStringLiteral("vendorId")] = QStringLiteral("%1").arg(attributes.vendorId, 4, 16, QLatin1Char('0'));
    o[QStringLiteral("productId")] = QStringLiteral("%1").arg(attributes.productId, 4, 16, QLatin1Char('0'));
    o[QStringLiteral("product")] = QString::fromStdU16String(device.productName());
    o[QStringLiteral("firmwareSupported")] = supported;
    o[QStringLiteral("builtInFirmware")] = versionText(files.firmwareVersion);
    o[QStringLiteral("updateOffered")] = files.SupportsFirmwareUpdate() && (!supported || version < files.firmwareVersion);
    o[QStringLiteral("configFolder")] = QString::fromStdU16String(session.Host().configFolder);
    if (request.json) {
        printJson(o);
        return kExitOk;
    }
    for (const char* key : {"index", "model", "product", "vendorId", "productId", "firmware", "firmwareMissing",
                            "firmwareSupported", "builtInFirmware", "updateOffered", "node", "access", "configFolder"}) {
        const QJsonValue v = o[QLatin1String(key)];
        const QString value = v.isBool() ? (v.toBool() ? QStringLiteral("yes") : QStringLiteral("no"))
                                         : v.isDouble() ? QString::number(v.toInt()) : v.toString();
        std::printf("%-18s %s\n", key, qPrintable(value));
    }
    if (missing)
        std::printf("the mouse has no firmware: \"qtx-k27ctl flash\" installs the built-in firmware %s\n",
                    qPrintable(versionText(files.firmwareVersion)));
    return kExitOk;
}

// ---- get, set -----------------------------------------------------------------------------------

// The arguments of a function the macro window builds, as `set button` takes them: "Ctrl+F5",
// "A 20 0", "right 30 3".
QString builtArgument(const MacroRecord& record)
{
    const ActionBlock& a = record.action;
    static const SystemKeyNames tableNames;
    const TextTable* english = &GetTextTable(TextLanguage::English);
    if (a.kind() == kKindKeyCombination)
        return text16(DescribeAction(kModeKeyCombination, record, english, tableNames));
    const QString timing = QStringLiteral(" %1 %2").arg(DelayOf(a.event(1))).arg(a.repeat);
    if (a.kind() == kKindKeyRepeat)
        return text16(DescribeAction(kModeKeyRepeat, record, english, tableNames)) + timing;
    const int bits = a.event(0) & 0xFF;
    return QLatin1String(bits & kMouseRight ? "right" : bits & kMouseMiddle ? "middle" : "left") + timing;
}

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
        so[QStringLiteral("enabled")] = st.enabled != 0 || i == s.activeDpiStage;
        stageList.append(so);
    }
    o[QStringLiteral("stages")] = stageList;
    QJsonObject light;
    light[QStringLiteral("on")] = s.lightOn != 0;
    light[QStringLiteral("effect")] = QString::fromStdString(EffectName(s.lightEffect & 0x7F));
    light[QStringLiteral("multiColour")] = (s.lightEffect & 0x80) != 0;
    light[QStringLiteral("colour")] = QString::fromStdString(ColourText(s.lightColour[0], s.lightColour[1], s.lightColour[2]));
    light[QStringLiteral("brightness")] = s.brightness;
    light[QStringLiteral("speed")] = s.lightSpeed;
    o[QStringLiteral("light")] = light;
    const NormalLayerCodes codes = NormalLayerFunctionCodes(*model, profile);
    const bool fnLayer = std::find(codes.begin(), codes.end(), kFunctionFn) != codes.end();
    QJsonArray buttons;
    for (int index = 0; index < 2 * kAssignableKeys; ++index) {
        const MacroRecord* key = model->GetKeyRecord(index, profile);
        if (!key)
            continue;
        QJsonObject b;
        b[QStringLiteral("button")] = index % kAssignableKeys + 1;
        b[QStringLiteral("fn")] = index >= kAssignableKeys;
        b[QStringLiteral("function")] = QString::fromStdString(FunctionNameOf(key->action));
        std::uint8_t deviceIndex = 0;
        QString detail;
        if (key->action.functionCode == kFunctionLaunchProgram)
            detail = QString::fromUtf16(model->GetLaunchRecord(index, &deviceIndex, profile));
        else if (key->action.functionCode == kFunctionAssignString)
            detail = QString::fromUtf16(model->GetTextRecord(index, &deviceIndex, profile));
        else if (key->action.kind() == kKindMacro)
            detail = text16(key->displayName());
        else if (key->action.kind() == kKindKeyCombination || key->action.kind() == kKindKeyRepeat
                 || key->action.kind() == kKindMouseRepeat)
            detail = builtArgument(*key);
        if (!detail.isNull())
            b[QStringLiteral("argument")] = detail;
        buttons.append(b);
    }
    o[QStringLiteral("buttons")] = buttons;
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
    for (const QJsonValue& v : buttons) {
        const QJsonObject b = v.toObject();
        if (b[QStringLiteral("fn")].toBool() && !fnLayer)
            continue;  // the FN layer counts only while a key is "fn"
        std::printf("button %d%s %s%s\n", b[QStringLiteral("button")].toInt(),
                    b[QStringLiteral("fn")].toBool() ? " fn" : "   ",
                    qPrintable(b[QStringLiteral("function")].toString()),
                    b.contains(QStringLiteral("argument"))
                        ? qPrintable(QStringLiteral(" \"%1\"").arg(b[QStringLiteral("argument")].toString()))
                        : "");
    }
    return kExitOk;
}

// The DPI values a mouse takes, in words.
std::string dpiRange(const DpiContext& context)
{
    if (context.stageCount == 5 || context.maxStep > 0 || !context.table)
        return "200 to " + std::to_string(MaxDpi(context)) + " DPI";
    std::string values;
    for (std::uint16_t v : *context.table)
        values += (values.empty() ? "" : ", ") + std::to_string(v);
    return values + " DPI (the values it reported)";
}

// Checks the arguments of `set`; null with the usage error in `error`. The action it returns
// changes the active profile's record and fails (with the reason) where the mouse sets limits.
SetAction parseSet(const std::vector<std::string>& w, bool fnLayer, std::string& error)
{
    const std::string& what = w.size() > 1 ? w[1] : std::string();
    const std::size_t count = w.size();
    long n = 0;
    if (what == "button")
        return ParseSetButton(w, fnLayer, error);
    if (what == "rate" && count == 3) {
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
            if (n > stages || !code) {
                e = n > stages ? "this mouse has stages 1-" + std::to_string(stages) : "this mouse takes " + dpiRange(context);
                return {};
            }
            r.settings.dpiStage[static_cast<std::size_t>(n - 1)].dpiCode = *code;
            const int stored = DpiOfCode(*code, context);
            std::string done = "stage " + std::to_string(n) + " set to " + std::to_string(stored) + " DPI";
            if (stored != value)
                done += " (" + std::to_string(value) + " is not a step of the mouse: stored " + std::to_string(stored)
                    + ")";
            return done;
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
            r.settings.lightEffect = static_cast<std::uint8_t>((r.settings.lightEffect & 0x80) | number);
            return "effect " + EffectName(number);
        };
    }
    if (what == "brightness" && count == 3) {
        std::uint8_t value = 0;
        if (!ParseBrightness(w[2], value)) {
            error = "the brightness is 0 (dim) to " + std::to_string(kBrightnessSteps - 1) + " (bright)";
            return {};
        }
        return [value](CtlModel&, ProfileRecord& r, std::string&) {
            r.settings.brightness = value;
            return "brightness " + std::to_string(value);
        };
    }
    if (what == "speed" && count == 3) {
        std::uint8_t value = 0;
        if (!ParseSpeed(w[2], value)) {
            error = "the speed is 0 (fast) to " + std::to_string(kSpeedSteps - 1) + " (slow)";
            return {};
        }
        return [value](CtlModel&, ProfileRecord& r, std::string&) {
            r.settings.lightSpeed = value;
            return "speed " + std::to_string(value);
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
    const SetAction action = parseSet(request.words, request.fnLayer, error);
    if (!action)
        return usage("set", error);
    CtlModel* model = session.Attach(request.device, error);
    if (!model)
        return fail(error);
    ProfileRecord& record = model->Profiles().profile(static_cast<std::size_t>(model->activeProfile));
    model->editedProfile = model->activeProfile;
    const std::string done = action(*model, record, error);
    if (done.empty())
        return fail(error);
    return applyAndCheck(*model, done);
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
    {"set",
     "set [-d N] rate 125|250|500|1000 | stage N | dpi N VALUE | light on|off | effect NAME\n"
     "      | colour RRGGBB | brightness 0-2 | speed 0-3 | button [--fn] K FUNCTION [ARGUMENT]",
     "Changes one setting of the active profile and writes it to the mouse and to the stored\n"
     "profile, as Apply in the program does. Stages count from 1; a DPI value is stored as the\n"
     "nearest multiple of 200 (and said so). Brightness 0 is dim, 2 bright; speed 0 is fast, 3 slow.\n"
     "\n"
     "button K FUNCTION sets the function of key K, 1-8: the key index + 1, as the items \"Btn1\" to\n"
     "\"Btn8\" of the program's assignment page count them (the page prints the numbers the mouse\n"
     "carries beside them, which run 1, 2, 3, 5, 4, 6, 7, 8). --fn sets the key's function in the\n"
     "FN layer (the layer while the key set to \"fn\" is held). FUNCTION is a name of \"qtx-k27ctl\n"
     "values\" (left-click, dpi-up, volume-up, off, ...), or\n"
     "  launch PATH   start the program PATH (an executable file or a name found in PATH), or open\n"
     "                the document, folder or web address PATH, when the key is pressed\n"
     "  text TEXT     type TEXT (at most 520 characters) into the focused window\n"
     "  macro NAME    play the macro NAME of the program's macro library\n"
     "  combo KEYS    a key combination: ctrl+, shift+, alt+, win+ and a key (ctrl+shift+F5)\n"
     "  key-repeat KEY SPEED TIMES      press KEY TIMES times (0: while held), SPEED ms apart\n"
     "  click-repeat left|right|middle SPEED TIMES   the same with a mouse button\n"
     "Keys are named as the program names them: A, F5, Spacebar, Enter, NPAD 1, ...\n"
     "As in the program, the last key with left-click keeps it, the FN key has no FN-layer\n"
     "function and the FN layer holds no fn. Launching and typing need the program running.\n",
     runSet},
    {"profile", "profile list [--json] | activate N | name N NAME | bind N PATH | export N FILE | import N FILE",
     "The five stored profiles (N = 1-5). activate makes profile N the one in the mouse; name\n"
     "gives it a name (20 characters at most); bind binds it to the program PATH, so that the\n"
     "program switches the mouse to it when a window of PATH opens (an empty PATH unbinds it);\n"
     "import replaces profile N by a profile file and adds its macros to the macro library as the\n"
     "program's Import does (written to the mouse too when N is the active one, which needs the\n"
     "mouse plugged in); export writes profile N to FILE, a file outside the program's\n"
     "configuration folder.\n",
     RunProfile},
    {"values", "values [-d N] [--json] [functions]",
     "What can be set: report rates, stages and DPI values (the mouse's own when it can be read),\n"
     "effects, brightness and speed steps, and the key functions by name. \"values functions\"\n"
     "prints the function names alone, one a line.\n",
     RunValues},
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
    if (const Command* c = findCommand(command))
        return std::string("Usage: qtx-k27ctl ") + c->usage + "\n\n" + c->help;
    std::string text =
        "Usage: qtx-k27ctl [-d N] [--json] [--fn] [--yes] COMMAND [ARGUMENTS]\n"
        "\n"
        "The QTX-K27 mouse from the command line. Commands:\n";
    for (const Command& c : kCommands)
        text += std::string("  ") + c.usage + "\n";
    text +=
        "\n"
        "  -d N       the mouse numbered N by \"list\" (default 0)\n"
        "  --json     machine-readable output of list, info, get, values and profile list\n"
        "  --fn       set button: the key's function in the FN layer\n"
        "  --yes      flash without asking\n"
        "  --help     this text; \"qtx-k27ctl COMMAND --help\" explains a command\n"
        "  --version  the version\n"
        "\n"
        "In \"set button K\", K (1-8) is the key index + 1, as the items \"Btn1\"-\"Btn8\" of the\n"
        "program's assignment page count the keys (not the numbers printed beside them).\n"
        "Commands that talk to the mouse refuse while qtx-k27 runs: the program owns the mouse then.\n"
        "Exit status: 0 success, 1 failure, 2 usage error.\n";
    return text;
}

int RunCtl(const CtlRequest& request)
{
    if (request.version) {
        std::fputs(ProgramVersionText("qtx-k27ctl").c_str(), stdout);
        return kExitOk;
    }
    if (request.words.empty() || request.words[0] == "help") {
        const std::string topic = request.words.size() > 1 ? request.words[1] : std::string();
        std::fputs(CtlHelp(topic).c_str(), request.words.empty() && !request.help ? stderr : stdout);
        return request.words.empty() && !request.help ? kExitUsage : kExitOk;
    }
    const Command* command = findCommand(request.words[0]);
    if (!command)
        return usage({}, "unknown command \"" + request.words[0] + "\"");
    if (request.help) {
        std::fputs(CtlHelp(command->name).c_str(), stdout);
        return kExitOk;
    }
    CtlSession session;
    return command->run(session, request);
}
