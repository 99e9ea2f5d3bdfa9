/*
 * Holds the state that every selection dialog shares: one selection object and one close callback.
 * The constructor makes a selection object with Bold_ID -1. CloseDialog hands that object to the
 * callback before the base dialog closes, and every list request goes through the request tracker
 * under the key "list".
 */
#include "fDialogSelectBase.h"

#include "app/uRequestTracker.h"
#include "ui/lists/uBoldObjects.h"

TfrmDialogSelectBase::TfrmDialogSelectBase(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle)
    : TfrmDialogBase(AServices, AOwner, ATitle)
{
    // A virtual call inside a base constructor resolves to the base version, so this always makes
    // a plain TBoldObject; subclasses call InitSelectedObject again to get their own class.
    InitSelectedObject();
}

TfrmDialogSelectBase::~TfrmDialogSelectBase() = default;

std::unique_ptr<TBoldObject> TfrmDialogSelectBase::CreateSelectedObject()
{
    return std::make_unique<TBoldObject>();
}

void TfrmDialogSelectBase::InitSelectedObject()
{
    FSelectedBoldObject = CreateSelectedObject();
    FSelectedBoldObject->SetBold_ID(-1);
}

void TfrmDialogSelectBase::CloseDialog(int AModalResult)
{
    if (FOnCloseSelectionDialogProc) {
        // The callback is copied before the call, so it stays alive even if the call itself
        // replaces FOnCloseSelectionDialogProc.
        const TCloseSelectionDialogProc proc = FOnCloseSelectionDialogProc;
        proc(AModalResult, *FSelectedBoldObject);
    }
    TfrmDialogBase::CloseDialog(AModalResult);
}

void TfrmDialogSelectBase::DispatchRequest(int32_t AType, const QString& AExpr, TAnswerProc AOnAnswer,
                                           TRequestErrorProc AOnError)
{
    // Every selection dialog uses the same key, "list"; the tree dialog cancels a pending load
    // through that key.
    Requests().Ask(QStringLiteral("list"), AType, AExpr, std::move(AOnAnswer), std::move(AOnError));
}
