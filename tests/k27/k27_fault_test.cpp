// The simulated mouse leaves the bus after N transfers, for every N through a whole attach and a
// whole Apply: the model neither crashes nor hangs, the stored profiles stay valid, and the mouse
// is taken over cleanly when it comes back.
#include "k27_rig.h"

#include "formats/menu/function_catalogue.h"

#include <gtest/gtest.h>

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
