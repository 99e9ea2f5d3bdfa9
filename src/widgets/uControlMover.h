#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>

#include <functional>

class QWidget;

/// The state of the control being moved, kept to put it back.
struct TSaveProperties
{
    QPointer<QWidget> Control;
    /// Whether its parent's layout placed it, and where; a moved control leaves the layout until it is put
    /// back, so that nothing places it in the meantime.
    bool Align = false;
    int AlignIndex = -1;
    /// Its vertical position before moving.
    int PositionY = 0;
    /// Its height before shrinking; 0 means nothing to restore.
    int Height = 0;
};

/// Chooses the control to move for the focused one; leave AMoveControl empty for the automatic choice.
using TGetMoveControlEvent = std::function<void(QObject* ASender, QWidget* AFocused, QWidget*& AMoveControl)>;

/// Keeps the focused control of a form visible above a virtual keyboard: when the keyboard comes up it
/// moves the control's enclosing layout or panel (or a preset control) up by just enough, or shrinks a
/// multi-line memo so that it ends at the keyboard, and puts everything back when the keyboard goes. It
/// follows the platform's input method; where no virtual keyboard appears it does nothing.
class TControlMover : public QObject
{
    Q_OBJECT

public:
    /// Hooks the owner when it is a form (a top-level widget).
    explicit TControlMover(QObject* AOwner);
    ~TControlMover() override;

    [[nodiscard]] QWidget* Form() const { return FForm; }
    void SetForm(QWidget* AForm);
    [[nodiscard]] QWidget* MoveControl() const { return FMoveControl; }
    void SetMoveControl(QWidget* AControl) { FMoveControl = AControl; }
    [[nodiscard]] bool ShowNextControl() const { return FShowNextControl; }
    void SetShowNextControl(bool AValue) { FShowNextControl = AValue; }
    void SetOnGetMoveControl(TGetMoveControlEvent AEvent) { FOnGetMoveControl = std::move(AEvent); }
    /// The control moved now, if any.
    [[nodiscard]] QWidget* SavedControl() const { return FSaveProps.Control; }
    [[nodiscard]] const TSaveProperties& SaveProps() const { return FSaveProps; }

    /// The keyboard came up; ABounds in screen coordinates.
    void FormVirtualKeyboardShown(bool AKeyboardVisible, const QRect& ABounds);
    /// The keyboard went away.
    void FormVirtualKeyboardHidden(bool AKeyboardVisible, const QRect& ABounds);
    /// Moves (or shrinks) the saved control for the keyboard's rectangle.
    void SlideControl();
    /// The distance by which the focused control must move up to stay above the keyboard rectangle
    /// (form coordinates); 0 when it is visible already.
    [[nodiscard]] int GetFocusedControlOffset(const QRectF& AKeyboard) const;

private:
    void InputMethodChanged();
    void DoGetMoveControl();
    void SaveMoveControl(QWidget* AControl);
    [[nodiscard]] bool CanControlResizedOnly(QWidget* AControl) const;
    void RestoreControl();
    void RestoreHeight();
    void Animate(QWidget* AControl, const QRect& AGeometry);
    [[nodiscard]] QWidget* FocusedControl() const;

    QPointer<QWidget> FForm;
    TSaveProperties FSaveProps;
    QRectF FVKBounds;
    bool FVKVisible = false;
    QPointer<QWidget> FMoveControl;
    TGetMoveControlEvent FOnGetMoveControl;
    bool FShowNextControl = false;
    QList<QMetaObject::Connection> FConnections;
};

/// A mover owned by the form that keeps AControl above the keyboard, with room for the next control.
TControlMover* AddControlMover(QWidget* AForm, QWidget* AControl);
