/*
 * Lists the e-mail or telephone entries of one object and returns the current row. Show builds the
 * dialog, stores the typed callback, sends the command for the kind with the Bold id as text, and
 * renders the answer into the list. CloseDialog copies the current row, if there is one, into the
 * TEmailTelephone selection object and calls the typed callback, then the base's own callback.
 * "Fertig" follows the current row through UpdateActions, which runs on each change of the current
 * index and on each model reset.
 */
#include "fDialogSelectEmailTelephone.h"

#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "ui/lists/eListEmailTelephone.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLayout>

TfrmDialogSelectEmailTelephone::TfrmDialogSelectEmailTelephone(const TWindowServices& AServices, QWidget* AOwner,
                                                               const QString& ATitle)
    : TfrmDialogSelectBase(AServices, AOwner, ATitle)
{
    setObjectName(QStringLiteral("frmDialogSelectEmailTelephone"));
    resize(600, 500);
    FList = new TfamListEmailTelephone(Services(), ContentArea());
    FList->setObjectName(QStringLiteral("FList"));
    ContentArea()->layout()->addWidget(FList);
    // The entry is chosen here; there is no object to open.
    FList->ShowEditButton(false);
    // A click makes the row current; "Fertig", Enter or a double click confirm it.
    FList->SetItemClickHandler([] {});
    connect(FList->ListView(), &QAbstractItemView::doubleClicked, this, [this] {
        // While no row is current, UpdateActions has disabled "Fertig", so a double click on empty
        // space does not close the dialog.
        if (ActionDone()->isEnabled())
            ActionDone()->trigger();
    });
    connect(FList->ListView()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmDialogSelectEmailTelephone::UpdateActions);
    connect(FList->MemTable(), &QAbstractItemModel::modelReset, this, &TfrmDialogSelectEmailTelephone::UpdateActions);
    // Replaces the base's plain TBoldObject with a TEmailTelephone, which CloseDialog casts to.
    InitSelectedObject();
    UpdateActions();
}

TfrmDialogSelectEmailTelephone* TfrmDialogSelectEmailTelephone::Show(const TWindowServices& AServices, QWidget* AOwner,
                                                                     const QString& ATitle, TEmailTelephoneType AType,
                                                                     int32_t ABoldId,
                                                                     TCloseEmailTelephoneSelectionDialogProc ACallback)
{
    auto* dialog = new TfrmDialogSelectEmailTelephone(AServices, AOwner, ATitle);
    dialog->FOnCloseEmailTelephoneProc = std::move(ACallback);
    // The answer's data and guid go straight into the list's Render; no error handler is passed,
    // so it is left at its default.
    dialog->DispatchRequest(CommandOf(AType), QString::number(ABoldId), [dialog](const TStoreChangedEvent& AAnswer) {
        dialog->FList->Render(AAnswer.Data(), AAnswer.Guid());
    });
    dialog->ShowModalDialog();
    return dialog;
}

int32_t TfrmDialogSelectEmailTelephone::CommandOf(TEmailTelephoneType AType)
{
    // The kinds map onto consecutive commands starting at cCmdPersonEMail. An AType whose value is
    // 2, for example, gives cCmdPersonEMail + 2.
    return cCmdPersonEMail + static_cast<int32_t>(AType);
}

std::unique_ptr<TBoldObject> TfrmDialogSelectEmailTelephone::CreateSelectedObject()
{
    return std::make_unique<TEmailTelephone>();
}

void TfrmDialogSelectEmailTelephone::CloseDialog(int AModalResult)
{
    if (FOnCloseEmailTelephoneProc) {
        auto* entry = static_cast<TEmailTelephone*>(SelectedObject());
        // With no current record (RecNo below 0) the entry stays as InitSelectedObject left it,
        // with Bold_ID -1. That is what the callback gets for an empty list or for "Abbrechen"
        // before any row is current.
        if (FList->MemTable()->RecNo() >= 0)
            TfamListBase::GetSelectedObject(*FList->MemTable(), entry);
        // Copied before the call, so the callback survives even if it resets the member.
        const TCloseEmailTelephoneSelectionDialogProc proc = FOnCloseEmailTelephoneProc;
        proc(AModalResult, *entry);
    }
    // The base then calls its own callback as well, but only if one was set through
    // SetOnCloseSelectionDialogProc; Show here sets just the typed one.
    TfrmDialogSelectBase::CloseDialog(AModalResult);
}

void TfrmDialogSelectEmailTelephone::UpdateActions()
{
    // Both conditions must hold: the table must have a current record and the view a valid current
    // index, since after a model reset either can be unset while the other is not.
    ActionDone()->setEnabled(FList->MemTable()->RecNo() >= 0 &&
                             FList->ListView()->selectionModel()->currentIndex().isValid());
}
