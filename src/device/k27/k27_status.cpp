#include "device/k27/k27_status.h"

namespace {

bool validReportRate(std::uint8_t code)
{
    return code == 1 || code == 2 || code == 4 || code == 8;
}

}  // namespace

K27Status ApplyStatusReport(const std::uint8_t* data, SettingsBlock& settings)
{
    K27Status status;
    status.hardwareError = data[1] == 0;
    status.stageCount = data[2];
    if (status.stageCount != 5 && status.stageCount != 6 && status.stageCount != 8) {
        status.hardwareError = true;
        status.stageCount = kK27DefaultStageCount;
    }
    status.maxStep = data[3];
    if (status.maxStep > kK27MaxDpiStep) {
        status.hardwareError = true;
        status.maxStep = 0;
    }

    if (validReportRate(data[4]))
        settings.reportRateCode = data[4];
    // A rejected stage leaves the earlier one in place, so the range is tested again before that
    // stage is enabled below.
    if (data[5] < SettingsBlock::kStageRecords)
        settings.activeDpiStage = data[5];
    settings.lightOn = data[6] != 0;
    settings.lightEffect = data[7];
    settings.brightness = data[8];
    settings.lightSpeed = data[9];
    settings.lightColour = {data[10], data[11], data[12]};

    // Low byte first: 0x20 then 0x03 gives 0x0320, which is 800.
    for (std::size_t i = 0; i < kK27DpiTableSize; ++i)
        status.dpiTable[i] = static_cast<std::uint16_t>(data[13 + 2 * i] | data[14 + 2 * i] << 8);

    // The stage the device calls active cannot be disabled.
    if (settings.activeDpiStage < SettingsBlock::kStageRecords)
        settings.dpiStage[settings.activeDpiStage].enabled = 1;
    return status;
}

void K27LiveState::Set(const SettingsBlock& block)
{
    previous = current;
    previousPending = true;
    current = block;
}

void K27LiveState::Reset(const SettingsBlock& block)
{
    current = block;
    previousPending = false;
}

bool K27LiveState::Take(const SettingsBlock& reported, SettingsBlock* profile)
{
    bool taken = false;
    auto take = [&](auto member) {
        const auto& value = reported.*member;
        if (value == current.*member || (previousPending && value == previous.*member))
            return false;
        current.*member = value;
        if (profile)
            profile->*member = value;
        taken = true;
        return true;
    };
    take(&SettingsBlock::reportRateCode);
    const bool stage = take(&SettingsBlock::activeDpiStage);
    take(&SettingsBlock::lightOn);
    take(&SettingsBlock::lightEffect);
    take(&SettingsBlock::lightSpeed);
    take(&SettingsBlock::brightness);
    take(&SettingsBlock::lightColour);
    // Reports arrive in order: once one came, none of the state before the last change follows.
    previousPending = false;
    if (stage && profile && profile->activeDpiStage < SettingsBlock::kStageRecords)
        profile->dpiStage[profile->activeDpiStage].enabled = 1;
    return taken;
}
