#pragma once

#include "ui/lists/uFMXUIListener.h"
#include "ui/lists/uWindowServices.h"

#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QToolButton;
class TOfflineNotice;
class TConnectionNotice;
class TRequestTracker;
class TStoreStyleChangedEvent;

namespace Ui {
class TfrmDialogBase;
}

/// The base of every dialog of the program: a toolbar with a cancel button (left), the title and a done
/// button (right), the current style (changes are applied), and the dialog's requests, whose outcomes reach
/// this dialog only. A dialog closes with a modal result that it reports to its callback first; however it
/// ends, it frees itself afterwards.
class TfrmDialogBase : public QDialog
{
    Q_OBJECT

public:
    TfrmDialogBase(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle);
    ~TfrmDialogBase() override;

    /// Creates a dialog of the class, shows it application-modal and returns at once; the dialog frees
    /// itself when it ends. The callback receives the result of "Fertig" (1) or "Abbrechen" (2).
    template <typename TDialog = TfrmDialogBase>
    static TDialog* Show(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle,
                         TCloseDialogProc ACallback = {})
    {
        auto* dialog = new TDialog(AServices, AOwner, ATitle);
        dialog->SetOnCloseDialogProc(std::move(ACallback));
        dialog->ShowModalDialog();
        return dialog;
    }

    /// Logs the result, runs the callback with it, then ends the dialog with it.
    virtual void CloseDialog(int AModalResult);
    virtual void DoneDialog();
    virtual void CancelDialog();

    void SetOnCloseDialogProc(TCloseDialogProc AProc) { FOnCloseDialogProc = std::move(AProc); }
    /// Shows the open dialog in front of the others and gives it the focus.
    void BringToFront();

    [[nodiscard]] QWidget* Toolbar() const;
    [[nodiscard]] QAction* ActionDone() const;
    [[nodiscard]] QAction* ActionCancel() const;
    [[nodiscard]] QToolButton* ButtonDone() const;
    [[nodiscard]] QToolButton* ButtonCancel() const;

    /// The window's own close box (and reject()) ends the dialog with "Abbrechen" but runs no callback.
    void reject() override;

protected:
    [[nodiscard]] const TWindowServices& Services() const { return FServices; }
    [[nodiscard]] IUIListener& Openers() const { return FServices.Openers; }
    /// The dialog's requests; a newer request of a slot supersedes the older one.
    [[nodiscard]] TRequestTracker& Requests();
    /// The line below the toolbar that says the dialog shows offline copies, hidden while its data is fresh.
    [[nodiscard]] TOfflineNotice* OfflineNotice() const { return FOfflineNotice; }
    /// The area below the toolbar that subclasses fill.
    [[nodiscard]] QWidget* ContentArea() const;
    /// Below the toolbar while the server cannot be reached.
    [[nodiscard]] TConnectionNotice* ConnectionNotice() const { return FConnectionNotice; }
    /// Puts the text into the window caption and the toolbar's title.
    void SetDialogTitle(const QString& ATitle);
    void ShowModalDialog();
    /// Centres the dialog over its owner's window, or over the active window when it has no owner, a cascade
    /// step away from every other open dialog, sized to fit the screen and wholly on it.
    void CenterOverOwner();
    void keyPressEvent(QKeyEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void OnStoreStyleChangedEvent(std::unique_ptr<TStoreStyleChangedEvent> AEvent);
    void ApplyStyle(bool AUseStyle);
    /// Fits the title into the toolbar: a narrow window shows it shortened, the whole title in its tool tip.
    void FitTitle();

    TWindowServices FServices;
    std::unique_ptr<Ui::TfrmDialogBase> FUi;
    std::unique_ptr<TRequestTracker> FRequests;
    TConnectionNotice* FConnectionNotice = nullptr;
    TCloseDialogProc FOnCloseDialogProc;
    TOfflineNotice* FOfflineNotice = nullptr;
};

/// Closes every open object and selection dialog (without running their callbacks), as before a reset.
void CloseAllDialogs();
/// The object and selection dialogs that are open now.
[[nodiscard]] QList<TfrmDialogBase*> OpenDialogs();
