// GNOME's pointer settings on a private session bus with the real dconf: the K27's profiles reach
// org.gnome.desktop.peripherals.mouse when applied, as another program (gsettings) reads them
// back, and applying the first profile again restores its values.
#include "../k27/k27_rig.h"
#include "platform/pointer/pointer_settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// What another process reads from the desktop's settings.
QString gsettings(const char* key)
{
    QProcess p;
    p.start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.peripherals.mouse"),
                                          QString::fromLatin1(key)});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QStringLiteral("(gsettings failed: %1)").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

struct Values {
    int speed;
    bool accel;
    int doubleClick;
};

void setProfile(K27Rig& rig, int index, Values v)
{
    ProfileRecord& p = rig.k27->Profiles().profile(std::size_t(index));
    p.cursorSpeed.set(v.speed);
    p.pointerAcceleration = v.accel ? 1 : 0;
    p.doubleClickTime.set(v.doubleClick);
}

}  // namespace

TEST(GnomePointerSettings, ProfilesReachTheDesktopAndSwitchingBackRestoresThem)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run on a private session bus";
    auto gnome = CreateGnomePointerSettings();
    ASSERT_TRUE(gnome) << "the mouse schema or dconf is missing";
    EXPECT_EQ(gnome->name(), QStringLiteral("GNOME"));
    // The desktop's defaults: unscaled, its default profile, 400 ms.
    EXPECT_EQ(gnome->speed(), 10);
    EXPECT_EQ(gnome->acceleration(), true);
    EXPECT_EQ(gnome->doubleClickTime(), 400);

    K27Rig rig;
    rig.k27->SetPointerSettings(gnome.get());
    rig.plug();
    setProfile(rig, 0, {15, false, 620});
    setProfile(rig, 1, {1, true, 900});
    setProfile(rig, 2, {21, false, 1200});  // out of range: speed and double-click are left alone

    // Each profile applied in turn, as a switch to it does; what another program reads then.
    struct Seen {
        int profile;
        const char* speed;
        const char* accelProfile;
        const char* doubleClick;
    };
    for (const Seen& seen : {Seen{0, "0.5", "'flat'", "620"}, Seen{1, "-1.0", "'default'", "900"},
                             Seen{2, "-1.0", "'flat'", "900"}, Seen{0, "0.5", "'flat'", "620"}}) {
        SCOPED_TRACE(seen.profile);
        rig.k27->SelectProfile(seen.profile);
        rig.k27->ApplyChanges(false);
        EXPECT_EQ(gsettings("speed"), QLatin1String(seen.speed));
        EXPECT_EQ(gsettings("accel-profile"), QLatin1String(seen.accelProfile));
        EXPECT_EQ(gsettings("double-click"), QLatin1String(seen.doubleClick));
    }
    // A second reader of the same store agrees.
    EXPECT_EQ(CreateGnomePointerSettings()->speed(), 15);
}

TEST(GnomePointerSettings, EveryProfileSpeedHasItsOwnDesktopValue)
{
    for (int speed = 1; speed <= 20; ++speed) {
        const double unit = PointerSpeedToUnit(speed);
        EXPECT_GE(unit, -1.0);
        EXPECT_LE(unit, 1.0);
        EXPECT_EQ(PointerSpeedFromUnit(unit), speed);
        if (speed > 1)
            EXPECT_GT(unit, PointerSpeedToUnit(speed - 1));
    }
    EXPECT_EQ(PointerSpeedToUnit(10), 0.0);
    EXPECT_EQ(PointerSpeedFromUnit(5.0), 20);
    EXPECT_EQ(PointerSpeedFromUnit(-7.0), 1);
    EXPECT_EQ(PointerSpeedFromUnit(std::nan("")), 10);
}

TEST(GnomePointerSettings, AWriteTheDesktopsStoreRefusesIsAFailure)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) << "run with a private settings folder";
    auto gnome = CreateGnomePointerSettings();
    ASSERT_TRUE(gnome);
    // dconf's writer cannot replace its database when a folder stands in its place.
    const QString database = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/dconf/user");
    const QString aside = database + QStringLiteral(".aside");
    QFile::remove(aside);
    const bool existed = QFile::rename(database, aside);
    ASSERT_TRUE(QDir().mkpath(database + QStringLiteral("/in-the-way")));
    const int before = gnome->speed().value_or(0);
    const int other = before == 3 ? 4 : 3;
    EXPECT_FALSE(gnome->setSpeed(other));
    EXPECT_EQ(gnome->speed(), before);
    QDir(database).removeRecursively();
    if (existed)
        QFile::rename(aside, database);
}
