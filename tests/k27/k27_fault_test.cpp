// The simulated mouse leaves the bus after N transfers, for every N through a whole attach and a
// whole Apply: the model neither crashes nor hangs, the stored profiles stay valid, and the mouse
// is taken over cleanly when it comes back.
#include "k27_rig.h"

#include "formats/menu/function_catalogue.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Attach, then an Apply that writes the settings block and two key blocks.
void AttachAndApply(K27Rig& rig, qtxsim::SimConfig config)
{
    rig.plug(config);
    ProfileRecord& edited = rig.k27->Profiles().profile(static_cast<std::size_t>(rig.k27->editedProfile));
    edited.settings.reportRateCode = 1;
    rig.k27->GetKeyRecord(1, -1)->action = CatalogueBlock(kRowMiddleClick);
    rig.k27->GetKeyRecord(8 + 7, -1)->action = CatalogueBlock(kRowDpiUp);
    rig.k27->ApplyChanges(true);
    K27Rig::pump(5);
}

bool StoredProfilesValid(const std::filesystem::path& folder)
{
    auto record = std::make_unique<ProfileRecord>();
    for (int i = 0; i < 5; ++i)
        if (!ReadProfileFile(ProfileFilePath(folder, i), *record))
            return false;
    return true;
}

}  // namespace

TEST(K27Faults, UnplugAfterEveryTransferOfAttachAndApply)
{
    unsigned total = 0;
    {
        K27Rig rig;
        AttachAndApply(rig, {});
        total = rig.mouse().transferCount();
        ASSERT_TRUE(rig.mouse().memory().checksumsValid());
    }
    ASSERT_GT(total, 30u);

    for (unsigned n = 1; n <= total; ++n) {
        SCOPED_TRACE(testing::Message() << "unplugged after " << n << " of " << total << " transfers");
        K27Rig rig;
        qtxsim::SimConfig config;
        config.faults.unplugAfter = static_cast<int>(n);
        QElapsedTimer timer;
        timer.start();
        AttachAndApply(rig, config);
        // Transfers on a device that is gone end at once; only an unanswered command waits.
        EXPECT_LT(timer.elapsed(), 5500);
        EXPECT_TRUE(StoredProfilesValid(rig.folder()));
        EXPECT_FALSE(rig.k27->IsOpen());

        // Plugged in again, the mouse is read and, where needed, brought in line again.
        rig.mouse().faults().unplugAfter = -1;
        rig.hid.plug(rig.slot);
        EXPECT_TRUE(rig.k27->IsOpen());
        EXPECT_TRUE(rig.k27->synchronised);
        EXPECT_TRUE(rig.mouse().memory().checksumsValid());
        EXPECT_TRUE(StoredProfilesValid(rig.folder()));
    }
}

namespace {

std::vector<QByteArray> StoredFiles(const std::filesystem::path& folder)
{
    std::vector<QByteArray> files;
    for (int i = 0; i < 5; ++i) {
        QFile file(QString::fromStdString(ProfileFilePath(folder, i).string()));
        files.push_back(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

// Where two sets of profile files first differ ("" when they do not).
std::string FirstDifference(const std::vector<QByteArray>& a, const std::vector<QByteArray>& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] == b[i])
            continue;
        qsizetype at = 0;
        while (at < a[i].size() && at < b[i].size() && a[i][at] == b[i][at])
            ++at;
        return "profile " + std::to_string(i + 1) + " at byte " + std::to_string(at);
    }
    return {};
}

// PROFILE2 differs from PROFILE1 (the mouse's) in its report rate and a key, and is chosen.
void ChooseADifferentSecondProfile(K27Rig& rig)
{
    rig.plug();
    rig.k27->Profiles().profile(1).settings.reportRateCode = 1;
    rig.k27->GetKeyRecord(1, 1)->action = CatalogueBlock(kRowMiddleClick);
    rig.k27->GetKeyRecord(8 + 7, 1)->action = CatalogueBlock(kRowDpiUp);
    rig.k27->SelectProfile(1);
    K27Rig::pump(300);
}

bool MouseHolds(K27Rig& rig, int profile)
{
    auto stored = std::make_unique<ProfileRecord>();
    if (!ReadProfileFile(ProfileFilePath(rig.folder(), profile), *stored))
        return false;
    const qtxsim::SimMemory& memory = rig.mouse().memory();
    if (std::memcmp(memory.settingsBlock().data(), &stored->settings, sizeof(SettingsBlock)) != 0)
        return false;
    for (std::size_t k = 0; k < kPhysicalKeys; ++k)
        if (std::memcmp(memory.keyBlock(k).data(), &stored->keyBlocks[k], sizeof(KeyBlock)) != 0)
            return false;
    return true;
}

}  // namespace

TEST(K27Faults, AnApplyThatDoesNotReachTheMouseChangesNoStoredProfileAtTheNextAttach)
{
    unsigned total = 0;
    {
        K27Rig rig;
        ChooseADifferentSecondProfile(rig);
        const unsigned before = rig.mouse().transferCount();
        rig.k27->ApplyChanges(true);
        total = rig.mouse().transferCount() - before;
        ASSERT_EQ(rig.k27->activeProfile, 1);
        ASSERT_TRUE(MouseHolds(rig, 1));
    }
    ASSERT_GT(total, 5u);

    // The cable pulled after each transfer of the Apply, and an acknowledgement lost (n = 0).
    for (unsigned n = 0; n <= total; ++n) {
        SCOPED_TRACE(testing::Message() << "unplugged after " << n << " of " << total << " transfers");
        K27Rig rig;
        int notices = 0;
        rig.host.showNotice = [&](const std::u16string& text) {
            EXPECT_EQ(text, rig.host.Text(291));
            ++notices;
        };
        ChooseADifferentSecondProfile(rig);
        if (n == 0)
            rig.mouse().faults().dropAcks = 1;
        else
            rig.mouse().faults().unplugAfter = static_cast<int>(n);
        rig.k27->ApplyChanges(true);
        K27Rig::pump(5);
        const std::vector<QByteArray> saved = StoredFiles(rig.folder());
        const bool reached = rig.k27->activeProfile == 1;
        EXPECT_EQ(notices, reached ? 0 : 1);
        ProfileStore settings(rig.folder());
        EXPECT_EQ(settings.ReadActiveProfileIndex(), rig.k27->activeProfile);
        // Kept for the next start, too.
        EXPECT_EQ(settings.ReadDeviceWriteIncomplete(), !reached);

        // Plugged in again: the stored profiles stay as saved, and the mouse holds the active one.
        rig.mouse().faults() = {};
        if (rig.k27->IsOpen())
            rig.hid.unplug(rig.slot);
        rig.hid.plug(rig.slot);
        K27Rig::pump(20);
        ASSERT_TRUE(rig.k27->IsOpen());
        EXPECT_EQ(FirstDifference(StoredFiles(rig.folder()), saved), "");
        EXPECT_EQ(rig.k27->activeProfile, reached ? 1 : 0);
        EXPECT_TRUE(MouseHolds(rig, rig.k27->activeProfile));
        EXPECT_EQ(notices, reached ? 0 : 1);
        EXPECT_FALSE(settings.ReadDeviceWriteIncomplete());
    }

    // The program ended after such an Apply: the next start does not take the mouse's memory
    // over either.
    K27Rig first;
    ChooseADifferentSecondProfile(first);
    first.mouse().faults().unplugAfter = 3;
    first.k27->ApplyChanges(true);
    ASSERT_FALSE(first.k27->IsOpen());
    DeviceHost host;
    host.configFolder = first.host.configFolder;
    TClassDeviceQTXK27 next(&host);
    EXPECT_TRUE(next.deviceWriteIncomplete);
}
