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

// Pictures are read for a screen of `scale` device pixels per window pixel (1, or 2 for every
// denser screen): the pictures and layers have scale times the window's size, taken from the
// "@2x" pictures where a skin has them (see DenseRows). Items, arrows' sizes and every other
// coordinate stay in window pixels.
struct SkinFiles {
    QString path;           // the INI file
    QString folder;         // the folder it was read from (the arrows' folder)
    int maxWidth = 0, maxHeight = 0;  // the cut asked for
    int scale = 1;
    QSize size;             // the window's size: the Normal picture's own, cut as asked for
    QImage normal;          // the Normal picture at the scale, cut to the size asked for
    SkinLayer normalLayer;  // the layers over the items' area (see SkinLayer), at the scale
    SkinLayer over, down, disable, hide, colorMask;
    std::array<QImage, kArrowCount> arrows;       // in window pixels: their sizes and key colours
    std::array<QImage, kArrowCount> denseArrows;  // at the scale (null at 1: the arrows)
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

// Reads the skin folder + fileName for a screen of scale (1 or 2); maxWidth/maxHeight > 0 cut its
// pictures (in window pixels). With maskKey, the mask is read as ReadMaskRegion would. Null when
// the file does not exist or its Normal picture
// cannot be loaded, and with Decoders::OwnOnly also when a picture would want the toolkit's
// decoder. Safe on any thread; with OwnOnly also before the application object exists. When it
// gives null, failure (if given) says why, naming the file at fault ("<ini>: not found", "<ini>:
// larger than 16 MiB", "<picture>: the Normal picture of <ini> cannot be loaded"); it stays empty
// when only the toolkit's decoder was wanted.
std::unique_ptr<SkinFiles> ReadSkinFiles(const QString& folder, const QString& fileName, int maxWidth,
                                         int maxHeight, std::optional<std::uint32_t> maskKey = {},
                                         PictureRows::Decoders decoders = PictureRows::Decoders::Any,
                                         QString* failure = nullptr, int scale = 1);

// Files of a skin folder held in memory: their bytes under their paths (folder + name, '/').
using SkinMemoryFiles = QHash<QString, QByteArray>;
// The same with the INI file's text given (fileName still names it: the pictures are found beside
// it), and the pictures among memoryFiles taken from there instead of their files (their "@2x"
// pictures, at scale 2, from the files).
std::unique_ptr<SkinFiles> ReadSkinFiles(const QString& folder, const QString& fileName, std::string_view iniText,
                                         const SkinMemoryFiles& memoryFiles, int maxWidth, int maxHeight,
                                         QString* failure = nullptr, int scale = 1);

// The scale skins are read at for a screen of this device pixel ratio: 1 up to 1, else 2 (finer
// ratios are drawn from the "@2x" pictures, scaled down where the screen is less dense).
int SkinScaleFor(double devicePixelRatio);
// The scale the start can expect before the toolkit knows its screens (from QT_SCALE_FACTOR).
int ExpectedSkinScale();

// Starts reading the skins, in this order, on a worker thread (which may start before the
// application object: it uses only the program's own decoders). LoadSkin of the same file with the
// same cut takes what was read (waiting for it if need be) and reads the skin itself when the worker
// could not; so a damaged file fails exactly as it would without the read-ahead.
struct SkinPreload {
    QString folder = {}, fileName = {};
    int maxWidth = 0, maxHeight = 0;
    std::optional<std::uint32_t> maskKey = {};
    int scale = 0;  // 0: ExpectedSkinScale()
    // Other work for the start that the worker does before reading this skin (none to read when
    // fileName is empty).
    std::function<void()> before = {};
};
void PreloadSkins(std::vector<SkinPreload> skins);
// What was read ahead for the INI file at path with this cut (taken once), or null.
std::unique_ptr<SkinFiles> TakePreloadedSkin(const QString& path, int maxWidth, int maxHeight, int scale = 1);
// Waits for the worker to end, keeping what it read.
void FinishPreloadingSkins();
// Drops what was read ahead and not taken (waiting for the worker).
void DropPreloadedSkins();
