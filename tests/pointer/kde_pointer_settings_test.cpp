// KDE Plasma's pointer settings against a stand-in for KWin's input-device interface on a private
// session bus (KWin cannot run here): every mouse gets the value live and in kcminputrc, other
// devices (keyboards, touchpads) are left alone, and the double-click interval lands in kdeglobals.
#include "kwin_stand_in.h"
#include "platform/pointer/kde_config.h"
#include "platform/pointer/pointer_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(KdePointerSettings, EveryPointerTakesTheValuesLiveAndForLater)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // A kcminputrc of the user's own, whose other lines stay.
    QFile rc(config.filePath(QStringLiteral("kcminputrc")));
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.write("[Mouse]\ncursorTheme=breeze_cursors\n\n[Libinput][1133][49271][Office Mouse]\nNaturalScroll=true\n");
    rc.close();

    KWinStandIn kwin;
    KWinInputDevice* office = kwin.add(QStringLiteral("event3"), QStringLiteral("Office Mouse"), 1133, 49271, true);
    KWinInputDevice* k27 = kwin.add(QStringLiteral("event7"), QStringLiteral("K27 Gaming Mouse"), 0x1209, 1, true);
    KWinInputDevice* keys = kwin.add(QStringLiteral("event2"), QStringLiteral("AT Keyboard"), 1, 1, false);
    keys->pointerAcceleration = 0.25;
    KWinInputDevice* pad = kwin.add(QStringLiteral("event9"), QStringLiteral("Touchpad"), 2, 7, true);
    pad->touchpad = true;
    pad->pointerAcceleration = 0.25;
    ASSERT_TRUE(kwin.publish());

    auto kde = CreateKdePointerSettings(config.path());
    ASSERT_TRUE(kde);
    EXPECT_EQ(kde->speed(), 10);
    EXPECT_EQ(kde->acceleration(), true);

    EXPECT_TRUE(kde->setSpeed(15));
    EXPECT_TRUE(kde->setAcceleration(false));
    EXPECT_EQ(office->pointerAcceleration, 0.5);
    EXPECT_EQ(k27->pointerAcceleration, 0.5);
    EXPECT_TRUE(office->profileFlat && k27->profileFlat);
    for (const KWinInputDevice* other : {keys, pad}) {
        EXPECT_EQ(other->pointerAcceleration, 0.25) << other->name.toStdString();
        EXPECT_FALSE(other->profileFlat) << other->name.toStdString();
    }
    EXPECT_EQ(kde->speed(), 15);
    EXPECT_EQ(kde->acceleration(), false);

    const QString path = config.filePath(QStringLiteral("kcminputrc"));
    const QStringList officeGroup{QStringLiteral("Libinput"), QStringLiteral("1133"), QStringLiteral("49271"),
                                  QStringLiteral("Office Mouse")};
    EXPECT_EQ(KdeConfigEntry(path, officeGroup, QStringLiteral("PointerAcceleration")), QStringLiteral("0.500"));
    EXPECT_EQ(KdeConfigEntry(path, officeGroup, QStringLiteral("PointerAccelerationProfile")), QStringLiteral("1"));
    EXPECT_EQ(KdeConfigEntry(path, officeGroup, QStringLiteral("NaturalScroll")), QStringLiteral("true"));
    EXPECT_EQ(KdeConfigEntry(path, {QStringLiteral("Libinput"), QStringLiteral("4617"), QStringLiteral("1"),
                                    QStringLiteral("K27 Gaming Mouse")},
                             QStringLiteral("PointerAcceleration")),
              QStringLiteral("0.500"));
    EXPECT_TRUE(readAll(path).startsWith(QStringLiteral("[Mouse]\ncursorTheme=breeze_cursors\n")));
    EXPECT_FALSE(readAll(path).contains(QStringLiteral("AT Keyboard")));
    EXPECT_FALSE(readAll(path).contains(QStringLiteral("Touchpad")));

    EXPECT_TRUE(kde->setAcceleration(true));
    EXPECT_FALSE(office->profileFlat);
    EXPECT_EQ(KdeConfigEntry(path, officeGroup, QStringLiteral("PointerAccelerationProfile")), QStringLiteral("2"));

    EXPECT_TRUE(kde->setDoubleClickTime(620));
    EXPECT_EQ(kde->doubleClickTime(), 620);
    EXPECT_EQ(readAll(config.filePath(QStringLiteral("kdeglobals"))), QStringLiteral("[KDE]\nDoubleClickInterval=620\n"));
}

TEST(KdePointerSettings, WithoutKWinNothingIsClaimed)
{
    QTemporaryDir config;
    auto kde = CreateKdePointerSettings(config.path());
    ASSERT_TRUE(kde);
    EXPECT_FALSE(kde->speed().has_value());
    EXPECT_FALSE(kde->setSpeed(12));
    EXPECT_FALSE(kde->setAcceleration(true));
    EXPECT_FALSE(QFile::exists(config.filePath(QStringLiteral("kcminputrc"))));
}

TEST(KdeConfig, EntriesAreSetInTheirGroupAndUnwritableNamesRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/rc"));
    ASSERT_TRUE(SetKdeConfigEntry(path, {QStringLiteral("A")}, QStringLiteral("x"), QStringLiteral("1")));
    ASSERT_TRUE(SetKdeConfigEntry(path, {QStringLiteral("B"), QStringLiteral("b")}, QStringLiteral("x"), QStringLiteral("2")));
    ASSERT_TRUE(SetKdeConfigEntry(path, {QStringLiteral("A")}, QStringLiteral("y"), QStringLiteral("3")));
    ASSERT_TRUE(SetKdeConfigEntry(path, {QStringLiteral("A")}, QStringLiteral("x"), QStringLiteral("4")));
    EXPECT_EQ(readAll(path), QStringLiteral("[A]\nx=4\ny=3\n\n[B][b]\nx=2\n"));
    // Group and key names are case-sensitive.
    EXPECT_TRUE(KdeConfigEntry(path, {QStringLiteral("a")}, QStringLiteral("x")).isEmpty());
    for (const QString& bad : {QStringLiteral("Mouse]\n[Evil"), QStringLiteral("x[1]"), QStringLiteral("back\\slash"),
                               QString()})
        EXPECT_FALSE(SetKdeConfigEntry(path, {QStringLiteral("Libinput"), bad}, QStringLiteral("x"), QStringLiteral("1")))
            << bad.toStdString();
    EXPECT_FALSE(SetKdeConfigEntry(path, {QStringLiteral("A")}, QStringLiteral("k=v"), QStringLiteral("1")));
    EXPECT_FALSE(SetKdeConfigEntry(path, {QStringLiteral("A")}, QStringLiteral("k"), QStringLiteral("1\n[B]")));
    EXPECT_EQ(readAll(path), QStringLiteral("[A]\nx=4\ny=3\n\n[B][b]\nx=2\n"));
}

TEST(KdeConfig, FilesThatAreNoConfigurationAreLeftAlone)
{
    QTemporaryDir dir;
    // A folder in the file's place, and a file too large to be one.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("rc")));
    EXPECT_FALSE(SetKdeConfigEntry(dir.filePath(QStringLiteral("rc")), {QStringLiteral("A")}, QStringLiteral("x"), QStringLiteral("1")));
    EXPECT_TRUE(KdeConfigEntry(dir.filePath(QStringLiteral("rc")), {QStringLiteral("A")}, QStringLiteral("x")).isEmpty());
    QFile big(dir.filePath(QStringLiteral("big")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(2 << 20, 'x'));
    big.close();
    EXPECT_FALSE(SetKdeConfigEntry(big.fileName(), {QStringLiteral("A")}, QStringLiteral("x"), QStringLiteral("1")));
    EXPECT_EQ(QFileInfo(big.fileName()).size(), 2 << 20);

    // Lines that are no entries, a NUL byte, CR line ends and no last line end: kept as they are.
    QFile odd(dir.filePath(QStringLiteral("odd")));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    odd.write(QByteArray("junk\0line\r\n[A]\r\n=novalue\r\nx=old", 31));
    odd.close();
    EXPECT_EQ(KdeConfigEntry(odd.fileName(), {QStringLiteral("A")}, QStringLiteral("x")), QStringLiteral("old"));
    ASSERT_TRUE(SetKdeConfigEntry(odd.fileName(), {QStringLiteral("A")}, QStringLiteral("x"), QStringLiteral("new")));
    EXPECT_EQ(KdeConfigEntry(odd.fileName(), {QStringLiteral("A")}, QStringLiteral("x")), QStringLiteral("new"));
    EXPECT_TRUE(readAll(odd.fileName()).startsWith(QStringLiteral("junk")));
}
