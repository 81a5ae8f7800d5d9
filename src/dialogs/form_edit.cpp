#include "dialogs/form_edit.h"

#include "skin/skin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcEdit, "qtx.edit")

namespace {

// The window's transparent colour (the mask's key).
constexpr std::uint32_t kTransparent = 0xFFFFFF;

}  // namespace

TFormEdit::TFormEdit(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFormEdit"));
    setWindowModality(Qt::ApplicationModal);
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

bool TFormEdit::buildSkin(const QString& skinFile, std::function<void(TSkinButton*)> clicked)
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
        qCDebug(lcEdit) << "editor skin" << skinFile << "cannot be built";
        return false;
    }
    if (services_.fontName)
        skin_->SetFont(services_.fontName(), 1, false);
    const QRect main = services_.mainWindowRect ? services_.mainWindowRect() : QRect();
    skin_->PlaceWindow(main.left(), main.top(), main.left() + main.width(), main.top() + main.height(),
                       true, kTransparent);
    return true;
}

int TFormEdit::runModal()
{
    skin_->Refresh(true);
    QEventLoop loop;
    loop_ = &loop;
    show();
    raise();
    activateWindow();
    QTimer::singleShot(0, this, [this] {
        // Shown again while the window system still counts it as the focus window (it was not told
        // of the hide), the window would stay inactive and its skin would take no clicks.
        if (!isActiveWindow() && QGuiApplication::focusWindow() == windowHandle())
            QApplication::setActiveWindow(this);
        if (loop_)
            emit editorShown();
    });
    const int result = loop.exec();
    loop_ = nullptr;
    hide();
    return result;
}

void TFormEdit::finish(int result)
{
    if (loop_)
        loop_->exit(result);
}

void TFormEdit::destroySkin()
{
    delete skin_;
    skin_ = nullptr;
}

void TFormEdit::closeEvent(QCloseEvent* event)
{
    // Closing the window (the program closing its windows, or the window manager) is a cancel.
    finish(kResultCancel);
    QWidget::closeEvent(event);
}
