#pragma once

#include "fContextBase.h"

class TfamListFollowups;
class TfamListWorkflows;

/// Workflows and follow-ups: the inbox, the workflows in progress and started by the user, the open
/// follow-ups.
class TfrmContextWorkflow : public TfrmContextBase
{
    Q_OBJECT

public:
    explicit TfrmContextWorkflow(const TWindowServices& AServices, QWidget* AParent = nullptr);

    /// Selects "Posteingang", shows the inbox list and asks for it, as a click on the item does.
    void OpenInbox();

    [[nodiscard]] TfamListWorkflows* ListWorkflows() const { return FListWorkflows; }
    [[nodiscard]] TfamListFollowups* ListFollowups() const { return FListFollowups; }

signals:
    /// The user asked for the inbox.
    void InboxOpened();

private:
    TfamListWorkflows* FListWorkflows = nullptr;
    TfamListFollowups* FListFollowups = nullptr;
};
