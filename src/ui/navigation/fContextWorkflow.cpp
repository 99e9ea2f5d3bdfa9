/*
 * Builds the workflow navigation over two lists. The inbox, in-progress and started-by-me items
 * show FListWorkflows and dispatch their workflow command. The follow-ups item shows
 * FListFollowups and dispatches the open follow-ups command. The inbox item also emits
 * InboxOpened, and OpenInbox selects and runs that same item, so opening it from code follows the
 * click path.
 */
#include "fContextWorkflow.h"

#include "core/uAppComServerCmdConsts.h"
#include "ui/lists/eListFollowups.h"
#include "ui/lists/eListWorkflows.h"

#include <QListWidget>

TfrmContextWorkflow::TfrmContextWorkflow(const TWindowServices& AServices, QWidget* AParent)
    : TfrmContextBase(AServices, AParent)
{
    setObjectName(QStringLiteral("frmContextWorkflow"));
    // A factory for handlers that switch to the workflow list and dispatch the given command with
    // an empty expression.
    const auto workflows = [this](int32_t ACmd) {
        return [this, ACmd](QListWidgetItem*) {
            ShowList(FListWorkflows);
            DispatchForList(FListWorkflows, ACmd, {});
        };
    };
    AddNavigationItem(QStringLiteral("lbiInbox"), QStringLiteral("Posteingang"), 22,
                      [this, inbox = workflows(cCmdWorkflowInbox)](QListWidgetItem* AItem) {
                          inbox(AItem);
                          emit InboxOpened();
                      });
    AddNavigationItem(QStringLiteral("lbiWorkInProgress"), QStringLiteral("In Bearbeitung"), 70,
                      workflows(cCmdWorkflowInProgress));
    AddNavigationItem(QStringLiteral("lbiFollowups"), QStringLiteral("Offene Wiedervorlagen"), 31,
                      [this](QListWidgetItem*) {
                          ShowList(FListFollowups);
                          DispatchForList(FListFollowups, cCmdFollowUpsOpen, {});
                      });
    AddNavigationItem(QStringLiteral("lbiRunningWorkflows"), QStringLiteral("Von mir gestartete Workflows"), 35,
                      workflows(cCmdWorkflowStartedByMe));
    FListWorkflows = AddList<TfamListWorkflows>(QStringLiteral("famListWorkflows"));
    FListFollowups = AddList<TfamListFollowups>(QStringLiteral("famListFollowups"));
    // The workflow list is the visible one until an item is clicked.
    ShowList(FListWorkflows);
}

void TfrmContextWorkflow::OpenInbox()
{
    // The item is looked up by its object name, so that name must stay "lbiInbox".
    QListWidgetItem* inbox = NavigationItem(QStringLiteral("lbiInbox"));
    MenuListBox()->setCurrentItem(inbox);
    RunItem(inbox);
}
