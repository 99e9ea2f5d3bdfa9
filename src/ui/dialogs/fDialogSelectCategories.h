#pragma once

#include "fDialogSelectTree.h"

/// Walks the tree of contact categories and returns the TCategory entered.
class TfrmDialogSelectCategories : public TfrmDialogSelectTree
{
    Q_OBJECT

public:
    TfrmDialogSelectCategories(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle);

protected:
    [[nodiscard]] std::unique_ptr<TBoldObject> CreateSelectedObject() override;
    [[nodiscard]] QString DisplayText(const TBoldObject& AObject) const override;
};
