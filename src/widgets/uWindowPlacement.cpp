/*
 * Picks where a new window goes: centred over its owner's window, or over the screen when there is
 * no owner, capped to the available area and kept inside it. PlaceWindow is the pure geometry. It
 * moves the frame diagonally while its top-left lands within 8 px of a window already open.
 * PlaceOverOwner gathers the screen, the frame margins and the open windows and applies the
 * result.
 */
#include "uWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// Frames closer than this count as standing at the same place.
constexpr int cSamePlace = 8;

bool IsOccupied(const QPoint& APosition, const QList<QPoint>& AOccupied)
{
    for (const QPoint& occupied : AOccupied)
        if ((occupied - APosition).manhattanLength() < cSamePlace)
            return true;
    return false;
}

QPoint KeptInside(const QRect& AFrame, const QRect& AAvailable)
{
    // right() + 1 - width is the largest left edge that keeps the right edge inside. Because the
    // frame size is capped to the available size, the upper bound never falls below the lower one.
    const int x = qBound(AAvailable.left(), AFrame.left(), AAvailable.right() + 1 - AFrame.width());
    const int y = qBound(AAvailable.top(), AFrame.top(), AAvailable.bottom() + 1 - AFrame.height());
    return {x, y};
}
} // namespace

QRect PlaceWindow(const QRect& AOwner, const QSize& AClientSize, const QMargins& AFrame, const QRect& AAvailable,
                  const QList<QPoint>& AOccupied)
{
    const QSize decoration(AFrame.left() + AFrame.right(), AFrame.top() + AFrame.bottom());
    const QSize frameSize = (AClientSize + decoration).boundedTo(AAvailable.size());
    QRect frame(QPoint(), frameSize);
    frame.moveCenter(AOwner.isEmpty() ? AAvailable.center() : AOwner.center());
    frame.moveTopLeft(KeptInside(frame, AAvailable));
    // Where the cascade reaches the edge of the screen it starts again at the top left.
    for (int step = 0; step <= AOccupied.size() && IsOccupied(frame.topLeft(), AOccupied); ++step) {
        QRect next = frame.translated(cCascadeStep, cCascadeStep);
        if (next.right() > AAvailable.right() || next.bottom() > AAvailable.bottom())
            next.moveTopLeft(AAvailable.topLeft());
        frame = next;
    }
    return frame;
}

void PlaceOverOwner(QWidget* AWindow, const QWidget* AOwner, const QList<const QWidget*>& AOthers)
{
    // An owner counts only when it is given, is not the window itself and is visible. Its
    // top-level window is used.
    const QWidget* owner = AOwner && AOwner != AWindow && AOwner->isVisible() ? AOwner->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the window is left where it is.
    if (!screen)
        return;
    QList<QPoint> occupied;
    for (const QWidget* other : AOthers)
        if (other && other != AWindow && other->isVisible())
            occupied << other->frameGeometry().topLeft();
    // The window manager's frame is known only once a window is shown; the owner's is the best guess.
    const QWidget* framed = owner ? owner : AWindow;
    const QRect outer = framed->frameGeometry();
    const QRect inner = framed->geometry();
    const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
    const QRect frame = PlaceWindow(owner ? owner->frameGeometry() : QRect(), AWindow->size(), margins,
                                    screen->availableGeometry(), occupied);
    // resize sets the client size, so the margins come off the frame size. move places the frame's
    // top-left corner.
    AWindow->resize(frame.size().shrunkBy(margins));
    AWindow->move(frame.topLeft());
}
