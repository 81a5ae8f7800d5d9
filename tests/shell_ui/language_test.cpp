// Languages: the setting file, switching with every caption at once, the language fonts.
#include "shell/language_menu.h"
#include "shell/popup_menus.h"
#include "shell_ui_support.h"

#include "formats/lang/language_setting.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// Given to ShellLanguage as the system language, so that a setting of -1, which follows the
// system, leads to English on every machine.
constexpr std::uint16_t kEnglishUs = 0x0409;

// Reads the expected caption straight from a language's table, without going through the
// ShellLanguage under test.
QString text(TextLanguage language, int index)
{
    return QString::fromStdU16String(Text(&GetTextTable(language), index));
}

// Gives the folder, not the file: config_main.ini is found inside it by the code under test.
std::filesystem::path configPath(const QTemporaryDir& dir)
{
    return std::filesystem::path(dir.path().toStdString());
}

}  // namespace

TEST(LanguageSetting, AnExistingFileWithoutTheKeyGetsMinusOneOnStart)
{
    QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("config_main.ini"));
    {
        // The inner block destroys the QFile, which flushes and closes it before ShellLanguage
        // reads the same path.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Setting]\nWebPage=https://example.org\n");
    }
    ShellLanguage language(configPath(config), kEnglishUs);
    // The setting is read first because the choice of table depends on it. Here the key is
    // missing, so the setting becomes -1 and the English system identifier decides the table.
    language.ReadLanguageSetting();
    language.ChooseTextTable();
    EXPECT_EQ(language.setting(), -1);
    const QByteArray written = readFile(file);
    EXPECT_TRUE(written.contains("Language=-1")) << written.constData();
    // Adding the language key must keep the other keys of the section.
    EXPECT_TRUE(written.contains("WebPage=https://example.org"));
    EXPECT_EQ(language.currentTable()->language, TextLanguage::English);
}

// A missing file is treated differently from a missing key: the texts work at once, but reading
// alone must not create the file.
TEST(LanguageSetting, WithoutAFileNothingIsWrittenUntilALanguageIsChosen)
{
    QTemporaryDir config;
    ShellLanguage language(configPath(config), kEnglishUs);
    language.ReadLanguageSetting();
    language.ChooseTextTable();
    EXPECT_EQ(language.QText(5), QStringLiteral("Configuration"));
    EXPECT_FALSE(QFile::exists(config.filePath(QStringLiteral("config_main.ini"))));
}

// The main window's pieces that carry texts: a tray menu and a skin with the main items.
class LanguageSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These five names are the only items that caption() may be asked for, as FindItem returns
        // null for others.
        skins.writeSkin(QStringLiteral("skin_main.ini"),
                        "Language=Language, 0,0,40,10\nOk=Ok, 0,12,40,10\n"
                        "Apply=Apply, 0,24,40,10\nCancel=Cancel, 0,36,40,10\n"
                        "Light Sync=Light Sync, 50,0,40,10\n");
        // LoadSkin returns an owning raw pointer, which SkinPtr takes over and deletes.
        skin.reset(LoadSkin(skins.folder(), QStringLiteral("skin_main.ini"), &form, nullptr, {}));
        ASSERT_TRUE(skin);
        config = configPath(configDir);
        language = std::make_unique<ShellLanguage>(config, kEnglishUs);
        language->ReadLanguageSetting();
        language->ChooseTextTable();
        language->BuildLanguageMenu(languageMenu, {});

        // Both entries start without a caption. Text numbers 5 and 6 are bound to them below, and
        // targets.apply fills them in.
        configEntry = trayMenu.addAction(QString());
        exitEntry = trayMenu.addAction(QString());
        targets.addAction(configEntry, 5);
        targets.addAction(exitEntry, 6);
        // The skin is passed as a getter, so the targets ask for the current skin instead of
        // keeping a pointer to an old one.
        targets.addMainWindowItems([this] { return skin.get(); });
        // Runs after a real change of language, so switches counts changes and not clicks.
        language->setSwitchedHandler([this] {
            ++switches;
            targets.apply([this](int index) { return language->Text(index); });
        });
        // The handler above is called only on a switch, so the first captions have to be applied
        // by hand.
        targets.apply([this](int index) { return language->Text(index); });
    }

    // Shows the language menu from the "Language" item and picks the entry with the caption.
    void choose(const QString& caption)
    {
        // The whole path of a click is used: PopupAtItem calls the runner, takes the tag of the
        // returned entry and passes it to SwitchLanguage. "Deutsch", for example, has tag 1, which
        // becomes the new setting.
        PopupMenus popups([this] { return form.font(); });
        popups.setLanguageMenu(&languageMenu, [this](QFont& font, const QAction* entry) {
            language->ApplyMenuFont(font, entry);
        });
        // Replaces the real menu loop, which would wait for a user. Returning an entry stands for
        // a click on it; null stands for a dismissed menu, so an unknown caption changes no
        // language and still passes the assertion below.
        popups.setMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* entry : menu.actions())
                if (entry->text() == caption)
                    return entry;
            return nullptr;
        });
        ASSERT_TRUE(popups.PopupAtItem(&languageMenu, skin.get(), QStringLiteral("Language"), false,
                                       [this](int tag) { language->SwitchLanguage(tag); }));
    }

    QString caption(const char* item) const { return skin->FindItem(QString::fromLatin1(item))->text; }

    QTemporaryDir configDir;
    std::filesystem::path config;
    ScratchSkinFolder skins;
    // Declared before the skin, so the skin is deleted while the form it was loaded into still
    // exists.
    QWidget form;
    SkinPtr skin;
    std::unique_ptr<ShellLanguage> language;
    QMenu languageMenu, trayMenu;
    // Both actions belong to trayMenu, which deletes them.
    QAction* configEntry = nullptr;
    QAction* exitEntry = nullptr;
    TextTargets targets;
    int switches = 0;
};

// The tags are the values stored as the setting, 0 for English and 1 for German. The "Language"
// item shows the name of the current language, not a translated word.
TEST_F(LanguageSwitch, TheMenuOffersEnglishThenGermanInTheirOwnNames)
{
    ASSERT_EQ(languageMenu.actions().size(), 2);
    EXPECT_EQ(languageMenu.actions()[0]->text(), QStringLiteral("ENGLISH"));
    EXPECT_EQ(MenuEntryTag(languageMenu.actions()[0]), 0);
    EXPECT_EQ(languageMenu.actions()[1]->text(), QStringLiteral("Deutsch"));
    EXPECT_EQ(MenuEntryTag(languageMenu.actions()[1]), 1);
    EXPECT_EQ(caption("Language"), QStringLiteral("ENGLISH"));
    EXPECT_EQ(configEntry->text(), QStringLiteral("Configuration"));
}

TEST_F(LanguageSwitch, ChoosingDeutschSavesTheSettingAndChangesEveryCaptionAtOnce)
{
    choose(QStringLiteral("Deutsch"));
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(language->setting(), 1);
    // The free function reads the folder again, so this checks what was saved and not what the
    // object remembers.
    EXPECT_EQ(ReadLanguageSetting(config), 1);
    const QString file = configDir.filePath(QStringLiteral("config_main.ini"));
    EXPECT_TRUE(readFile(file).contains("Language=1"));

    const auto german = TextLanguage::German;
    EXPECT_EQ(configEntry->text(), text(german, 5));
    EXPECT_EQ(exitEntry->text(), text(german, 6));
    for (const ItemText& item : MainWindowItemTexts()) {
        // The table may name items that this small skin lacks, and those are skipped.
        if (TSkinButton* button = skin->FindItem(QString::fromLatin1(item.item))) {
            EXPECT_EQ(button->text, text(german, item.textIndex)) << item.item;
        }
    }
    EXPECT_EQ(caption("Language"), QStringLiteral("Deutsch"));
    // Guards the loop above, which would also pass if both the table's text and the caption were
    // empty.
    EXPECT_NE(caption("Ok"), QString());

    // Choosing it again does nothing: no re-apply and no write.
    ASSERT_TRUE(QFile::remove(file));
    choose(QStringLiteral("Deutsch"));
    EXPECT_EQ(switches, 1);
    EXPECT_FALSE(QFile::exists(file));

    // Going back to English counts as a change again, so 0 must be read from the folder although
    // the file was deleted just before.
    choose(QStringLiteral("ENGLISH"));
    EXPECT_EQ(switches, 2);
    EXPECT_EQ(caption("Ok"), QStringLiteral("OK"));
    EXPECT_EQ(ReadLanguageSetting(config), 0);
}

TEST(LanguageMenuFont, EachLanguageEntryIsDrawnInItsOwnFontAtElevenPoints)
{
    QTemporaryDir config;
    ShellLanguage language(configPath(config), kEnglishUs);
    QMenu menu;
    // The list holds the installed fonts. With Arial as the only one, the German entry can be
    // drawn in it.
    language.BuildLanguageMenu(menu, {QStringLiteral("Arial")});
    QFont font(QStringLiteral("Some Font"), 20);
    language.ApplyMenuFont(font, menu.actions()[1]);
    EXPECT_EQ(font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(font.pointSize(), kMenuFontPoints);

    // The font still carries Arial from the call before, so the fallback name must really be set
    // for an action that is not a language entry.
    QAction stranger(QStringLiteral("not a language"));
    language.ApplyMenuFont(font, &stranger);
    EXPECT_EQ(font.family(), QString::fromLatin1(kFallbackFontName));
}

TEST(LanguageFonts, TheFirstInstalledTableFontWinsElseTheFallback)
{
    const TextTable& english = GetTextTable(TextLanguage::English);
    const TextTable& chinese = GetTextTable(TextLanguage::ChineseSimplified);
    // choice says which of the table's fonts was taken, with 0 for the fallback. The first case
    // shows that "arial" matches without regard to case and that the name comes back in the
    // table's spelling. In the third case two fonts are installed and 3 wins over 4.
    struct Case {
        const TextTable* table;
        QStringList installed;
        int choice;
        int charset;
        QString name;
    } cases[] = {
        {&english, {QStringLiteral("arial")}, 3, kDefaultCharset, QStringLiteral("Arial")},
        {&chinese, {QStringLiteral("Microsoft YaHei")}, 4, kDefaultCharset, QStringLiteral("Microsoft YaHei")},
        {&chinese, {QStringLiteral("微软雅黑体"), QStringLiteral("Microsoft YaHei")}, 3, kDefaultCharset,
         QStringLiteral("微软雅黑体")},
        // Nothing installed: the fallback name with the list font's character set.
        {&english, {}, 0, 134, QString::fromLatin1(kFallbackFontName)},
        // The fallback installed: it keeps the default character set.
        {&chinese, {QString::fromLatin1(kFallbackFontName)}, 0, kDefaultCharset,
         QString::fromLatin1(kFallbackFontName)},
    };
    for (const Case& c : cases) {
        // 134 is the list font's character set and is passed in every case, yet it may come out
        // only when nothing at all is installed.
        const LanguageFont font = ChooseLanguageFont(*c.table, c.installed, 134);
        EXPECT_EQ(font.choice, c.choice) << c.name.toStdString();
        EXPECT_EQ(font.charset, c.charset) << c.name.toStdString();
        EXPECT_EQ(LanguageFontName(*c.table, font), c.name);
    }
}

TEST(LanguageFonts, TheFontReachesTheWindowAndItsChildrenKeepingTheirSizes)
{
    QWidget form;
    auto* child = new QWidget(&form);
    // The child gets a size of its own, so copying the form's whole font to it would lose the 17
    // points. Only the family may change.
    QFont big = child->font();
    big.setPointSize(17);
    child->setFont(big);
    ApplyFontToWidgets(form, QStringLiteral("Some Family"));
    EXPECT_EQ(form.font().family(), QStringLiteral("Some Family"));
    EXPECT_EQ(child->font().family(), QStringLiteral("Some Family"));
    EXPECT_EQ(child->font().pointSize(), 17);
    ApplyFontToWidgets(form, QString());  // an empty name changes nothing
    EXPECT_EQ(child->font().family(), QStringLiteral("Some Family"));
}

TEST(SystemLanguage, LocalesMapToWindowsLanguageIdentifiers)
{
    // In a Windows identifier the low ten bits are the language and the bits above them the
    // region. zh_HK is 3 << 10 | 4 = 0x0C04, and all five Chinese locales share the 4, so the
    // region has to be taken into account.
    const struct {
        const char* locale;
        std::uint16_t id;
    } cases[] = {
        {"en_US", 0x0409}, {"de_DE", 0x0407}, {"fr_FR", 0x040C}, {"zh_TW", 0x0404},
        {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowsLanguageId(QLocale(QString::fromLatin1(c.locale))), c.id) << c.locale;
    // A Traditional Chinese system that follows the system language ends in English.
    EXPECT_EQ(ChooseTextTable(-1, WindowsLanguageId(QLocale(QStringLiteral("zh_TW")))),
              TextLanguage::English);
}
