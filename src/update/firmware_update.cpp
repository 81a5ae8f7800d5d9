/*
 * Brings a chosen or built-in firmware image through checks and confirmation to a boot-loader
 * download. FirmwareUpdate gets the file name, lets CheckFirmwareFile load the image and compare
 * it with its name and header, asks the user where required, and then gives the image to
 * BootLoader with the UI object as progress receiver. The host's downloadDevice and running flags
 * are set along the way and reset before it returns. The text helpers convert paths for the loader
 * and build the strings the dialogs show.
 */
#include "update/firmware_update.h"

#include "device/boot_loader.h"
#include "device/class_device.h"
#include "device/device_host.h"
#include "formats/firmware/firmware_image.h"

#include <memory>

#include <QLoggingCategory>
#include <QString>

Q_LOGGING_CATEGORY(lcUpdate, "qtx.update")

namespace {

const char16_t kDefaultStateItem[] = u"Update FW State Caption";
const char16_t kDefaultProgressItem[] = u"Update FW ProgressBar";
const char16_t kMessageSkin[] = u"skin_message.ini";
const char16_t kMessageHintSkin[] = u"skin_message_hint.ini";
constexpr int kConfirmed = 1;

std::u16string FileNameOnly(const std::u16string& path)
{
    // Both slash kinds count as separators. A path without one is returned whole.
    const auto cut = path.find_last_of(u"/\\");
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::string Utf8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

std::u16string Widen(const std::string& text)
{
    // Each byte becomes one UTF-16 unit without decoding, so the text has to be plain ASCII.
    return std::u16string(text.begin(), text.end());
}

}  // namespace

std::u16string VersionText(int version)
{
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string text;
    // Only the low 16 bits count, so -1 would print as "FF.FF". The first digit is left out when
    // zero, the other three always appear: 0x0A05 gives "A.05".
    const unsigned v = static_cast<unsigned>(version) & 0xFFFF;
    if (v >> 12)
        text.push_back(kHex[v >> 12]);
    text.push_back(kHex[(v >> 8) & 0xF]);
    text.push_back(u'.');
    text.push_back(kHex[(v >> 4) & 0xF]);
    text.push_back(kHex[v & 0xF]);
    return text;
}

std::u16string FirmwareFileFilter(const std::u16string& description, const std::u16string& mask)
{
    // Characters a name filter cannot carry in its pattern are dropped from the description.
    std::u16string name;
    for (char16_t c : description) {
        if (c != u'(' && c != u')')
            name.push_back(c);
    }
    // The brackets around the pattern must be the only ones: "Model (B)" with mask "fw*" gives
    // "Model B (fw*.[hH][eE][xX])".
    return name + u" (" + mask + u".[hH][eE][xX])";
}

FirmwareCheck CheckFirmwareFile(TClassDevice& device, bool builtIn, const std::string& path,
                                FirmwareImage& image, int& version)
{
    // A built-in image hands over the device's hex lines, and its raw data only when the model's
    // firmware is not hex. A file from disk is loaded from the path alone.
    const bool loaded = builtIn
        ? LoadFirmwareImage(path, &device.firmwareHexLines,
                            device.firmwareIsHex ? nullptr : device.firmwareData,
                            device.firmwareIsHex ? 0 : device.firmwareLength, image)
        : LoadFirmwareImage(path, nullptr, nullptr, 0, image);
    if (!loaded) {
        qCDebug(lcUpdate) << "firmware file could not be loaded";
        return FirmwareCheck::Unreadable;
    }
    int checksum = -1;
    // The name is parsed without its folder, so digits in a folder name cannot be mistaken for a
    // version or total.
    if (!device.ParseFirmwareFileName(Utf8(FileNameOnly(QString::fromStdString(path).toStdU16String())),
                                      &version, &checksum))
        return FirmwareCheck::BadName;
    if (checksum != image.imageTotal) {
        qCDebug(lcUpdate) << "firmware file name does not match the image total" << Qt::hex << image.imageTotal;
        return FirmwareCheck::BadTotal;
    }
    const int kind = device.GetFirmwareLoaderKind();
    // Only loader kinds 3 and 4 have a header check here; another kind ends as BadHeader before
    // the validator is called.
    if ((kind != 3 && kind != 4) || !ValidateFirmwareHeader(image, kind, device.GetFirmwareImageName(), version)) {
        qCDebug(lcUpdate) << "firmware header does not match";
        return FirmwareCheck::BadHeader;
    }
    return FirmwareCheck::Ok;
}

int FirmwareUpdate(DeviceHost& host, TClassDevice* device, FirmwareNameBox* nameBox, bool askConfirm,
                   bool builtIn, std::u16string progressItem, std::u16string stateItem, TSkin* skin,
                   FirmwareUpdateUi& ui)
{
    // This value stands when the device is null or no file was chosen.
    int result = kFirmwareUpdateNoFile;
    host.downloadDevice = device;
    if (device) {
        if (stateItem.empty())
            stateItem = kDefaultStateItem;
        if (progressItem.empty())
            progressItem = kDefaultProgressItem;
        if (nameBox)
            nameBox->SetEnabled(false);

        std::u16string file;
        if (builtIn) {
            file = Widen(device->firmwareFileName);
        } else {
            file = ui.ChooseFirmwareFile(
                FirmwareFileFilter(device->GetFirmwareFileDescription(), device->GetFirmwareFileMask()));
        }

        int version = -1;
        bool declined = false;
        std::unique_ptr<FirmwareImage> image;
        if (!file.empty()) {
            // Refused is set before the check, so a failing check needs no branch of its own.
            result = kFirmwareUpdateRefused;
            image = std::make_unique<FirmwareImage>();
            // Paths go to the loader as UTF-8.
            const std::string path = Utf8(file);
            if (CheckFirmwareFile(*device, builtIn, path, *image, version) == FirmwareCheck::Ok)
                result = kFirmwareUpdateRan;
        }

        if (nameBox) {
            // A built-in image that will be confirmed is shown by device name and version, as in
            // "Name(V: 1.05)"; other cases show the file name.
            if (builtIn && askConfirm) {
                std::u16string name;
                device->GetDisplayName(name);
                nameBox->SetText(name + u"(V: " + VersionText(device->firmwareVersion) + u")");
            } else if (!file.empty()) {
                // A cancelled dialog leaves the box as it was.
                nameBox->SetText(file);
            }
            if (!file.empty())
                nameBox->MoveCaretToEnd();
        }

        std::u16string displayName;
        device->GetDisplayName(displayName);
        if (result == kFirmwareUpdateRan) {
            // Only a built-in image with askConfirm off skips the question. A file from the dialog
            // is confirmed even when askConfirm is false.
            if (!(builtIn && !askConfirm)) {
                const std::u16string text = host.Text(kTextConfirmUpdate) + u"\n\n(FW: " + VersionText(version) + u")";
                if (ui.ShowMessage(kMessageSkin, displayName, text) != kConfirmed) {
                    result = kFirmwareUpdateRefused;
                    declined = true;
                }
            }
            if (!declined) {
                // Remembered in a local so that the main window is enabled again only if this call
                // disabled it.
                const bool disableMain = !host.IsModalOpen();
                if (disableMain)
                    ui.SetMainWindowEnabled(false);
                // The download pumps events for a minute: the main window and the tray menu are
                // locked meanwhile.
                const BusyScope busy(&host);
                host.firmwareUpdateRunning = true;
                host.downloadRunning = true;
                ui.SetProgressTarget(skin, stateItem, progressItem);
                // The target decides what is shown; with a null skin it shows nothing.
                BootLoader loader(*device, host, *image, &ui);
                loader.SetRestartWaitMs(ui.RestartWaitMs());
                // The outcome is not read here: kFirmwareUpdateRan says that the download was run,
                // not how it ended.
                loader.DownloadFirmware(device->GetFirmwareLoaderKind());
                ui.ClearProgressTarget();
                host.downloadRunning = false;
                host.firmwareUpdateRunning = false;
                if (disableMain)
                    ui.SetMainWindowEnabled(true);
            }
        }
        // A declined question and a bad file both return kFirmwareUpdateRefused; `declined` keeps
        // the file error message for the bad file.
        if (result == kFirmwareUpdateRefused && !declined)
            ui.ShowMessage(kMessageHintSkin, displayName, host.Text(kTextFirmwareFileError));
    }
    if (nameBox) {
        nameBox->SetEnabled(true);
        nameBox->FocusIfPossible();
    }
    host.downloadDevice = nullptr;
    return result;
}
