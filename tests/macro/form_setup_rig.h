// The macro window to drive in tests: the generated default skin, the run-time controls and
// popup menus of a stand-in main window (menus answered by a chosen tag), a scratch library file
// and a record of the keyboard-hook wishes.
#pragma once

#include "formats/lang/text_tables.h"
#include "formats/macro/describe_action.h"
#include "formats/menu/function_catalogue.h"
#include "macro/form_setup.h"
#include "platform/ui/center_edit.h"
#include "shell/control_factories.h"
#include "shell/popup_menus.h"
#include "skin/skin.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

class FormSetupRig {
public:
    explicit FormSetupRig(TextLanguage language = TextLanguage::English)
        : controls(&mainWindow), popups([] { return QApplication::font(); }),
          form(std::filesystem::path(dir.filePath(QStringLiteral("macro.qel")).toStdString()))
    {
        const QString build = QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR"));
        const TextTable* table = &GetTextTable(language);
        services.skinsFolder = build + QStringLiteral("/bin/skins/");
        services.text = [table](int index) { return QString::fromStdU16String(Text(table, index)); };
        services.setModal = [this](bool open) { modalDepth += open ? 1 : -1; };
        services.mainWindowRect = [] { return QRect(0, 0, 800, 600); };
        services.controls = &controls;
        services.popups = &popups;
        services.setKeyboardHook = [this](bool on) {
            hookCalls.push_back(on);
            return false;
        };
        services.showMessage = [this](const QString& skinFile, const QString& message) {
            messages.push_back(skinFile + QLatin1Char('|') + message);
            return messageAnswer;
        };
        form.setServices(services);
        popups.setMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
            menuCaptions.clear();
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                if (!a->isVisible())
                    continue;
                menuCaptions << a->text();
                if (MenuEntryTag(a) == menuChoice)
                    chosen = a;
            }
            return chosen;
        });
    }

    // A library file with these macros (each a press and release of key A and a delay).
    void writeLibrary(const std::vector<std::u16string>& names)
    {
        MacroLibrary lib(form.Library().file());
        for (const std::u16string& name : names) {
            const int index = lib.AddMacro(name);
            MacroRecord& r = lib.record(index);
            r.action.setEvent(0, 0x0004);
            r.action.setEvent(1, DelayEvent(50));
            r.action.setEvent(2, 0x4004);
            r.action.eventCount = 3;
        }
        ASSERT_TRUE(lib.SaveMacroLibrary());
    }

    // Opens the window and, once it is shown, lets `act` work on it; the result.
    int run(const char* skinFile, int mode, MacroRecord& record, std::function<void()> act)
    {
        QObject::connect(&form, &TFormSetup::windowShown, &form, [this, act] {
            ++shown;
            depthWhileShown = modalDepth;
            // The window system activates the window a little later.
            if (QTest::qWaitForWindowActive(&form, 2000) && form.TntCenterEditKeyboard->isVisible())
                form.TntCenterEditKeyboard->setFocus(Qt::OtherFocusReason);
            act();
            if (form.isRunning())
                form.close();
        }, Qt::SingleShotConnection);
        return form.OpenMacroWindow(QString::fromLatin1(skinFile), mode, record);
    }

    TSkinButton* item(const char* name) const { return form.skin()->FindItem(QString::fromLatin1(name)); }
    // A left click on the item (of the window's skin, or of page), as the skin takes it from the mouse.
    void click(const char* name, TSkin* page = nullptr)
    {
        TSkin* skin = page ? page : form.skin();
        ASSERT_NE(skin, nullptr) << name;
        TSkinButton* target = skin->FindItem(QString::fromLatin1(name));
        ASSERT_NE(target, nullptr) << name;
        const QPoint c = target->main.rect().toQRect().center();
        skin->HandleMouse(c.x(), c.y(), false, true);
        skin->HandleMouse(c.x(), c.y(), true, true);
        skin->HandleMouse(c.x(), c.y(), false, true);
    }
    // A key press and release reported by the keyboard hook (set-1 scan code).
    bool key(int scanCode, bool down, std::uint32_t time, std::uint32_t flags = 0)
    {
        return form.KeyboardHookEvent(0, scanCode, flags | (down ? 0 : 0x80), time);
    }

    // With QTX_SHOT_DIR set, saves a picture of the window as <dir>/<name>.png: on an X server
    // what the server shows, else what the window draws.
    void snap(const QString& name)
    {
        const QString shots = QString::fromLocal8Bit(qgetenv("QTX_SHOT_DIR"));
        if (shots.isEmpty())
            return;
        const QString file = shots + QLatin1Char('/') + name + QStringLiteral(".png");
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            form.grab().save(file);
            return;
        }
        QTest::qWait(150);
        const QRect r = form.frameGeometry();
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                           QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()), file});
    }

    // No caption of the window or of its insert pages is cut.
    void expectNothingTruncated(const QString& where)
    {
        for (TSkin* skin : {form.skin(), form.insertSkin(), form.insertDelaySkin()}) {
            if (!skin)
                continue;
            for (const auto& item : skin->items())
                EXPECT_FALSE(item->truncated && item->visible)
                    << where.toStdString() << ": " << item->name.toStdString() << " \"" << item->text.toStdString() << "\"";
        }
    }

    QTemporaryDir dir;
    TFormSetup::Services services;  // as given to the form; change and give again to vary them
    QWidget mainWindow;
    ControlFactories controls;
    PopupMenus popups;
    int modalDepth = 0, depthWhileShown = -1, shown = 0;
    int menuChoice = -1;
    int messageAnswer = 1;
    QStringList menuCaptions;
    QStringList messages;
    std::vector<bool> hookCalls;
    TFormSetup form;  // last: its services use the members above
};

// A record as the button-function menu hands it over: the catalogue block of the function.
inline MacroRecord RecordOfKind(std::uint8_t kind)
{
    MacroRecord r{};
    r.action.kindFlags = kind;
    return r;
}

inline std::vector<MacroEvent> EventsOf(const ActionBlock& block)
{
    std::vector<MacroEvent> events;
    for (std::size_t i = 0; i < block.usedEvents(); ++i)
        events.push_back(block.event(i));
    return events;
}
