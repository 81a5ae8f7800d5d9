#include "dialogs/form_edit.h"

#include "platform/ui/center_edit.h"
#include "platform/ui/modal_window.h"
#include "platform/ui/skin_image.h"
#include "shell/control_factories.h"
#include "skin/skin.h"
#include "skin/skin_log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcEdit, "qtx.edit")

namespace {

// The window's transparent colour (the mask's key).
constexpr std::uint32_t kTransparent = 0xFFFFFF;
// The name and path boxes: white text on the dark ground of the skin's insets, 11 points.
constexpr std::uint32_t kBoxText = 0xFFFFFF;
constexpr std::uint32_t kBoxBack = 0x282828;
constexpr int kBoxSize = 11;

}  // namespace

TFormEdit::TFormEdit(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFormEdit"));
    setWindowModality(Qt::ApplicationModal);
    TntEditName = new CenterEdit(this);
    TntEditName->setObjectName(QStringLiteral("TntEditName"));
    TntEditName->setMaxLength(kNameMaxLength);
    TntEditExeName = new CenterEdit(this);
    TntEditExeName->setObjectName(QStringLiteral("TntEditExeName"));
    TntEditExeName->setMaxLength(kPathMaxLength);
    for (CenterEdit* box : {TntEditName, TntEditExeName}) {
        box->hide();
        box->setFrame(false);
        box->setContextMenuPolicy(Qt::NoContextMenu);
    }
}

TFormEdit::~TFormEdit()
{
    if (loop_)
        loop_->exit(kResultCancel);
    destroySkin();
}

QString TFormEdit::text(int index) const
{
    return services_.text ? services_.text(index) : QString();
}

bool TFormEdit::buildSkin(const QString& skinFile, std::function<void(TSkinButton*)> clicked, const QRect& place)
{
    destroySkin();
    if (services_.fontName) {
        QFont f = font();
        f.setFamily(services_.fontName());
        setFont(f);
    }
    skin_ = LoadSkin(services_.skinsFolder, skinFile, this, nullptr,
                     [clicked = std::move(clicked)](TSkin*, TSkinButton* item) {
                         if (item)
                             clicked(item);
                     });
    if (!skin_) {
        qCWarning(lcEdit).noquote() << "the editor window does not open: it cannot be built from"
                                    << SkinJoinPath(services_.skinsFolder, skinFile);
        return false;
    }
    if (services_.fontName)
        skin_->SetFont(services_.fontName(), 1, false);
    QRect main = place;
    if (main.width() <= 0 || main.height() <= 0)
        main = services_.mainWindowRect ? services_.mainWindowRect() : QRect();
    skin_->PlaceWindow(main.left(), main.top(), main.left() + main.width(), main.top() + main.height(),
                       true, kTransparent);
    if (SkinImage* image = skin_->image())
        image->installEventFilter(this);
    return true;
}

int TFormEdit::runModal()
{
    skin_->Refresh(true);
    const int result = RunModalWindow(this, loop_, [this] {
        qCDebug(lcEdit) << "editor shown:" << windowTitle();
        emit editorShown();
    });
    qCDebug(lcEdit) << "editor closed:" << windowTitle() << "result" << result;
    return result;
}

void TFormEdit::finish(int result)
{
    // The first answer counts (an Ok followed by the window being closed stays an Ok).
    if (loop_) {
        loop_->exit(result);
        loop_ = nullptr;
    }
}

QString TFormEdit::PathText() const
{
    return TntEditExeName->text();
}

void TFormEdit::placeBox(CenterEdit* box, const QString& itemName, bool focus)
{
    TSkinButton* item = skin_ ? skin_->FindItem(itemName) : nullptr;
    if (!item) {
        box->hide();
        return;
    }
    skin_->SetCaptionStyle(itemName, QString(), -1, kBoxSize, kBoxText, 0);
    skin_->SetBackColor(itemName, kBoxBack, false);
    box->setColours(kBoxText, kBoxBack);
    PlaceBoxOnItem(services_.controls, skin_, itemName, box, focus);
}

void TFormEdit::destroySkin()
{
    TntEditName->hide();
    TntEditExeName->hide();
    delete skin_;
    skin_ = nullptr;
}

bool TFormEdit::eventFilter(QObject* watched, QEvent* event)
{
    // In the profile manager a click anywhere in the window outside a box commits (left) or
    // reverts (right) each visible box, as Enter and Esc would.
    if (event->type() == QEvent::MouseButtonPress && profileManagerOpen_ && isActiveWindow()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton || press->button() == Qt::RightButton) {
            const bool commit = press->button() == Qt::LeftButton;
            if (TntEditName->isVisible() && watched != TntEditName)
                commit ? commitName() : revertName();
            if (TntEditExeName->isVisible() && watched != TntEditExeName)
                commit ? commitPath() : revertPath();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormEdit::closeEvent(QCloseEvent* event)
{
    // Closing the window (the program closing its windows, or the window manager) is a cancel.
    finish(kResultCancel);
    QWidget::closeEvent(event);
}
