// A colour chooser to drive in tests: the editor window on the generated default skin, the run-time
// controls of a stand-in main window, a model that records every preview, and a scratch colour file.
#pragma once

#include "../device/test_device.h"
#include "dialogs/form_edit.h"
#include "formats/lang/text_tables.h"
#include "shell/control_factories.h"
#include "skin/skin.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

// A model whose colour preview keeps a copy of every record it is handed.
class PreviewRecorder : public TestDevice {
public:
    PreviewRecorder() : TestDevice(nullptr) {}
    void PreviewColor(const ColorChoiceRecord* choice) override { previews.push_back(*choice); }
    std::vector<ColorChoiceRecord> previews;
};

inline bool SameRecord(const ColorChoiceRecord& a, const ColorChoiceRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class ColourChooserRig {
public:
    // The skins of the build, or those in skinsFolder.
    explicit ColourChooserRig(TextLanguage language = TextLanguage::English, const QString& skinsFolder = {})
        : controls(&mainWindow)
    {
        const QString build = QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR"));
        const TextTable* table = &GetTextTable(language);
        TFormEdit::Services services;
        services.skinsFolder = skinsFolder.isEmpty() ? build + QStringLiteral("/bin/skins/") : skinsFolder;
        services.text = [table](int index) { return QString::fromStdU16String(Text(table, index)); };
        services.setModal = [this](bool open) { modalDepth += open ? 1 : -1; };
        services.mainWindowRect = [] { return QRect(0, 0, 800, 600); };
        services.controls = &controls;
        form.setServices(std::move(services));
        colourFile = dir.filePath(QStringLiteral("customDefineColor.txt"));
    }

    void writeColourFile(const QByteArray& text)
    {
        QFile out(colourFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    QByteArray colourFileText() const
    {
        QFile in(colourFile);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Opens the chooser on record and, once it is shown, lets `act` work on it; the result.
    int run(ColorChoiceRecord& record, std::function<void()> act)
    {
        QObject::connect(&form, &TFormEdit::editorShown, &form, [this, act] {
            depthWhileShown = modalDepth;
            act();
        }, Qt::SingleShotConnection);
        return form.OpenColorChooser(&model, QStringLiteral("skin_color_choice.ini"), record, colourFile);
    }

    TSkin* skin() const { return form.skin(); }
    TSkinButton* item(const char* name) const { return form.skin()->FindItem(QString::fromLatin1(name)); }
    // The centre of an item in the window's coordinates.
    QPoint centreOf(const char* name) const
    {
        const QRect r = item(name)->main.rect().toQRect();
        return form.skin()->image()->mapTo(&form, r.center());
    }

    QWidget mainWindow;
    ControlFactories controls;
    TFormEdit form;
    PreviewRecorder model;
    QTemporaryDir dir;
    QString colourFile;
    int modalDepth = 0;
    int depthWhileShown = -1;
};

// The record the DPI page hands over: custom mode, a colour, optionally the extra slot.
inline ColorChoiceRecord CustomColourRecord(std::uint32_t colour, int tag = 7)
{
    ColorChoiceRecord record{};
    record.customMode = 1;
    record.color.set(colour);
    record.callerTag.set(tag);
    return record;
}
