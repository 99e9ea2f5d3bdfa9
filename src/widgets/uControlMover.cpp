/*
 * Keeps the focused control of a form above a virtual keyboard. SetForm connects to the
 * application's input method. InputMethodChanged turns the keyboard rectangle into screen
 * coordinates and calls FormVirtualKeyboardShown or FormVirtualKeyboardHidden. Shown stores the
 * rectangle in form coordinates, picks the control to move with DoGetMoveControl, which takes it
 * out of its box layout through SaveMoveControl, and then SlideControl moves that control up or
 * shrinks a memo. Hidden calls RestoreControl, which animates the height and position back and
 * reinserts the control into its layout. FSaveProps holds the original state of the one moved
 * control between these calls.
 */
#include "uControlMover.h"

#include "core/uSupport.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QWindow>

#include <cmath>

namespace {
constexpr int cAnimationMs = 100;

bool IsMemo(const QWidget* AWidget)
{
    return qobject_cast<const QPlainTextEdit*>(AWidget) || qobject_cast<const QTextEdit*>(AWidget);
}

/// The caret's rectangle in the memo's viewport.
QRect CaretRect(const QWidget* AMemo)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(AMemo))
        return plain->cursorRect();
    if (const auto* rich = qobject_cast<const QTextEdit*>(AMemo))
        return rich->cursorRect();
    return {};
}

int ViewportY(const QWidget* AMemo)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(AMemo);
    return area ? area->verticalScrollBar()->value() : 0;
}

/// Moves the memo's view APixels further down its text. A QPlainTextEdit's scroll bar counts lines, not
/// pixels; its lines are as high as the caret's (ALineHeight), so it moves by the nearest number of lines.
void ScrollMemoBy(QAbstractScrollArea* AMemo, int APixels, int ALineHeight)
{
    QScrollBar* bar = AMemo->verticalScrollBar();
    // For example, 45 pixels with an 18px line is 2.5, which lround makes 3 lines; -45 makes -3.
    // Other scroll areas scroll by pixels directly.
    if (qobject_cast<const QPlainTextEdit*>(AMemo) && ALineHeight > 0)
        bar->setValue(bar->value() + static_cast<int>(std::lround(static_cast<double>(APixels) / ALineHeight)));
    else
        bar->setValue(bar->value() + APixels);
}

/// A layout or panel in the widget tree: a plain container or a frame, not an input control.
bool IsLayoutOrPanel(const QWidget* AWidget)
{
    // Windows and scroll areas, memos among them, never count as panels. The exact metaObject
    // match also excludes subclasses such as QLabel, which derives from QFrame.
    if (AWidget->isWindow() || qobject_cast<const QAbstractScrollArea*>(AWidget))
        return false;
    const QMetaObject* meta = AWidget->metaObject();
    return meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject;
}

/// A page of a tab control.
bool IsTabItem(const QWidget* AWidget)
{
    const QWidget* parent = AWidget->parentWidget();
    // A tab page's parent is the QStackedWidget that the QTabWidget holds inside itself.
    return parent && qobject_cast<const QStackedWidget*>(parent) && parent->parentWidget() &&
           qobject_cast<const QTabWidget*>(parent->parentWidget());
}

int AbsoluteY(const QWidget* AControl, const QWidget* AForm)
{
    return AControl->mapTo(AForm, QPoint(0, 0)).y();
}
} // namespace

TControlMover::TControlMover(QObject* AOwner)
    : QObject(AOwner)
{
    auto* form = qobject_cast<QWidget*>(AOwner);
    // Only a top-level owner is hooked here; AddControlMover falls back to the owner's window.
    if (form && form->isWindow())
        SetForm(form);
}

TControlMover::~TControlMover()
{
    // Drops the input method connections. Clearing Control releases the saved control without
    // putting it back.
    SetForm(nullptr);
    FSaveProps.Control = nullptr;
}

void TControlMover::SetForm(QWidget* AForm)
{
    // Old connections are dropped first, so calling SetForm twice never connects twice.
    for (const QMetaObject::Connection& connection : std::as_const(FConnections))
        disconnect(connection);
    FConnections.clear();
    FForm = AForm;
    if (!AForm)
        return;
    if (QInputMethod* inputMethod = QGuiApplication::inputMethod()) {
        FConnections.append(
            connect(inputMethod, &QInputMethod::keyboardRectangleChanged, this, &TControlMover::InputMethodChanged));
        FConnections.append(
            connect(inputMethod, &QInputMethod::visibleChanged, this, &TControlMover::InputMethodChanged));
    }
}

void TControlMover::InputMethodChanged()
{
    // The input method serves the whole application; only the form the user types in is ours.
    if (!FForm || !FForm->isActiveWindow())
        return;
    QInputMethod* inputMethod = QGuiApplication::inputMethod();
    QRect bounds = inputMethod->keyboardRectangle().toRect();
    // The rectangle is mapped through the focus window into screen coordinates, which
    // FormVirtualKeyboardShown expects; without a focus window it is left as given.
    if (const QWindow* window = QGuiApplication::focusWindow())
        bounds.moveTopLeft(window->mapToGlobal(bounds.topLeft()));
    // An empty rectangle counts as hidden even when the input method reports itself visible.
    if (inputMethod->isVisible() && !bounds.isEmpty())
        FormVirtualKeyboardShown(true, bounds);
    else
        FormVirtualKeyboardHidden(false, bounds);
}

QWidget* TControlMover::FocusedControl() const
{
    return FForm ? FForm->focusWidget() : nullptr;
}

void TControlMover::FormVirtualKeyboardShown(bool AKeyboardVisible, const QRect& ABounds)
{
    if (!FForm)
        return;
    FVKVisible = AKeyboardVisible;
    const QPoint topLeft = FForm->mapFromGlobal(ABounds.topLeft());
    // A QRect's bottomRight lies one pixel inside the rectangle. Adding (1,1) makes the QRectF
    // cover the full extent: QRect(0,500,800,300) has bottomRight (799,799), which becomes
    // (800,800).
    const QPoint bottomRight = FForm->mapFromGlobal(ABounds.bottomRight() + QPoint(1, 1));
    FVKBounds = QRectF(QPointF(topLeft), QPointF(bottomRight));
    LogFmt("TControlMover.FormVirtualKeyboardShown: KeyboardVisible=%s; Bounds(%d; %d; %d; %d); Form FVKBounds(%f; "
           "%f; %f; %f)",
           AKeyboardVisible ? "True" : "False", ABounds.left(), ABounds.top(), ABounds.right(), ABounds.bottom(),
           FVKBounds.left(), FVKBounds.top(), FVKBounds.right(), FVKBounds.bottom());
    // The keyboard bounds are still stored even when no control has the focus.
    if (!FocusedControl())
        return;
    DoGetMoveControl();
    if (FSaveProps.Control)
        SlideControl();
}

void TControlMover::FormVirtualKeyboardHidden(bool AKeyboardVisible, const QRect& ABounds)
{
    Q_UNUSED(ABounds)
    LogFmt("TControlMover.FormVirtualKeyboardHidden: KeyboardVisible=%s", AKeyboardVisible ? "True" : "False");
    // A hide without a preceding show, or a second hide, does nothing because FVKVisible is
    // already false.
    if (!FVKVisible)
        return;
    FVKVisible = AKeyboardVisible;
    RestoreControl();
}

void TControlMover::DoGetMoveControl()
{
    QWidget* focused = FocusedControl();
    Log(QStringLiteral("TControlMover.DoGetMoveControl... FocusedControl.Name=") + focused->objectName());
    QWidget* move = nullptr;
    // The callback's choice comes first, then the preset FMoveControl; if both leave it empty, the
    // tree walk below picks the control.
    if (FOnGetMoveControl)
        FOnGetMoveControl(this, focused, move);
    else
        move = FMoveControl;
    if (!move) {
        QWidget* innermost = nullptr;
        QWidget* outermost = nullptr;
        // Walks up from the focused control's parent to the form. The first panel met is innermost
        // and the last one met is outermost. At a tab page, a memo that only needs resizing is
        // chosen itself; otherwise the outermost panel below the page is chosen, and with none the
        // walk goes on above the page. For an edit in panel A inside panel B on a tab page, B is
        // moved.
        for (QWidget* parent = focused->parentWidget(); parent && parent != FForm; parent = parent->parentWidget()) {
            Log(QStringLiteral("TControlMover.DoGetMoveControl: FocusedControl.ParentControl=") + parent->objectName());
            if (IsTabItem(parent)) {
                if (IsMemo(focused) && CanControlResizedOnly(focused)) {
                    move = focused;
                    break;
                }
                if (outermost) {
                    move = outermost;
                    break;
                }
                continue;
            }
            if (IsLayoutOrPanel(parent)) {
                if (!innermost)
                    innermost = parent;
                outermost = parent;
            }
        }
        // With no tab page in the chain, the panel nearest the focused control is moved.
        if (!move && innermost)
            move = innermost;
    }
    if (move)
        Log(QStringLiteral("TControlMover.DoGetMoveControl. MoveControl.Name=") +
            QString::fromLatin1(move->metaObject()->className()) + QLatin1Char('/') + move->objectName());
    SaveMoveControl(move);
}

void TControlMover::SaveMoveControl(QWidget* AControl)
{
    // Only a new, non-null control counts. Choosing the same control again keeps its first saved
    // position and height, so repeated keyboard changes never overwrite the original state.
    const bool becomes = AControl && AControl != FSaveProps.Control;
    if (becomes) {
        // A control moved before is put back before the new one's state is saved.
        if (FSaveProps.Control && FSaveProps.Control->height() != 0)
            RestoreControl();
        FSaveProps.PositionY = AControl->y();
        FSaveProps.Height = AControl->height();
    }
    FSaveProps.Control = AControl;
    if (becomes) {
        // Out of its parent's layout, so that it can be moved freely; its place is kept by index.
        auto* box = AControl->parentWidget() ? qobject_cast<QBoxLayout*>(AControl->parentWidget()->layout()) : nullptr;
        FSaveProps.AlignIndex = box ? box->indexOf(AControl) : -1;
        FSaveProps.Align = FSaveProps.AlignIndex >= 0;
        if (FSaveProps.Align) {
            const QRect geometry = AControl->geometry();
            // Removing the widget from the layout lets the code move it freely. Setting the old
            // geometry again keeps it in place until it is animated, and AlignIndex remembers
            // where to reinsert it.
            box->removeWidget(AControl);
            AControl->setGeometry(geometry);
        }
    }
}

void TControlMover::SlideControl()
{
    QWidget* control = FSaveProps.Control;
    if (!FVKVisible || !control || !FForm)
        return;
    if (!IsMemo(control)) {
        // Controls other than memos slide up by the offset; a memo is shrunk instead, below.
        const int offset = GetFocusedControlOffset(FVKBounds);
        if (offset > 0)
            Animate(control, control->geometry().translated(0, -offset));
        return;
    }
    const int top = AbsoluteY(control, FForm);
    // The memo's new height runs from its top in form coordinates to the keyboard's top; a top at
    // 200 with the keyboard at 520 gives 320. If the height is already right, nothing happens.
    const int height = static_cast<int>(FVKBounds.top()) - top;
    if (height == control->height())
        return;
    control->resize(control->width(), height);
    const QRect caret = CaretRect(control);
    auto* area = qobject_cast<QAbstractScrollArea*>(control);
    // When the caret falls outside the shrunk viewport, the view scrolls so that the caret top
    // sits step pixels above the memo's bottom. A 16px caret gives a step of 40, so in a 320px
    // memo the caret ends at 280. In a memo under 32px the step is halved to 20.
    if (area && !area->viewport()->rect().contains(caret)) {
        int step = static_cast<int>(caret.height() * 2.5);
        if (control->height() < 2 * caret.height())
            step /= 2;
        ScrollMemoBy(area, caret.top() - control->height() + step, caret.height());
    }
    LogFmt("TControlMover.SlideControl: Memo ControlPos.Y=%f; Memo.Position.Y=%f Memo.Height=%f; "
           "Memo.ViewportPosition (%f; %f); FVKBounds.Top=%f",
           static_cast<double>(top), static_cast<double>(control->y()), static_cast<double>(control->height()), 0.0,
           static_cast<double>(ViewportY(control)), FVKBounds.top());
}

int TControlMover::GetFocusedControlOffset(const QRectF& AKeyboard) const
{
    const QWidget* focused = FocusedControl();
    if (!focused || !FForm)
        return 0;
    int position = AbsoluteY(focused, FForm);
    int height = focused->height();
    if (IsMemo(focused)) {
        const QRect caret = CaretRect(focused);
        // For a memo only the caret line matters, plus 4px, not the memo's whole height.
        position += caret.top();
        height = caret.height() + 4;
    }
    // Measures how far the control's bottom, plus 2px, reaches below the form's height minus the
    // keyboard's height. With a form of 800, a keyboard of 300 and a control at 450 that is 30
    // high, the result is -18, which becomes 0. With ShowNextControl it is -18 + 60 = 42.
    const int distance = position + height + 2 - (FForm->height() - static_cast<int>(AKeyboard.height()));
    int result = distance + (FShowNextControl ? height * 2 : 0);
    if (result < 0)
        result = 0;
    LogFmt("TControlMover.GetFocusedControlOffset: %d; P=%d; H=%d; %s/%s; View(0; 0; %d; %d)", result, position, height,
           qUtf8Printable(focused->window()->objectName()),
           qUtf8Printable(focused->parentWidget() ? focused->parentWidget()->objectName() : QString()), FForm->width(),
           FForm->height());
    return result;
}

bool TControlMover::CanControlResizedOnly(QWidget* AControl) const
{
    if (!IsMemo(AControl))
        return false;
    // A memo inside the control already moved is not shrunk on its own.
    if (FSaveProps.Control && FSaveProps.Control->isAncestorOf(AControl))
        return false;
    const int top = AbsoluteY(AControl, FForm);
    // Resizing alone is enough only when two caret lines fit above the keyboard. With a top of 400
    // and an 18px caret, the keyboard top must be above 436.
    const bool result = FVKBounds.top() > top + 2 * CaretRect(AControl).height();
    LogFmt("TControlMover.CanControlResizedOnly: Result = %s; FVKBounds.Top=%f; ControlPos.Y=%f",
           result ? "True" : "False", FVKBounds.top(), static_cast<double>(top));
    return result;
}

void TControlMover::RestoreControl()
{
    QWidget* control = FSaveProps.Control;
    if (!control)
        return;
    RestoreHeight();
    // The height animation and the position animation run at the same time.
    if (control->y() != FSaveProps.PositionY)
        Animate(control, QRect(control->x(), FSaveProps.PositionY, control->width(), control->height()));
    if (FSaveProps.Align) {
        auto* box = control->parentWidget() ? qobject_cast<QBoxLayout*>(control->parentWidget()->layout()) : nullptr;
        if (box && box->indexOf(control) < 0)
            box->insertWidget(std::min(FSaveProps.AlignIndex, static_cast<int>(box->count())), control);
    }
    // The reset clears Control, so the next keyboard starts with no saved control.
    FSaveProps = TSaveProperties();
}

void TControlMover::RestoreHeight()
{
    QWidget* control = FSaveProps.Control;
    if (!control || FSaveProps.Height == 0)
        return;
    Animate(control, QRect(control->x(), control->y(), control->width(), FSaveProps.Height));
    // Height 0 marks the height as restored, so a second call does not animate again.
    FSaveProps.Height = 0;
}

void TControlMover::Animate(QWidget* AControl, const QRect& AGeometry)
{
    // The animation belongs to the control and deletes itself when it stops. Each call starts a
    // new animation, running over 100 ms on a linear curve.
    auto* animation = new QPropertyAnimation(AControl, "geometry", AControl);
    animation->setDuration(cAnimationMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    animation->setEndValue(AGeometry);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

TControlMover* AddControlMover(QWidget* AForm, QWidget* AControl)
{
    // The mover is owned by AForm. When AForm is not a top-level widget, the mover hooks AForm's
    // window instead.
    auto* mover = new TControlMover(AForm);
    if (!mover->Form() && AForm)
        mover->SetForm(AForm->window());
    mover->SetShowNextControl(true);
    mover->SetMoveControl(AControl);
    return mover;
}
