/*
 * Provides the shared frame of the program's dialogs. A generated form supplies the toolbar, the
 * title label, the done and cancel actions and a content area, and the constructor adds offline
 * and connection notices above that content and follows the dispatcher's style setting. Every way
 * of ending goes through done(), whose finished signal schedules deleteLater, so each dialog
 * object is used only once. DoneDialog and CancelDialog go through CloseDialog, which runs the
 * stored callback before done(); reject() skips the callback. The free functions find open dialogs
 * among Qt's top-level widgets and can close them all.
 */
#include "fDialogBase.h"

#include "app/dMain.h"
#include "app/uRequestTracker.h"
#include "app/uStoreEvents.h"
#include "app/uUiStateStore.h"
#include "core/uExceptions.h"
#include "core/uHtmlReducer.h"
#include "core/uSupport.h"
#include "widgets/dResources.h"
#include "widgets/dStyle.h"
#include "widgets/uConnectionNotice.h"
#include "widgets/uFormLayout.h"
#include "widgets/uMessageDialogs.h"
#include "widgets/uWindowPlacement.h"
#include "widgets/uOfflineNotice.h"
#include "widgets/uWindowState.h"

#include "ui_fDialogBase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace {
constexpr int cIconDone = 64;
constexpr int cIconCancel = 65;
constexpr int cTitleMargin = 20;
} // namespace

// The parent is the owner's top-level window, not the owner itself, so the dialog is a separate
// window kept with that window. A null owner gives a parentless dialog.
TfrmDialogBase::TfrmDialogBase(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle)
    : QDialog(AOwner ? AOwner->window() : nullptr)
    , FServices(AServices)
    , FUi(std::make_unique<Ui::TfrmDialogBase>())
{
    // setupUi must run first, because every FUi member used below exists only after it.
    FUi->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    // Whatever ends the dialog, it goes away afterwards.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    FUi->actButtonDone->setIcon(TdmResources::Icon(TdmResources::ImageIndex(cIconDone)));
    FUi->actButtonCancel->setIcon(TdmResources::Icon(TdmResources::ImageIndex(cIconCancel)));
    FUi->btnDone->setDefaultAction(FUi->actButtonDone);
    FUi->btnCancel->setDefaultAction(FUi->actButtonCancel);
    // The lambdas call DoneDialog and CancelDialog virtually, so a subclass override runs whether
    // the action comes from a button, a shortcut or keyPressEvent.
    connect(FUi->actButtonDone, &QAction::triggered, this, [this] { DoneDialog(); });
    connect(FUi->actButtonCancel, &QAction::triggered, this, [this] { CancelDialog(); });
    SetDialogTitle(ATitle);
    FOfflineNotice = new TOfflineNotice(this);
    // Both notices are inserted at the content's current index. The first insert pushes the
    // content one place down, and the second lands between them, so the order is offline notice,
    // connection notice, content.
    FUi->layoutDialog->insertWidget(FUi->layoutDialog->indexOf(FUi->layoutContent), FOfflineNotice);
    // The notice's link opens the server settings with this dialog as their owner.
    FConnectionNotice = new TConnectionNotice(
        FServices.Dispatcher, [this] { FServices.Openers.ShowServerSettings(this); }, this);
    FUi->layoutDialog->insertWidget(FUi->layoutDialog->indexOf(FUi->layoutContent), FConnectionNotice);

    FServices.Dispatcher.FluxSubscribe(this, &TfrmDialogBase::OnStoreStyleChangedEvent);
    // Applied once with the current setting, so the dialog has the right style from the start
    // instead of waiting for a change event.
    ApplyStyle(FServices.Dispatcher.Settings().UseStyle);
}

TfrmDialogBase::~TfrmDialogBase()
{
    // Unsubscribing here keeps the dispatcher from delivering style events to a destroyed dialog.
    FServices.Dispatcher.FluxUnSubscribe(this);
}

void TfrmDialogBase::CloseDialog(int AModalResult)
{
    LogFmt("Dialog: %d", AModalResult);
    if (FOnCloseDialogProc) {
        // The callback may open or close other windows; it runs on its own copy.
        const TCloseDialogProc proc = FOnCloseDialogProc;
        proc(AModalResult);
    }
    // done() emits finished, which triggers the deleteLater connected in the constructor, so
    // nothing of this dialog may be used after the event loop runs again.
    done(AModalResult);
}

void TfrmDialogBase::DoneDialog()
{
    CloseDialog(mrOk);
}

void TfrmDialogBase::CancelDialog()
{
    CloseDialog(mrCancel);
}

void TfrmDialogBase::reject()
{
    // Goes straight to done(), with no log line and no callback, though the result is the same
    // mrCancel that CancelDialog gives.
    done(mrCancel);
}

QWidget* TfrmDialogBase::Toolbar() const
{
    return FUi->toolbarDialog;
}

QAction* TfrmDialogBase::ActionDone() const
{
    return FUi->actButtonDone;
}

QAction* TfrmDialogBase::ActionCancel() const
{
    return FUi->actButtonCancel;
}

QToolButton* TfrmDialogBase::ButtonDone() const
{
    return FUi->btnDone;
}

QToolButton* TfrmDialogBase::ButtonCancel() const
{
    return FUi->btnCancel;
}

TRequestTracker& TfrmDialogBase::Requests()
{
    // The tracker is created on first use only. A dialog that never makes requests has none, and
    // later calls reuse the same tracker.
    if (!FRequests)
        FRequests = std::make_unique<TRequestTracker>(FServices.Dispatcher, this);
    return *FRequests;
}

QWidget* TfrmDialogBase::ContentArea() const
{
    return FUi->layoutContent;
}

void TfrmDialogBase::SetDialogTitle(const QString& ATitle)
{
    setWindowTitle(ATitle);
    SetToolbarTitle(FUi->toolbarDialog, ATitle);
    // The toolbar keeps its height of 40 and the title its tool tip, for titles too long to show.
    FUi->toolbarDialog->setFixedHeight(40);
    // Plain text keeps markup characters in a title from being interpreted by the label.
    FUi->lblTitle->setTextFormat(Qt::PlainText);
    FUi->lblTitle->setToolTip(PlainToolTip(ATitle));
    FitTitle();
}

void TfrmDialogBase::FitTitle()
{
    QLabel* label = FUi->lblTitle;
    const QString title = windowTitle();
    const QFontMetrics metrics = label->fontMetrics();
    // Where the centred title has no room, it stands left in its space; what still does not fit is elided.
    if (label->contentsRect().width() < metrics.horizontalAdvance(title))
        label->setContentsMargins(cTitleMargin, 0, cTitleMargin, 0);
    // Example: a 300-pixel label with a title needing 400 pixels gets 20-pixel margins, leaving
    // 260, and the text is cut with an ellipsis to fit those 260. qMax keeps the width from going
    // negative in a very narrow window.
    label->setText(metrics.elidedText(title, Qt::ElideRight, qMax(0, label->contentsRect().width())));
}

void TfrmDialogBase::ShowModalDialog()
{
    // Application modality with show() instead of exec() blocks input to the other windows, yet
    // this call returns at once and the result arrives through the callback.
    setWindowModality(Qt::ApplicationModal);
    // Each kind of selection dialog opens next time in the size the user gave it.
    RestoreWindowSize(Services().UiState, this, objectName());
    // Saved however the dialog ends, including through reject().
    connect(this, &QDialog::finished, this, [this] { SaveWindowSize(Services().UiState, this, objectName()); });
    // The size is restored before centring, so the placement uses the restored size.
    CenterOverOwner();
    show();
    raise();
    activateWindow();
}

void TfrmDialogBase::CenterOverOwner()
{
    // Without a parent, the active window stands in as the owner.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    QList<const QWidget*> others;
    // The list holds whatever OpenDialogs returns, which can include this dialog itself.
    for (const TfrmDialogBase* dialog : OpenDialogs())
        others << dialog;
    PlaceOverOwner(this, owner, others);
}

void TfrmDialogBase::BringToFront()
{
    // raise() alone does not bring back a minimized window, so the window is restored first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TfrmDialogBase::keyPressEvent(QKeyEvent* AEvent)
{
    // Keypad Enter arrives with KeypadModifier, so it counts as unmodified here.
    if (AEvent->modifiers() == Qt::NoModifier || AEvent->modifiers() == Qt::KeypadModifier) {
        switch (AEvent->key()) {
        case Qt::Key_Escape:
            if (FUi->actButtonCancel->isEnabled())
                FUi->actButtonCancel->trigger();
            // The key is accepted even when cancel is disabled, so QDialog's own Escape handling,
            // which would call reject(), never runs.
            AEvent->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter acts only while the done button is shown. Dialogs that hide that button
            // swallow Enter instead of finishing.
            if (FUi->btnDone->isVisible() && FUi->actButtonDone->isEnabled())
                FUi->actButtonDone->trigger();
            AEvent->accept();
            return;
        default:
            break;
        }
    }
    // Other keys and modified keys keep QDialog's behaviour.
    QDialog::keyPressEvent(AEvent);
}

void TfrmDialogBase::resizeEvent(QResizeEvent* AEvent)
{
    QDialog::resizeEvent(AEvent);
    // The toolbar's width changed, so the title is centred and fitted again.
    CenterToolbarTitle(FUi->toolbarDialog);
    FitTitle();
}

void TfrmDialogBase::OnStoreStyleChangedEvent(std::unique_ptr<TStoreStyleChangedEvent> AEvent)
{
    ApplyStyle(AEvent->Data());
}

void TfrmDialogBase::ApplyStyle(bool AUseStyle)
{
    FServices.Style.SetStyle(this, AUseStyle);
}

void CloseAllDialogs()
{
    // A dialog owned by another one goes with it, so each is checked before it is closed.
    QList<QPointer<TfrmDialogBase>> dialogs;
    for (TfrmDialogBase* dialog : OpenDialogs())
        dialogs.append(dialog);
    for (const QPointer<TfrmDialogBase>& dialog : std::as_const(dialogs)) {
        // The QPointer becomes null when an earlier dialog's deletion has already taken this one
        // with it as a child.
        if (!dialog)
            continue;
        // No callback: the windows that asked for these dialogs are being emptied as well.
        dialog->SetOnCloseDialogProc({});
        dialog->reject();
        // Deleted now rather than through deleteLater, so the dialogs are gone when this function
        // returns.
        delete dialog.data();
    }
}

QList<TfrmDialogBase*> OpenDialogs()
{
    // Qt knows every window; a dialog that is being deleted is no longer among them.
    QList<TfrmDialogBase*> dialogs;
    // qobject_cast keeps only dialogs derived from this class; other top-level widgets are
    // skipped.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<TfrmDialogBase*>(window))
            dialogs.append(dialog);
    return dialogs;
}
