#include "platform/ui/skinned_window.h"

#include "platform/ui/skin_image.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <QWindow>

bool RunsOnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

namespace {

// An X11 client of a Wayland compositor's XWayland: the compositor draws X windows without their
// X shape, but with their alpha channel.
bool runsOnXWayland()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

void PrepareSkinnedWindow(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    // A Wayland surface has no shape of its own: what the mask leaves out must be see-through.
    // The surface format is chosen when the window is created, so this comes first.
    if ((RunsOnWayland() || runsOnXWayland()) && !window->testAttribute(Qt::WA_WState_Created))
        window->setAttribute(Qt::WA_TranslucentBackground);
}

void PlaceSkinnedWindow(QWidget* window, const QRect& geometry)
{
    if (!window)
        return;
    // Fixed first: a size outside the old bounds would be clamped by them.
    window->setFixedSize(geometry.size());
    window->setGeometry(geometry);
    // On Wayland a modal window belongs to the window it was opened over (its xdg parent): the
    // compositor keeps it above that one and treats it as its dialog. (X11 keeps the stacking and
    // focus the program gives its windows itself, also without a window manager.)
    if (!RunsOnWayland() || !window->isWindow() || window->windowModality() == Qt::NonModal)
        return;
    QWidget* owner = QApplication::activeWindow();
    if (!owner || owner == window || owner->windowType() == Qt::Popup)
        return;
    window->createWinId();
    if (QWindow* handle = window->windowHandle(); handle && owner->windowHandle())
        handle->setTransientParent(owner->windowHandle());
}

bool StartSystemMove(QWidget* window)
{
    // The window system's own move where it offers one (Wayland, an X11 window manager with
    // _NET_WM_MOVERESIZE): a compositor may refuse to place a window where the program asks.
    if (!window)
        return false;
    QWindow* handle = window->window()->windowHandle();
    return handle && handle->startSystemMove();
}

namespace {

// The part of a translucent window's shape that one of its children covers, as that child's mask.
void maskChildByShape(QWidget* child, const QRegion& shape)
{
    if (child->isWindow())
        return;
    const QRegion inside = shape.isEmpty() ? QRegion() : shape.translated(-child->pos()) & child->rect();
    if (shape.isEmpty() || inside == QRegion(child->rect()))
        child->clearMask();
    else
        child->setMask(inside.isEmpty() ? QRegion(-1, -1, 1, 1) : inside);
}

// Keeps the children of a translucent window masked by its shape where they are now: a box
// placed on the skin after the shape was set would otherwise keep the mask of where it was made
// (and take clicks and paint only there).
class ChildShapeKeeper : public QObject {
public:
    explicit ChildShapeKeeper(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("qtx-child-shape-keeper"));
        window->installEventFilter(this);
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->installEventFilter(this);
    }

    void setShape(const QRegion& shape)
    {
        shape_ = shape;
        for (QWidget* child : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            maskChildByShape(child, shape_);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_) {
            // A child added later is watched (and masked) from its first move or resize on.
            if (event->type() == QEvent::ChildAdded)
                if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child != this)
                    child->installEventFilter(this);
            return false;
        }
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            if (auto* child = qobject_cast<QWidget*>(watched); child && child->parentWidget() == window_)
                maskChildByShape(child, shape_);
        }
        return false;
    }

private:
    QWidget* window_;
    QRegion shape_;
};

}  // namespace

void SetSkinnedWindowShape(QWidget* window, const QRegion& shape)
{
    if (!window)
        return;
    if (shape.isEmpty())
        window->clearMask();
    else
        window->setMask(shape);
    if (!window->testAttribute(Qt::WA_TranslucentBackground))
        return;
    // A translucent window's mask does not cut its look (on Wayland it is only the input region,
    // XWayland's compositor ignores it): the look is cut by what is painted. The form's own
    // colour stays unpainted (see-through), and each child that reaches outside the shape is
    // masked by it, so that it paints nothing there, also after it moves.
    window->setAutoFillBackground(false);
    auto* keeper = static_cast<ChildShapeKeeper*>(
        window->findChild<QObject*>(QStringLiteral("qtx-child-shape-keeper"), Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new ChildShapeKeeper(window);
    keeper->setShape(shape);
}
