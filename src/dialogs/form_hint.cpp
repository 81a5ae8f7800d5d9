#include "dialogs/form_hint.h"

#include "platform/ui/modal_window.h"
#include "skin/skin.h"
#include "skin/skin_log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcHint, "qtx.hint")

namespace {

constexpr int kWarningText = 136;
constexpr int kOkText = 80;
constexpr int kCancelText = 82;
constexpr int kTitleSize = 18;
constexpr int kMessageSize = 14;
constexpr int kMessage1Size = 12;
constexpr int kButtonSize = 14;
constexpr std::uint32_t kCaptionColour = 0xFFFFFF;
// Button captions: normal, over, down, disabled.
constexpr std::uint32_t kButtonNormal = 0xC0C0C0;
constexpr std::uint32_t kButtonOver = 0xFFFFFF;
constexpr std::uint32_t kButtonDown = 0xFFFFFF;
constexpr std::uint32_t kButtonDisabled = kDisabledCaptionColor;
// The window's transparent colour.
constexpr std::uint32_t kTransparent = 0xFFFFFF;
constexpr int kCentred = 0;

}  // namespace

TFormHint::TFormHint(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFormHint"));
    // Keeps input from the program's other windows while this one is visible; the waiting itself
    // is done by the event loop in ShowMessageWindow.
    setWindowModality(Qt::ApplicationModal);
}

TFormHint::~TFormHint()
{
    if (loop_)
        loop_->exit(kResultCancel);
    destroySkin();
}

QString TFormHint::text(int index) const
{
    return services_.text ? services_.text(index) : QString();
}

// Resetting the pointer allows repeated calls, since deleting null does nothing.
void TFormHint::destroySkin()
{
    delete skin_;
    skin_ = nullptr;
}

int TFormHint::ShowMessageWindow(const QString& skinFile, const QString& message,
                                 const QString& title, const QString& message2)
{
    if (loop_)
        return kResultCancel;  // the window is modal: calls do not nest
    if (services_.setModal)
        services_.setModal(true);
    if (services_.fontName) {
        QFont f = font();
        f.setFamily(services_.fontName());
        setFont(f);
    }

    destroySkin();
    skin_ = LoadSkin(services_.skinsFolder, skinFile, this, nullptr,
                     [this](TSkin*, TSkinButton* item) { itemClicked(item); });
    if (!skin_) {
        qCWarning(lcHint).noquote() << "the message window does not open: it cannot be built from"
                                    << SkinJoinPath(services_.skinsFolder, skinFile);
        if (services_.setModal)
            services_.setModal(false);
        return kResultCancel;
    }
    if (services_.fontName)
        skin_->SetFont(services_.fontName(), 1, false);
    const QRect main = services_.mainWindowRect ? services_.mainWindowRect() : QRect();
    skin_->PlaceWindow(main.left(), main.top(), main.left() + main.width(), main.top() + main.height(),
                       true, kTransparent);

    skin_->SetCaptionStyle(QStringLiteral("Caption Title"), title.isEmpty() ? text(kWarningText) : title,
                           kCentred, kTitleSize, kCaptionColour, 0);
    skin_->SetCaptionStyle(QStringLiteral("Caption Message"), message, kCentred, kMessageSize,
                           kCaptionColour, 0, false, true);
    skin_->SetCaptionStyle(QStringLiteral("Caption Message1"), message2, kCentred, kMessage1Size,
                           kCaptionColour, 0, false, true);
    skin_->SetCaptionColors4(QStringLiteral("Ok"), text(kOkText), kCentred, kButtonSize, kButtonNormal,
                             kButtonOver, kButtonDown, kButtonDisabled, 0);
    skin_->SetCaptionColors4(QStringLiteral("Cancel"), text(kCancelText), kCentred, kButtonSize,
                             kButtonNormal, kButtonOver, kButtonDown, kButtonDisabled, 0);
    skin_->Refresh(true);

    const int result = RunModalWindow(this, loop_, [this] { emit messageShown(); });

    destroySkin();
    if (services_.setModal)
        services_.setModal(false);
    return result;
}

void TFormHint::itemClicked(TSkinButton* item)
{
    if (!item)
        return;
    if (item->name == QLatin1String("Ok"))
        finish(kResultOk);
    else if (item->name == QLatin1String("Cancel") || item->name == QLatin1String("Exit"))
        finish(kResultCancel);
}

void TFormHint::finish(int result)
{
    // exit only asks the loop to stop. The calling handler still runs to its end before
    // ShowMessageWindow goes on.
    if (loop_)
        loop_->exit(result);
}

void TFormHint::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels even if the skin has no Cancel item.
    if (loop_ && event->key() == Qt::Key_Escape) {
        finish(kResultCancel);
        return;
    }
    // Enter confirms only if the skin offers an Ok item; otherwise the key gets the default
    // handling.
    if (loop_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && skin_
        && skin_->FindItem(QStringLiteral("Ok"))) {
        finish(kResultOk);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormHint::closeEvent(QCloseEvent* event)
{
    // Closing the window (the program closing its windows, or the window manager) is a cancel.
    finish(kResultCancel);
    QWidget::closeEvent(event);
}
