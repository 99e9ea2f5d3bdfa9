#pragma once

#include "fDialogSelectTree.h"

/// Walks the filing plan's file references ("Aktenzeichen") and returns the TFolder entered.
class TfrmDialogSelectFolders : public TfrmDialogSelectTree
{
    Q_OBJECT

public:
    TfrmDialogSelectFolders(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle);

protected:
    [[nodiscard]] std::unique_ptr<TBoldObject> CreateSelectedObject() override;
    [[nodiscard]] QString DisplayText(const TBoldObject& AObject) const override;
};
