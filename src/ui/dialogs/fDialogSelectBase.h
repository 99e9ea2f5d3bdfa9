#pragma once

#include "fDialogBase.h"

#include "app/uStoreEvents.h"

#include <cstdint>
#include <functional>
#include <memory>

class TBoldObject;

/// Called when a selection dialog closes, with its modal result and the selection (valid during the call).
using TCloseSelectionDialogProc = std::function<void(int AModalResult, const TBoldObject& ASelected)>;

/// The base of the modal selection dialogs: they hand one selected object to their callback, for "Fertig"
/// and "Abbrechen" alike.
class TfrmDialogSelectBase : public TfrmDialogBase
{
    Q_OBJECT

public:
    TfrmDialogSelectBase(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle);
    ~TfrmDialogSelectBase() override;

    /// Creates a dialog of the class, shows it application-modal and returns at once; it frees itself when
    /// it ends.
    template <typename TDialog>
    static TDialog* Show(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle,
                         TCloseSelectionDialogProc ACallback = {})
    {
        auto* dialog = new TDialog(AServices, AOwner, ATitle);
        dialog->SetOnCloseSelectionDialogProc(std::move(ACallback));
        dialog->Start();
        dialog->ShowModalDialog();
        return dialog;
    }

    void CloseDialog(int AModalResult) override;
    void SetOnCloseSelectionDialogProc(TCloseSelectionDialogProc AProc)
    {
        FOnCloseSelectionDialogProc = std::move(AProc);
    }
    [[nodiscard]] TBoldObject* SelectedObject() const { return FSelectedBoldObject.get(); }
    /// The first requests, sent once the dialog is set up.
    virtual void Start() {}

protected:
    /// The object class of the selection; the base makes a plain TBoldObject.
    [[nodiscard]] virtual std::unique_ptr<TBoldObject> CreateSelectedObject();
    /// Asks for the rows of the dialog's list; an answer to an earlier request is dropped.
    void DispatchRequest(int32_t AType, const QString& AExpr, TAnswerProc AOnAnswer, TRequestErrorProc AOnError = {});
    /// Makes the selection object; subclasses call it at the end of their constructor.
    void InitSelectedObject();

private:
    std::unique_ptr<TBoldObject> FSelectedBoldObject;
    TCloseSelectionDialogProc FOnCloseSelectionDialogProc;
};
