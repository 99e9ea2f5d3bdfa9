/*
 * Sets up the tree selection for contact categories with the categories command, the label and
 * root texts, and the name of the parent action. The constructor then swaps in a TCategory
 * selection object and a category list, and the label shows the category's name.
 */
#include "fDialogSelectCategories.h"

#include "core/uAppComServerCmdConsts.h"
#include "ui/lists/eListCategories.h"
#include "ui/lists/uBoldObjects.h"

namespace {
TSelectTreeDef CategoryTreeDef()
{
    return {cCmdCategories, QStringLiteral("Gewählte Kategorie: %1"), QStringLiteral("Kategorien-Wurzel"),
            QStringLiteral("actParentCategory")};
}
} // namespace

TfrmDialogSelectCategories::TfrmDialogSelectCategories(const TWindowServices& AServices, QWidget* AOwner,
                                                       const QString& ATitle)
    : TfrmDialogSelectTree(AServices, AOwner, ATitle, CategoryTreeDef())
{
    setObjectName(QStringLiteral("frmDialogSelectCategories"));
    // Called again because the base constructor's own call could only create a plain TBoldObject;
    // this one makes the TCategory that DisplayText casts to.
    InitSelectedObject();
    auto* list = new TfamListCategories(Services(), ContentArea());
    list->setObjectName(QStringLiteral("FListCategories"));
    SetList(list);
}

std::unique_ptr<TBoldObject> TfrmDialogSelectCategories::CreateSelectedObject()
{
    return std::make_unique<TCategory>();
}

QString TfrmDialogSelectCategories::DisplayText(const TBoldObject& AObject) const
{
    // The static cast relies on the selection being a TCategory, which holds once the
    // constructor's InitSelectedObject has run.
    return static_cast<const TCategory&>(AObject).Name();
}
