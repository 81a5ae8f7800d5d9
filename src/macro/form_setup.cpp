#include "macro/form_setup.h"

#include "formats/macro/describe_action.h"
#include "formats/menu/function_catalogue.h"
#include "platform/ui/center_edit.h"
#include "platform/ui/modal_window.h"
#include "platform/ui/skin_scroll_bar.h"
#include "platform/x11/key_scan_codes.h"
#include "shell/control_factories.h"
#include "shell/popup_menus.h"
#include "shell/shell_texts.h"
#include "skin/skin.h"
#include "skin/skin_log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSetup, "qtx.macro")

namespace {

constexpr std::uint32_t kTransparent = 0xFFFFFF;
constexpr int kLeft = -1, kCentred = 0;
constexpr std::uint16_t kEscapeUsage = 0x29;  // the Esc key's HID usage
constexpr int kTitleSize = 18;
constexpr int kLabelSize = 12;
constexpr int kHintSize = 11;
constexpr int kButtonSize = 12;
constexpr int kBoxSize = 12;
constexpr std::uint32_t kTitleColour = 0xFFFFFF;
constexpr std::uint32_t kLabelColour = 0xC0C0C0;
constexpr std::uint32_t kHintColour = 0xA0A0A0;
constexpr std::uint32_t kButtonNormal = 0xC0C0C0;
constexpr std::uint32_t kButtonOver = 0xFFFFFF;
constexpr std::uint32_t kButtonDown = 0xFFFFFF;
constexpr std::uint32_t kButtonDisabled = 0x505050;
constexpr std::uint32_t kBoxText = 0xFFFFFF;
constexpr std::uint32_t kBoxBack = 0x282828;

// Texts.
constexpr int kTitleTexts[] = {19, 18, 17, 54, 55};
constexpr int kOkText = 80, kSaveText = 83, kCancelText = 82;
// The first of three consecutive texts: a button tag of 0 to 2 is added to it, giving 102 to 104.
constexpr int kLeftClickText = 102;
constexpr int kNoneText = 181, kSingleKeyText = 177;
constexpr int kButtonCaptionText = 171, kSpeedCaptionText = 172, kTimesCaptionText = 173;
constexpr int kSpeedHintText = 174, kTimesHintText = 175;
constexpr int kSelectMacroText = 193;
constexpr int kRepeatTimesText = 163, kRepeatAlwaysText = 164, kRepeatBreakText = 165;

// Index i stands for the same modifier here, in the captions, in the markers, in modifierOn and in
// event words 0 to 3 of a combination, so all of them must keep the order Ctrl, Shift, Alt, Win.
const QString kModifierItems[] = {QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("Alt"),
                                  QStringLiteral("Win+")};
const char* const kModifierCaptions[] = {"Ctrl", "Shift", "Alt", "Win"};
constexpr MacroEvent kModifierMarkers[] = {kModifierCtrl, kModifierShift, kModifierAlt, kModifierWin};
// The index picks the loop byte: 0 loopTimes, 1 loopUntilPress, 2 loopUntilRelease. The names also
// form the label names, as in "Caption Repeat Times", so a renamed item needs its label renamed
// too.
const QString kRepeatItems[] = {QStringLiteral("Repeat Times"), QStringLiteral("Repeat Always"),
                                QStringLiteral("Repeat Break")};
// The index is the bit number in a mouse event word: bit 0 (0x2001) is Left, bit 4 (0x2010) is
// Forward.
const char* const kMouseNames[] = {"Left", "Right", "Middle", "Backward", "Forward"};

// A row keeps its event word and its kind as item data. The result is built from the word, so the
// visible text can change freely.
constexpr int kWordRole = TFormSetup::kRowWordRole;
constexpr int kKindRole = TFormSetup::kRowKindRole;

QString fromU16(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// Menu captions show '&' as written.
QString menuCaption(QString name)
{
    // Qt reads a single ampersand in a menu text as the mark of a shortcut letter, so "A&B" has to
    // be passed as "A&&B".
    return name.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The key of a key word: low 12 bits, plus the consumer mark when bits 13-12 are 01.
KeyCode keyOfWord(MacroEvent word)
{
    // The upper bits, the release bit among them, fall away, so 0x0006 and 0x4006 give the same
    // key.
    KeyCode code = word & 0x0FFF;
    if ((word & kEventClassMask) == kEventClassConsumer)
        code |= kConsumerKeyMark;
    return code;
}

}  // namespace

// Creates the controls once, all hidden. They are children of the window and outlive the skins: a
// skin is built for one opening, and placeBox then puts the boxes it needs on the skin's items.
TFormSetup::TFormSetup(std::filesystem::path libraryFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), library(std::move(libraryFile))
{
    setObjectName(QStringLiteral("TFormSetup"));
    setWindowModality(Qt::ApplicationModal);

    TntPopupMenu = new QMenu(this);
    TntPopupMenu->setObjectName(QStringLiteral("TntPopupMenu"));
    ApplyPopupMenuStyle(*TntPopupMenu);

    TntCenterEditKeyboard = new CenterEdit(this);
    TntCenterEditKeyboard->setObjectName(QStringLiteral("TntCenterEditKeyboard"));
    // The text shown is the name of a key, set by showKeyBox and KeyboardHookEvent; the event word
    // behind it is kept in keyTag_.
    TntCenterEditKeyboard->setReadOnly(true);
    TntCenterEditKeyboard->setKeyFilter([this](CenterEdit*, QKeyEvent* event) {
        // Without a system hook the box reads the keys it gets itself; with one, the hook does.
        if (!hookDelivers_) {
            const HookScanCode scan = ScanCodeFromXKeycode(static_cast<int>(event->nativeScanCode()));
            KeyboardHookEvent(static_cast<int>(event->nativeVirtualKey()), scan.scanCode, scan.flags,
                              static_cast<std::uint32_t>(event->timestamp()));
        }
        return true;
    });
    CenterEditSpeed = new CenterEdit(this);
    CenterEditSpeed->setObjectName(QStringLiteral("CenterEditSpeed"));
    CenterEditSpeed->setMaxLength(3);
    CenterEditRepeat = new CenterEdit(this);
    CenterEditRepeat->setObjectName(QStringLiteral("CenterEditRepeat"));
    CenterEditRepeat->setMaxLength(3);
    // Three digits allow more than the range does, so each change is clamped at once: 300 typed
    // into the speed box becomes 255.
    for (CenterEdit* box : {CenterEditSpeed, CenterEditRepeat}) {
        box->setDigitsOnly(true);
        connect(box, &QLineEdit::textChanged, this, [this, box] { clampBox(box); });
    }
    // The manager's repeat box belongs to the editor header, like the fixed delay: another macro
    // chosen keeps it.
    connect(CenterEditRepeat, &QLineEdit::textChanged, this, [this] {
        bool ok = false;
        const int value = CenterEditRepeat->text().toInt(&ok);
        // In the repeat modes the same box stands for block.repeat, which buildResult writes, so
        // the header is touched in manager mode only. An empty box leaves ok false and the last
        // count stays.
        if (ok && windowMode_ == kModeMacroManager)
            library.editBuffer().repeatCount = static_cast<std::uint8_t>(std::clamp(value, 1, 255));
    });
    CenterEditFixedDelay = new CenterEdit(this);
    CenterEditFixedDelay->setObjectName(QStringLiteral("CenterEditFixedDelay"));
    CenterEditFixedDelay->setMaxLength(4);
    CenterEditFixedDelay->setDigitsOnly(true);
    connect(CenterEditFixedDelay, &QLineEdit::textChanged, this, [this] {
        // Clamping comes first, so the text read below is already within the limits of the box: in
        // manager mode, 0 is stored as 1 and 2000 as 1000.
        clampBox(CenterEditFixedDelay);
        bool ok = false;
        const int value = CenterEditFixedDelay->text().toInt(&ok);
        if (ok && windowMode_ == kModeMacroManager)
            library.editBuffer().fixedDelay.set(value);
    });
    TntEditMacroName = new CenterEdit(this);
    TntEditMacroName->setObjectName(QStringLiteral("TntEditMacroName"));
    TntEditMacroName->setMaxLength(static_cast<int>(MacroRecord::kMaxNameLength));
    TntEditMacroName->setKeyFilter([this](CenterEdit*, QKeyEvent* event) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            nameEntered();
            return true;
        }
        if (event->key() == Qt::Key_Escape) {
            nameEscaped();
            return true;
        }
        return false;
    });
    for (CenterEdit* box : {TntCenterEditKeyboard, CenterEditSpeed, CenterEditRepeat, CenterEditFixedDelay,
                            TntEditMacroName}) {
        box->hide();
        box->setFrame(false);
        box->setContextMenuPolicy(Qt::NoContextMenu);
    }

    TntListBoxMacro = new QListWidget(this);
    TntListBoxMacro->setObjectName(QStringLiteral("TntListBoxMacro"));
    TntListBoxMacroData = new QListWidget(this);
    TntListBoxMacroData->setObjectName(QStringLiteral("TntListBoxMacroData"));
    TntListBoxMacroData->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QListWidget* list : {TntListBoxMacro, TntListBoxMacroData}) {
        list->hide();
        list->setContextMenuPolicy(Qt::NoContextMenu);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        AttachSkinScrollBars(list);
    }
    // Reacts to the click and not to a change of the current row, because selectMacro sets the
    // current row itself and would be called again from here. A recording blocks the choice, since
    // loading another macro replaces the event rows.
    connect(TntListBoxMacro, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!recording_)
            selectMacro(TntListBoxMacro->row(item));
    });
    connect(TntListBoxMacroData, &QListWidget::itemSelectionChanged, this, [this] { enableManager(); });
    // The key box takes keys while it has the focus: the grab follows it.
    connect(qApp, &QApplication::focusChanged, this, [this] { updateKeyGrab(); });
}

TFormSetup::~TFormSetup()
{
    if (loop_)
        loop_->exit(kResultCancel);
    if (hookWish_)
        wishHook(false);
    destroySkins();
}

// Without a text service the captions are empty, and the window can still be built.
QString TFormSetup::text(int index) const
{
    return services_.text ? services_.text(index) : QString();
}

// The result is a reference, so the fallback has to outlive the call; one static table serves
// every window that has no names of its own.
const SystemKeyNames& TFormSetup::keyNames() const
{
    static const SystemKeyNames tableNames;
    return services_.keyNames ? *services_.keyNames : tableNames;
}

// ---- opening and closing ------------------------------------------------------------------------

int TFormSetup::OpenMacroWindow(const QString& skinFile, int mode, MacroRecord& record)
{
    // Refused before any state is touched, so a running edit keeps its buffer and its mode.
    if (loop_ || mode < kModeKeyCombination || mode > kModeMacroSelect)
        return kResultCancel;  // modal: calls do not nest
    // Each path below runs on to the matching setModal(false) at the end. An early return added in
    // between would leave the program in its modal state.
    if (services_.setModal)
        services_.setModal(true);
    // The window works on this copy. The caller's record stays as it was unless the result is
    // kResultOk.
    library.editBuffer() = record;
    windowMode_ = mode;
    recording_ = insertRecording_ = false;
    insertIndex_ = -1;
    reloadPending_ = false;  // the library is read afresh below
    selected_ = -1;
    keyTag_ = 0;
    buttonTag_ = 0;
    initialFocus_ = nullptr;

    int result = kResultCancel;
    const bool usesLibrary = mode == kModeMacroManager || mode == kModeMacroSelect;
    if (usesLibrary)
        library.LoadMacroLibrary();
    // With an empty library there is nothing to choose, so no window appears and the result stays
    // a cancel.
    if (usesLibrary && mode == kModeMacroSelect && library.count() == 0) {
        qCInfo(lcSetup) << "no macro to select";
    } else if (buildSkin(skinFile)) {
        // The menu entries are the library's macros, so the library must be loaded by now.
        // setCaptions uses skin_ without a test and therefore runs only after buildSkin has
        // succeeded.
        rebuildMacroMenu();
        setCaptions();
        wishHook(false);
        if (usesLibrary) {
            fillNameList();
            // The record holds a copy of a macro and no library index, so its row is found by
            // name. Without a match selected_ stays -1, and while it does, Ok on a macro ends as a
            // cancel.
            const std::u16string name = library.editBuffer().displayName();
            const int found = name.empty() ? -1 : library.FindMacroByName(name);
            if (found >= 0) {
                // Set directly and not through selectMacro, which would replace the caller's
                // events with those of the library entry of the same name.
                selected_ = found;
                TntListBoxMacro->setCurrentRow(found);
            }
        }
        // Follows setCaptions, which gives "Macro Select" an empty caption and "btn" the
        // left-click text; loading then writes the actual choice over them.
        loadControls(true);
        if (mode == kModeKeyCombination || mode == kModeKeyRepeat)
            wishHook(true);
        result = runModal();
        wishHook(false);
        if (result == kResultOk)
            record = library.editBuffer();
    }
    destroySkins();
    if (services_.setModal)
        services_.setModal(false);
    return result;
}

bool TFormSetup::buildSkin(const QString& skinFile)
{
    destroySkins();
    if (services_.fontName) {
        QFont f = font();
        f.setFamily(services_.fontName());
        setFont(f);
    }
    skin_ = LoadSkin(services_.skinsFolder, skinFile, this, nullptr, [this](TSkin*, TSkinButton* item) {
        if (item)
            itemClicked(item);
    });
    if (!skin_) {
        qCWarning(lcSetup).noquote() << "the macro window does not open: it cannot be built from"
                                     << SkinJoinPath(services_.skinsFolder, skinFile);
        return false;
    }
    if (services_.fontName)
        skin_->SetFont(services_.fontName(), 1, false);
    // While the recorder or a key box takes the keyboard, Esc and Enter are keys to record.
    skin_->SetDialogKeysAllowed([this] { return !recording_ && !grabbing_; });
    const QRect main = services_.mainWindowRect ? services_.mainWindowRect() : QRect();
    skin_->PlaceWindow(main.left(), main.top(), main.left() + main.width(), main.top() + main.height(), true,
                       kTransparent);
    return true;
}

int TFormSetup::runModal()
{
    skin_->Refresh(true);
    answered_ = false;
    return RunModalWindow(this, loop_, [this] {
        // The box placed with the focus takes it now that the window is active.
        if (initialFocus_ && initialFocus_->isVisible())
            initialFocus_->setFocus(Qt::OtherFocusReason);
        qCDebug(lcSetup) << "macro window at" << QStringLiteral("%1,%2").arg(x()).arg(y()) << "mode" << windowMode_;
        emit windowShown();
    });
}

void TFormSetup::finish(int result)
{
    // The first answer counts (a close that follows an Ok does not turn it into a cancel).
    if (loop_ && !answered_) {
        // exit() takes effect only when control returns to the loop, so a second answer can still
        // come in before that. Set ahead of updateKeyGrab, since TakesKeys is false once the
        // window is answered.
        answered_ = true;
        // Every way out ends the recording and gives the keyboard back.
        recording_ = false;
        updateKeyGrab();
        loop_->exit(result);
    }
}

// Hides the boxes and lists instead of deleting them, as they serve the next opening. skin_
// becomes null, which showMacroName, loadControls and buildResult test for. Calling it with no
// skin built does no harm.
void TFormSetup::destroySkins()
{
    destroyInsertPages();
    hideBoxes();
    TntListBoxMacro->hide();
    TntListBoxMacroData->hide();
    delete skin_;
    skin_ = nullptr;
}

void TFormSetup::hideBoxes()
{
    for (CenterEdit* box : {TntCenterEditKeyboard, CenterEditSpeed, CenterEditRepeat, CenterEditFixedDelay,
                            TntEditMacroName})
        box->hide();
}

void TFormSetup::closeEvent(QCloseEvent* event)
{
    // Closing the window (by the program or the window manager) is a cancel.
    finish(kResultCancel);
    QWidget::closeEvent(event);
}

void TFormSetup::changeEvent(QEvent* event)
{
    // The hook is off while the program is inactive; the wish comes back with the activation.
    if (event->type() == QEvent::ActivationChange)
        qCDebug(lcSetup) << "macro window active:" << isActiveWindow();
    if (event->type() == QEvent::ActivationChange && loop_ && services_.setKeyboardHook)
        hookDelivers_ = services_.setKeyboardHook(hookWish_ && isActiveWindow());
    if (event->type() == QEvent::ActivationChange)
        updateKeyGrab();
    QWidget::changeEvent(event);
}

// Keeps the wish apart from the installed state, so that changeEvent can take the hook away while
// the window is inactive and ask for it again on activation.
void TFormSetup::wishHook(bool on)
{
    hookWish_ = on;
    // A window that is not yet visible counts as well: OpenMacroWindow asks for the hook before
    // runModal shows the window.
    const bool install = on && (isActiveWindow() || !isVisible());
    // True only if installing was asked for and the service agreed. Otherwise the key box passes
    // its own key events to KeyboardHookEvent.
    hookDelivers_ = services_.setKeyboardHook ? services_.setKeyboardHook(install) && install : false;
    updateKeyGrab();
}

// Tells whether keys belong to this window: from opening to the answer, and then only during a
// recording or while the visible key box has the focus. KeyboardHookEvent uses it to decide
// whether a key is swallowed.
bool TFormSetup::TakesKeys() const
{
    return loop_ && !answered_ && (recording_ || (TntCenterEditKeyboard->isVisible() && TntCenterEditKeyboard->hasFocus()));
}

// ---- captions and controls ----------------------------------------------------------------------

void TFormSetup::setCaptions()
{
    TSkin* s = skin_;
    s->SetCaptionStyle(QStringLiteral("Caption Title"), text(kTitleTexts[windowMode_]), kLeft, kTitleSize,
                       kTitleColour, kFontBold);
    auto button = [&](const QString& name, const QString& caption) {
        s->SetCaptionColors4(name, caption, kCentred, kButtonSize, kButtonNormal, kButtonOver, kButtonDown,
                             kButtonDisabled, 0);
    };
    auto label = [&](const QString& name, int index, int size = kLabelSize, std::uint32_t colour = kLabelColour,
                     bool wrap = false) {
        s->SetCaptionStyle(name, text(index), kLeft, size, colour, 0, false, wrap);
    };
    // The key box takes every key, Tab and Esc too: its hint says how to leave it.
    auto keyBox = [&](const QString& itemName) {
        placeBox(TntCenterEditKeyboard, itemName, true);
        TntCenterEditKeyboard->setToolTip(text(kTextKeyBoxWayOut));
        TntCenterEditKeyboard->setAccessibleDescription(text(kTextKeyBoxWayOut));
    };
    button(QStringLiteral("Ok"), text(windowMode_ == kModeMacroManager ? kSaveText : kOkText));
    button(QStringLiteral("Cancel"), text(kCancelText));

    switch (windowMode_) {
    case kModeKeyCombination:
        button(QStringLiteral("None"), text(kNoneText));
        s->MakeToggle(QStringLiteral("None"), -1);
        for (int i = 0; i < 4; ++i) {
            button(kModifierItems[i], QLatin1String(kModifierCaptions[i]));
            s->MakeToggle(kModifierItems[i], -1);
        }
        label(QStringLiteral("Caption Single Key"), kSingleKeyText);
        keyBox(QStringLiteral("Single Key"));
        break;
    case kModeMouseRepeat:
    case kModeKeyRepeat:
        label(QStringLiteral("Button Caption"), kButtonCaptionText);
        label(QStringLiteral("Speed Caption"), kSpeedCaptionText);
        label(QStringLiteral("Times Caption"), kTimesCaptionText);
        label(QStringLiteral("Speed Hint Caption"), kSpeedHintText, kHintSize, kHintColour, true);
        label(QStringLiteral("Times Hint Caption"), kTimesHintText, kHintSize, kHintColour, true);
        if (windowMode_ == kModeMouseRepeat)
            button(QStringLiteral("btn"), text(kLeftClickText));
        else
            keyBox(QStringLiteral("btn"));
        placeBox(CenterEditSpeed, QStringLiteral("speed"), windowMode_ == kModeMouseRepeat);
        placeBox(CenterEditRepeat, QStringLiteral("times"), false);
        break;
    case kModeMacroSelect:
        label(QStringLiteral("Caption Macro Select"), kSelectMacroText);
        label(QStringLiteral("Caption Repeat Times"), kRepeatTimesText);
        label(QStringLiteral("Caption Repeat Always"), kRepeatAlwaysText);
        label(QStringLiteral("Caption Repeat Break"), kRepeatBreakText);
        button(QStringLiteral("Macro Select"), QString());
        for (const QString& item : kRepeatItems)
            s->MakeToggle(item, 1);
        // The captions beside the radio buttons choose them too.
        for (int i = 0; i < 3; ++i)
            s->LinkLabel(kRepeatItems[i], QStringLiteral("Caption ") + kRepeatItems[i], true, true, false);
        break;
    case kModeMacroManager:
        setManagerCaptions();
        break;
    default:
        break;
    }
}

// Puts a box on the skin item of that name; a null skin stands for the main one. If the skin has
// no such item the box is hidden, so the layout decides which fields appear.
void TFormSetup::placeBox(CenterEdit* box, const QString& itemName, bool focus, TSkin* skin)
{
    TSkin* s = skin ? skin : skin_;
    TSkinButton* item = s ? s->FindItem(itemName) : nullptr;
    if (!item) {
        box->hide();
        return;
    }
    // Remembered because the window is not shown yet while the captions are set; runModal gives
    // the box the focus once the loop runs.
    if (focus)
        initialFocus_ = box;
    s->SetCaptionStyle(itemName, QString(), kCentred, kBoxSize, kBoxText, 0);
    s->SetBackColor(itemName, kBoxBack, false);
    box->setColours(kBoxText, kBoxBack);
    PlaceBoxOnItem(services_.controls, s, itemName, box, focus);
}

// The repeat box may hold 0 outside the manager, where 0 means playing while the button is held.
// Speed starts at 1, as does every box in the manager. The delay boxes reach 1000, the others 255.
void TFormSetup::boxLimits(CenterEdit* box, int& low, int& high) const
{
    low = 0;
    high = 255;
    if (box == CenterEditSpeed || windowMode_ == kModeMacroManager)
        low = 1;
    if (box == CenterEditFixedDelay || box == CenterEditFixedDelay1 || box == CenterEditInsertDelay)
        high = 1000;
}

// clampBox lets an empty box stay empty, so the text may hold no number when Ok is clicked. It
// then counts as the lower limit: an empty speed box gives 1.
int TFormSetup::numberOf(CenterEdit* box, int low, int high) const
{
    bool ok = false;
    const int value = box->text().toInt(&ok);
    if (!ok)
        return low;
    return std::clamp(value, low, high);
}

void TFormSetup::clampBox(CenterEdit* box)
{
    if (box->text().isEmpty())
        return;  // being typed
    int low = 0, high = 0;
    boxLimits(box, low, high);
    bool ok = false;
    const int value = box->text().toInt(&ok);
    const int limited = ok ? std::clamp(value, low, high) : low;
    // The text is compared too, so that leading zeros go: "007" becomes "7". setText signals a
    // change and leads back here, but the second pass finds nothing to correct and the recursion
    // ends.
    if (!ok || limited != value || box->text() != QString::number(value))
        box->setText(QString::number(limited));
}

// ---- clicks -------------------------------------------------------------------------------------

void TFormSetup::itemClicked(TSkinButton* item)
{
    // A click can still arrive between the answer and the end of the loop; it must not change the
    // buffer that is about to be copied out.
    if (!loop_ || answered_)
        return;
    const QString name = item->name;
    qCDebug(lcSetup) << "clicked" << name;
    if (name == QLatin1String("Ok")) {
        // The recording is ended before buildResult reads the rows. If no result can be built, for
        // example a key repeat without a key, the window closes as a cancel.
        stopRecording();
        finish(buildResult() ? kResultOk : kResultCancel);
        return;
    }
    if (name == QLatin1String("Cancel") || name == QLatin1String("Exit")) {
        finish(kResultCancel);
        return;
    }
    MacroRecord& buffer = library.editBuffer();
    switch (windowMode_) {
    case kModeKeyCombination:
        if (name == QLatin1String("None")) {
            buffer.noModifier = skin_->IsChecked(name) ? 1 : 0;
            // modifierOn is not cleared when None is switched on, so switching it off again brings
            // the former modifiers back.
            showModifiers();
            // The click may have taken the focus from the key box, and TakesKeys needs it there
            // for the next key to be caught.
            TntCenterEditKeyboard->setFocus(Qt::OtherFocusReason);
            return;
        }
        for (int i = 0; i < 4; ++i) {
            if (name == kModifierItems[i]) {
                buffer.modifierOn[static_cast<std::size_t>(i)] = skin_->IsChecked(name) ? 1 : 0;
                TntCenterEditKeyboard->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        break;
    case kModeMouseRepeat:
        if (name == QLatin1String("btn") && services_.popups) {
            // The chosen tag arrives in the callback; values outside 0 to 2 are ignored and leave
            // the present button.
            services_.popups->PopupAtItem(TntPopupMenu, skin_, name, false, [this](int tag) {
                if (tag >= 0 && tag <= 2)
                    showButtonChoice(tag);
            });
        }
        break;
    case kModeMacroManager:
        managerClicked(name);
        break;
    case kModeMacroSelect:
        if (name == QLatin1String("Macro Select") && services_.popups) {
            services_.popups->PopupAtItem(TntPopupMenu, skin_, name, false, [this](int tag) { selectMacro(tag); });
            return;
        }
        for (int i = 0; i < 3; ++i) {
            if (name == kRepeatItems[i]) {
                // All three bytes are written from the same index, so exactly one of them is 1
                // afterwards; ApplyLoopChoice relies on them when the result is built.
                buffer.loopTimes = i == 0;
                buffer.loopUntilPress = i == 1;
                buffer.loopUntilRelease = i == 2;
            }
        }
        break;
    default:
        break;
    }
}

// ---- library and selection ----------------------------------------------------------------------

void TFormSetup::rebuildMacroMenu()
{
    // The tags carry the meaning: for a mouse repeat the button's bit number, for macros the
    // library index that selectMacro takes. The menu therefore has to be rebuilt when the order of
    // the library changes.
    TntPopupMenu->clear();
    if (windowMode_ == kModeMouseRepeat) {
        for (int tag = 0; tag < 3; ++tag)
            AddMenuEntry(TntPopupMenu, text(kLeftClickText + tag), tag);
    } else if (windowMode_ == kModeMacroManager || windowMode_ == kModeMacroSelect) {
        for (int i = 0; i < library.count(); ++i)
            AddMenuEntry(TntPopupMenu, menuCaption(fromU16(library.record(i).displayName())), i);
    }
}

// Row and library index are the same number, which is why the click handler can pass the row
// straight to selectMacro.
void TFormSetup::fillNameList()
{
    TntListBoxMacro->clear();
    for (int i = 0; i < library.count(); ++i)
        TntListBoxMacro->addItem(fromU16(library.record(i).displayName()));
}

void TFormSetup::showMacroName(const QString& name)
{
    if (!skin_)
        return;
    for (const char* item : {"Macro Select", "Macro_Select"})
        skin_->SetCaption(QLatin1String(item), name);
}

// Takes only the name and the action from the library entry. The rest of the header, such as
// repeat count, fixed delay and loop choice, belongs to the editor and stays. An index outside the
// library means no selection: the buffer is reset and the current row becomes -1.
void TFormSetup::selectMacro(int index)
{
    MacroRecord& buffer = library.editBuffer();
    if (index >= 0 && index < library.count()) {
        selected_ = index;
        const MacroRecord& entry = library.record(index);
        buffer.name = entry.name;
        buffer.action = entry.action;
    } else {
        selected_ = -1;
        library.ResetEditRecord();
    }
    TntListBoxMacro->setCurrentRow(selected_);
    loadControls(true);
}

// ---- edit buffer -> controls --------------------------------------------------------------------

void TFormSetup::showButtonChoice(int tag)
{
    // Kept as a bit number for buildResult: tag 2 becomes 1 << 2, the middle button.
    buttonTag_ = tag;
    if (skin_ && windowMode_ == kModeMouseRepeat)
        skin_->SetCaption(QStringLiteral("btn"), text(kLeftClickText + tag));
}

// Shows the key's name and keeps its word in keyTag_. A key without a name leaves keyTag_ at 0,
// which buildResult treats as no key chosen.
void TFormSetup::showKeyBox(MacroEvent word)
{
    const KeyNameInfo info = KeyNameFromCode(keyOfWord(word), keyNames());
    TntCenterEditKeyboard->setText(fromU16(info.name));
    keyTag_ = info.name.empty() ? 0 : word;
}

// Draws the modifier toggles from the buffer. With None on they are shown unchecked and disabled,
// but their bytes in the buffer are left alone. Needs a skin.
void TFormSetup::showModifiers()
{
    const MacroRecord& buffer = library.editBuffer();
    const bool none = buffer.noModifier != 0;
    skin_->SetChecked(QStringLiteral("None"), none);
    for (int i = 0; i < 4; ++i) {
        skin_->SetChecked(kModifierItems[i], !none && buffer.modifierOn[static_cast<std::size_t>(i)]);
        skin_->SetEnabled(kModifierItems[i], !none);
    }
}

// Fills the controls from the edit buffer; the kind of the block and not the window mode selects
// what is loaded. For a macro, full false reloads only the event rows and leaves name, repeat
// count and toggles alone.
void TFormSetup::loadControls(bool full)
{
    MacroRecord& buffer = library.editBuffer();
    const ActionBlock& block = buffer.action;
    switch (block.kind()) {
    case kKindMouseRepeat: {
        const MacroEvent first = block.event(0);
        showButtonChoice((first & kMouseRight) ? 1 : (first & kMouseMiddle) ? 2 : 0);
        // The second word is the delay 0xC000 | speed, so its low byte is the speed: 0xC014 shows
        // 20. A block without events gives 0, which clampBox raises to 1.
        CenterEditSpeed->setText(QString::number(block.event(1) & 0xFF));
        CenterEditRepeat->setText(QString::number(block.repeat));
        break;
    }
    case kKindKeyCombination:
        // Words 0 to 3 of a combination are the modifiers, word 4 is the key.
        showKeyBox(block.event(4));
        if (skin_)
            showModifiers();
        break;
    case kKindKeyRepeat:
        showKeyBox(block.event(0));
        CenterEditSpeed->setText(QString::number(block.event(1) & 0xFF));
        CenterEditRepeat->setText(QString::number(block.repeat));
        break;
    case kKindMacro: {
        clearRows();
        for (std::size_t i = 0; i < block.usedEvents(); ++i)
            addEventRow(-1, block.event(i));
        if (!full)
            break;
        CenterEditRepeat->setText(QString::number(buffer.repeatCount ? buffer.repeatCount : 1));
        const QString name = fromU16(buffer.displayName());
        showMacroName(name);
        if (skin_ && windowMode_ == kModeMacroSelect) {
            const int loop = buffer.loopUntilPress ? 1 : buffer.loopUntilRelease ? 2 : 0;
            skin_->SetChecked(kRepeatItems[loop], true);
        }
        // Comes after the rows, because addEventRow switches on the record-delays bit when the
        // macro contains a delay.
        showRecordFlags();
        break;
    }
    default:
        break;
    }
    enableManager();
    if (skin_)
        skin_->Refresh(false);
}

// ---- event list ---------------------------------------------------------------------------------

QString TFormSetup::delayText(int ms)
{
    return QStringLiteral("%1 ms").arg(ms);
}

void TFormSetup::clearRows()
{
    TntListBoxMacroData->clear();
}

int TFormSetup::rowCount() const
{
    return TntListBoxMacroData->count();
}

// QListWidget::item gives null for a row outside the list; the word is then 0, and rowKind gives
// -1.
MacroEvent TFormSetup::rowWord(int row) const
{
    const QListWidgetItem* item = TntListBoxMacroData->item(row);
    return item ? static_cast<MacroEvent>(item->data(kWordRole).toUInt()) : 0;
}

int TFormSetup::rowKind(int row) const
{
    const QListWidgetItem* item = TntListBoxMacroData->item(row);
    return item ? item->data(kKindRole).toInt() : -1;
}

QString TFormSetup::rowText(int row) const
{
    const QListWidgetItem* item = TntListBoxMacroData->item(row);
    return item ? item->text() : QString();
}

// Inserts before row at, or appends when at is -1 or past the end. A full list adds nothing and
// returns false. kMaxRows must not exceed ActionBlock::kMaxEvents, since buildMacroResult writes
// one event word per row.
bool TFormSetup::addRow(int at, const QString& rowText, MacroEvent word, int kind)
{
    const int count = TntListBoxMacroData->count();
    if (count >= kMaxRows)
        return false;
    auto* item = new QListWidgetItem(rowText);
    item->setData(kWordRole, static_cast<uint>(word));
    item->setData(kKindRole, kind);
    if (at >= 0 && at < count)
        TntListBoxMacroData->insertItem(at, item);
    else
        TntListBoxMacroData->addItem(item);
    return true;
}

// Turns one event word into a list row. Delays are sorted out first and also switch on the
// record-delays bit of the buffer. Words that are neither press nor release, and keys without a
// name, get no row.
void TFormSetup::addEventRow(int at, MacroEvent word)
{
    if (IsDelayEvent(word)) {
        library.editBuffer().recordFlags |= 0x01;
        addRow(at, delayText(DelayOf(word)), word, kRowDelay);
        return;
    }
    const bool press = IsPressEvent(word);
    if (!press && !IsReleaseEvent(word))
        return;
    const MacroEvent cls = word & kEventClassMask;
    if (cls == kEventClassKeyboard || cls == kEventClassConsumer) {
        const KeyNameInfo info = KeyNameFromCode(keyOfWord(word), keyNames());
        if (!info.name.empty())
            addRow(at, fromU16(info.name), word, press ? kRowKeyDown : kRowKeyUp);
    } else if (cls == kEventClassMouse) {
        QString name;
        // The search stops at the first name, so the lowest set bit wins: 0x2006 is shown as
        // Right.
        for (int bit = 0; bit < 5 && name.isEmpty(); ++bit) {
            if (word & (1u << bit))
                name = QLatin1String(kMouseNames[bit]);
        }
        addRow(at, name, word, press ? kRowMouseDown : kRowMouseUp);
    }
}

// ---- result -------------------------------------------------------------------------------------

bool TFormSetup::buildResult()
{
    // Writes the controls back into the edit buffer, choosing the form by the kind of the block.
    // False means that no usable result exists, and itemClicked then closes the window as a
    // cancel.
    MacroRecord& buffer = library.editBuffer();
    ActionBlock& block = buffer.action;
    const int speed = numberOf(CenterEditSpeed, 1, 255);
    const int count = numberOf(CenterEditRepeat, 0, 255);
    switch (block.kind()) {
    case kKindMouseRepeat: {
        // Press, wait, release, wait. With the right button (tag 1) and speed 20 the words are
        // 0x2002, 0xC014, 0x6002, 0xC014.
        const MacroEvent bit = static_cast<MacroEvent>(1u << buttonTag_);
        block.setEvent(0, static_cast<MacroEvent>(0x2000 | bit));
        block.setEvent(1, static_cast<MacroEvent>(0xC000 | speed));
        block.setEvent(2, static_cast<MacroEvent>(0x6000 | bit));
        block.setEvent(3, static_cast<MacroEvent>(0xC000 | speed));
        block.eventCount = 4;
        block.repeat = static_cast<std::uint8_t>(count);
        return true;
    }
    case kKindKeyRepeat:
        if (keyTag_ == 0)
            return false;
        block.setEvent(0, keyTag_);
        block.setEvent(1, static_cast<MacroEvent>(0xC000 | speed));
        // The mask drops the two top bits but keeps the class in bits 13-12, so a consumer key
        // stays one: 0x10E9 is released by 0x50E9, the keyboard key 0x0006 by 0x4006.
        block.setEvent(2, static_cast<MacroEvent>((keyTag_ & 0x3FFF) | kEventRelease));
        block.setEvent(3, static_cast<MacroEvent>(0xC000 | speed));
        block.eventCount = 4;
        block.repeat = static_cast<std::uint8_t>(count);
        return true;
    case kKindKeyCombination: {
        bool any = false;
        const bool none = skin_ && skin_->IsChecked(QStringLiteral("None"));
        for (int i = 0; i < 4; ++i) {
            const bool down = !none && skin_ && skin_->IsChecked(kModifierItems[i]);
            // An unused modifier is stored as 0 and not left out, so word i keeps its meaning and
            // the key stays at word 4 for loadControls.
            block.setEvent(static_cast<std::size_t>(i), down ? kModifierMarkers[i] : 0);
            buffer.modifierOn[static_cast<std::size_t>(i)] = down ? 1 : 0;
            any = any || down;
        }
        // Modifiers alone make a valid combination, and so does a key alone; only nothing at all
        // is refused.
        if (!any && keyTag_ == 0)
            return false;
        block.setEvent(4, keyTag_);
        block.eventCount = 5;
        block.repeat = 0;
        return true;
    }
    case kKindMacro: {
        const bool built = buildMacroResult();
        // Runs after buildMacroResult, which has stored the edited macro in the library by then.
        // The library is saved even if that failed, so its entries are written whether or not a
        // macro is selected.
        if (windowMode_ == kModeMacroManager) {
            library.NameUnnamedMacros(true, selected_);
            library.SaveMacroLibrary();
        }
        return built;
    }
    default:
        return false;
    }
}

// Builds the selected macro from the rows and stores it in the library. Without a valid selection
// it returns false before the buffer is changed.
bool TFormSetup::buildMacroResult()
{
    const int rows = rowCount();
    if (rows > kMaxRows || selected_ < 0 || selected_ >= library.count())
        return false;
    MacroRecord& buffer = library.editBuffer();
    ActionBlock& block = buffer.action;
    for (int i = 0; i < rows; ++i)
        block.setEvent(static_cast<std::size_t>(i), rowWord(i));
    // Clears what a longer macro left behind: with 4 rows after 10 events, words 4 to 9 would
    // otherwise keep their old values.
    for (std::size_t i = static_cast<std::size_t>(rows); i < ActionBlock::kMaxEvents; ++i)
        block.setEvent(i, 0);
    block.eventCount = static_cast<std::uint8_t>(rows);
    // ApplyLoopChoice leaves the flag as it is when none of the loop bytes is set, so it is
    // cleared here first.
    block.kindFlags &= static_cast<std::uint8_t>(~kRepeatUntilPressFlag);
    // Must precede ApplyLoopChoice, which copies the count into the block: 3 in the box gives
    // repeat 3 with loopTimes, while loopUntilRelease gives 0 whatever the box says.
    buffer.repeatCount = static_cast<std::uint8_t>(numberOf(CenterEditRepeat, 1, 255));
    ApplyLoopChoice(buffer);
    library.StoreEditRecord(selected_);
    return true;
}

// ---- keyboard -----------------------------------------------------------------------------------

bool TFormSetup::KeyboardHookEvent(int virtualKey, int scanCode, std::uint32_t flags, std::uint32_t time)
{
    if (!loop_ || scanCode < 0 || scanCode >= 256)
        return false;
    const HookKey key = KeyFromHookEvent(virtualKey, scanCode, flags, keyNames());
    bool down = !(flags & 0x80);
    const bool pairKey = key.code == 0x90 || key.code == 0x91;
    if (pairKey) {
        lastCode_ = 0;
        lastFlags_ = 0;
        down = true;
    } else if (key.code == 0 || (key.code == lastCode_ && (flags & 0x91) == lastFlags_)) {
        return TakesKeys() && isActiveWindow();
    }
    lastCode_ = pairKey ? 0 : key.code;
    lastFlags_ = pairKey ? 0 : flags & 0x91;
    if (!timeBaseSet_) {
        timeBaseSet_ = true;
        lastTime_ = time;
    }
    std::uint32_t delay = time - lastTime_;
    delay = std::min<std::uint32_t>(delay, 5000);
    lastTime_ = time;

    const MacroEvent word = static_cast<MacroEvent>((key.code & 0x0FFF) | (down ? 0 : kEventRelease) |
                                                    ((key.code & kConsumerKeyMark) ? kEventClassConsumer : 0));
    const bool swallow = isActiveWindow() && TakesKeys();
    if (TntCenterEditKeyboard->isVisible() && TntCenterEditKeyboard->hasFocus()) {
        // Esc twice leaves the box, as its hint says: the first is the key, the second the way out
        // (to the window's items, whose Esc is Cancel again).
        if (down && key.code == kEscapeUsage && keyTag_ == word && skin_ && skin_->image()) {
            qCInfo(lcSetup) << "key box left by Esc twice";
            skin_->image()->setFocus(Qt::TabFocusReason);
            return swallow;
        }
        if (down) {
            TntCenterEditKeyboard->setText(fromU16(key.name));
            keyTag_ = word;
        }
        return swallow;
    }
    if (recording_)
        recordKey(word, down, delay, pairKey);
    return swallow;
}
