// What a skin reads from its files, apart from any window: the INI file's settings and items, the
// Normal picture, the layers kept from the state pictures, the scroll arrows and, when asked for,
// the window's shape from the mask. Reading it needs no GUI thread, so the first skins of the
// program can be read on a worker thread while the toolkit starts (PreloadSkin), and LoadSkin
// builds the skin from what was read.
#pragma once

#include "skin/skin_button.h"
#include "skin/picture_file.h"
#include "skin/skin_layer.h"

#include <QHash>
#include <QImage>
#include <QRegion>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// Index into the scroll arrows: direction * 2 + 1 for the disabled variant.
enum TSkinArrow : int {
    kArrowUp = 0, kArrowUpDisabled, kArrowDown, kArrowDownDisabled,
    kArrowLeft, kArrowLeftDisabled, kArrowRight, kArrowRightDisabled, kArrowCount
};

struct SkinFiles {
    QString path;           // the INI file
    QImage normal;          // the Normal picture, cut to the size asked for
    SkinLayer normalLayer;  // the layers over the items' area (see SkinLayer)
    SkinLayer over, down, disable, hide, colorMask;
    std::array<QImage, kArrowCount> arrows;
    std::array<std::uint32_t, kArrowCount> arrowKeys{};
    std::vector<std::unique_ptr<TSkinButton>> items;
    QString maskFile;
    bool hasTransparentColor = false;
    std::uint32_t transparentColor = 0;
    // The shape read from the mask with maskKey, when it was asked for (nothing inside: no usable
    // mask file).
    std::optional<std::uint32_t> maskKey = {};
    std::optional<QRegion> maskRegion;
};

// Reads the skin folder + fileName; maxWidth/maxHeight > 0 cut its pictures. With maskKey, the
// mask is read as ReadMaskRegion would. Null when the file does not exist or its Normal picture
// cannot be loaded, and with Decoders::OwnOnly also when a picture would want the toolkit's
// decoder. Safe on any thread; with OwnOnly also before the application object exists. When it
// gives null, failure (if given) says why, naming the file at fault ("<ini>: not found", "<ini>:
// larger than 16 MiB", "<picture>: the Normal picture of <ini> cannot be loaded"); it stays empty
// when only the toolkit's decoder was wanted.
std::unique_ptr<SkinFiles> ReadSkinFiles(const QString& folder, const QString& fileName, int maxWidth,
                                         int maxHeight, std::optional<std::uint32_t> maskKey = {},
                                         PictureRows::Decoders decoders = PictureRows::Decoders::Any,
                                         QString* failure = nullptr);

// Files of a skin folder held in memory: their bytes under their paths (folder + name, '/').
using SkinMemoryFiles = QHash<QString, QByteArray>;
// The same with the INI file's text given (fileName still names it: the pictures are found beside
// it), and the pictures among memoryFiles taken from there instead of their files.
std::unique_ptr<SkinFiles> ReadSkinFiles(const QString& folder, const QString& fileName, std::string_view iniText,
                                         const SkinMemoryFiles& memoryFiles, int maxWidth, int maxHeight,
                                         QString* failure = nullptr);

// Starts reading the skins, in this order, on a worker thread (which may start before the
// application object: it uses only the program's own decoders). LoadSkin of the same file with the
// same cut takes what was read (waiting for it if need be) and reads the skin itself when the worker
// could not; so a damaged file fails exactly as it would without the read-ahead.
struct SkinPreload {
    QString folder = {}, fileName = {};
    int maxWidth = 0, maxHeight = 0;
    std::optional<std::uint32_t> maskKey = {};
    // Other work for the start that the worker does before reading this skin (none to read when
    // fileName is empty).
    std::function<void()> before = {};
};
void PreloadSkins(std::vector<SkinPreload> skins);
// What was read ahead for the INI file at path with this cut (taken once), or null.
std::unique_ptr<SkinFiles> TakePreloadedSkin(const QString& path, int maxWidth, int maxHeight);
// Waits for the worker to end, keeping what it read.
void FinishPreloadingSkins();
// Drops what was read ahead and not taken (waiting for the worker).
void DropPreloadedSkins();
