#include "fDialogSelectBase.h"

#include "app/dMain.h"
#include "app/uStoreEvents.h"
#include "core/uEventBus.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "ui/navigation/uBoldObjects.h"

TfrmDialogSelectBase::TfrmDialogSelectBase(QWidget* AOwner, const QString& ATitle)
    : TfrmDialogBase(AOwner, ATitle)
{
    InitSelectedObject();
    TEventBus::Default().Subscribe(this, &TfrmDialogSelectBase::OnStoreChange);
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
        const TCloseSelectionDialogProc proc = FOnCloseSelectionDialogProc;
        proc(AModalResult, *FSelectedBoldObject);
    }
    TfrmDialogBase::CloseDialog(AModalResult);
}

void TfrmDialogSelectBase::DispatchRequest(int32_t AType, const QString& AExpr)
{
    QuenorAssert(dmMain != nullptr, "TfrmDialogSelectBase.DispatchRequest", "no dispatcher");
    dmMain->FluxDispatch(std::make_unique<TFluxAction>(NewGuidString(), AType, AExpr));
}

void TfrmDialogSelectBase::OnStoreChange(std::unique_ptr<TStoreChangedEvent> AEvent)
{
    FluxRenderer(*AEvent);
}
