// values: everything that can be set, with the function names.
#include "ctl/ctl_commands.h"

#include "ctl/ctl_common.h"
#include "ctl/ctl_session.h"
#include "device/k27/k27_backlight.h"
#include "formats/menu/function_catalogue.h"
#include "formats/menu/key_assignment.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

int RunValues(CtlSession& session, const CtlRequest& request)
{
    const std::vector<std::string>& w = request.words;
    if (w.size() > 2 || (w.size() == 2 && w[1] != "functions"))
        return usage("values", "values takes no arguments but \"functions\"");
    const bool functionsOnly = w.size() == 2;
    QJsonObject o;
    QJsonArray functions;
    for (const FunctionName& f : FunctionNames()) {
        if (functionsOnly && !request.json) {
            std::printf("%s\n", f.name);
            continue;
        }
        QJsonObject fo;
        fo[QStringLiteral("name")] = QLatin1String(f.name);
        fo[QStringLiteral("text")] = QString::fromStdU16String(session.Host().Text(CatalogueBlock(f.row).functionCode));
        if (!FunctionArguments(f.row).empty())
            fo[QStringLiteral("argument")] = QString::fromStdString(FunctionArguments(f.row));
        fo[QStringLiteral("fnLayer")] = f.row != kRowShift;
        functions.append(fo);
    }
    if (functionsOnly) {
        if (request.json)
            printJson(functions);
        return kExitOk;
    }
    QJsonArray rates;
    for (int hz : {125, 250, 500, 1000})
        rates.append(hz);
    o[QStringLiteral("rates")] = rates;

    // The stages and DPI steps are the mouse's own: read when a mouse can be reached, else those
    // of the five-stage K27.
    std::string error;
    CtlModel* model = session.Mice().empty() ? nullptr : session.Attach(request.device, error);
    const DpiContext dpi = model ? dpiContext(*model) : DpiContext{};
    QJsonObject dpiObject;
    dpiObject[QStringLiteral("fromMouse")] = model != nullptr;
    dpiObject[QStringLiteral("stages")] = std::min<int>(dpi.stageCount, static_cast<int>(SettingsBlock::kStageRecords));
    // A six- or eight-stage mouse takes the five values it reported, and the steps of 200 up to
    // its maximum only when it named one (the rules of CodeOfDpi).
    const bool steps = dpi.stageCount == 5 || dpi.maxStep > 0;
    QJsonArray reported;
    if (dpi.stageCount != 5 && dpi.table)
        for (std::uint16_t v : *dpi.table)
            reported.append(v);
    if (steps) {
        dpiObject[QStringLiteral("min")] = 200;
        dpiObject[QStringLiteral("max")] = MaxDpi(dpi);
        dpiObject[QStringLiteral("step")] = 200;
    }
    if (!reported.isEmpty())
        dpiObject[QStringLiteral("values")] = reported;
    o[QStringLiteral("dpi")] = dpiObject;
    QJsonArray effects;
    for (int i = 0; i < kLightEffectCount; ++i)
        effects.append(QString::fromStdString(EffectName(i)));
    o[QStringLiteral("effects")] = effects;
    o[QStringLiteral("brightness")] = QJsonArray{0, kBrightnessSteps - 1};
    o[QStringLiteral("speed")] = QJsonArray{0, kSpeedSteps - 1};
    o[QStringLiteral("buttons")] = QJsonArray{1, kAssignableKeys};
    o[QStringLiteral("profiles")] = QJsonArray{1, kK27Profiles};
    o[QStringLiteral("functions")] = functions;
    if (request.json) {
        printJson(o);
        return kExitOk;
    }
    std::printf("rate        125 250 500 1000\n");
    std::printf("stage       1-%d%s\n", dpiObject[QStringLiteral("stages")].toInt(), model ? "" : " (a five-stage mouse; none read)");
    QString dpiText = steps ? QStringLiteral("200-%1 in steps of 200").arg(MaxDpi(dpi)) : QString();
    for (const QJsonValue& v : steps ? QJsonArray() : reported)
        dpiText += (dpiText.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(v.toInt());
    std::printf("dpi         %s\n", qPrintable(dpiText));
    std::printf("effect      %s\n", EffectNames().c_str());
    std::printf("brightness  0 (dim) - %d (bright)\n", kBrightnessSteps - 1);
    std::printf("speed       0 (fast) - %d (slow)\n", kSpeedSteps - 1);
    std::printf("colour      RRGGBB\n");
    std::printf("button      1-%d (the key index + 1, as the items \"Btn1\"-\"Btn%d\" count them), --fn for the FN layer\n",
                kAssignableKeys, kAssignableKeys);
    std::printf("profile     1-%d\n", kK27Profiles);
    std::printf("functions:\n");
    for (const QJsonValue& v : functions) {
        const QJsonObject fo = v.toObject();
        const QString name = fo[QStringLiteral("name")].toString()
            + (fo.contains(QStringLiteral("argument")) ? QLatin1Char(' ') + fo[QStringLiteral("argument")].toString() : QString());
        std::printf("  %-32s %s%s\n", qPrintable(name), qPrintable(fo[QStringLiteral("text")].toString()),
                    fo[QStringLiteral("fnLayer")].toBool() ? "" : " (normal layer only)");
    }
    return kExitOk;
}
