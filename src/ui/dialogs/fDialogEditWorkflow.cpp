/*
 * Builds the workflow task's edit dialog with a single meta page: the constructor adds one header
 * and then one row per field, and each row pairs a German caption with an editor bound to a field
 * name such as "DueDate" or "Receiver". Single-line fields get MetaEdit, multi-line ones MetaMemo
 * and dates MetaDate. Any data request, for any tab and with or without the force flag, sends the
 * one workflow meta command.
 */
#include "fDialogEditWorkflow.h"

#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"

TfrmDialogEditWorkflow::TfrmDialogEditWorkflow(const TWindowServices& AServices, QWidget* AOwner)
    : TfrmDialogEditBase(AServices, AOwner)
{
    setObjectName(QStringLiteral("frmDialogEditWorkflow"));
    SetMetaTabIcon(85);
    AddMetaHeader(QStringLiteral("Meta-Daten"));
    // Only the name row uses NameEdit rather than MetaEdit, and only it passes a second caption,
    // "Betreff"; every other row passes an empty QString there.
    AddMetaItem(QStringLiteral("Name"), QStringLiteral("Betreff"), {NameEdit(QStringLiteral("Name"))});
    AddMetaItem(QStringLiteral("Workflow-Typ"), QString(),
                {MetaEdit(QStringLiteral("EditWorkflowType"), QStringLiteral("Workflowtype"))});
    AddMetaItem(QStringLiteral("Workflow-Name"), QString(),
                {MetaEdit(QStringLiteral("EditWorkflowName"), QStringLiteral("WorkflowName"))});
    AddMetaItem(QStringLiteral("Beschreibung"), QString(),
                {MetaMemo(QStringLiteral("MemoDescription"), QStringLiteral("Description"))});
    AddMetaItem(QStringLiteral("Fälligkeit"), QString(),
                {MetaDate(QStringLiteral("DateEditDueDate"), QStringLiteral("DueDate"))});
    AddMetaItem(QStringLiteral("Absender"), QString(),
                {MetaEdit(QStringLiteral("EditSender"), QStringLiteral("Sender"))});
    AddMetaItem(QStringLiteral("Empfangsdatum"), QString(),
                {MetaDate(QStringLiteral("DateEditReceivedDate"), QStringLiteral("ReceivedDate"))});
    AddMetaItem(QStringLiteral("Empfänger"), QString(),
                {MetaMemo(QStringLiteral("MemoReceiver"), QStringLiteral("Receiver"))});
    AddMetaItem(QStringLiteral("Kommentare früherer Aufgaben"), QString(),
                {MetaMemo(QStringLiteral("MemoComments"), QStringLiteral("Comments"))});
}

// Both arguments are ignored, so a forced reload sends exactly the same request as a first load.
void TfrmDialogEditWorkflow::RequestTabData(QWidget* ATab, bool AForce)
{
    Q_UNUSED(ATab)
    Q_UNUSED(AForce)
    // One tab only: every request is the meta request.
    RequestMeta(cCmdWorkflowMeta);
}
