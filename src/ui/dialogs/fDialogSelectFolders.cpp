/*
 * Sets up the tree selection for file references with the folders command, the label and root
 * texts, and the name of the parent action. The constructor swaps in a TFolder selection object
 * and a folder list, and the label shows each folder as its reference and name.
 */
#include "fDialogSelectFolders.h"

#include "core/uAppComServerCmdConsts.h"
#include "ui/lists/eListFolders.h"
#include "ui/lists/uBoldObjects.h"

namespace {
TSelectTreeDef FolderTreeDef()
{
    return {cCmdFolders, QStringLiteral("Gewähltes AZ: %1"), QStringLiteral("Aktenzeichen-Wurzel"),
            QStringLiteral("actParentFolder")};
}
} // namespace

TfrmDialogSelectFolders::TfrmDialogSelectFolders(const TWindowServices& AServices, QWidget* AOwner,
                                                 const QString& ATitle)
    : TfrmDialogSelectTree(AServices, AOwner, ATitle, FolderTreeDef())
{
    setObjectName(QStringLiteral("frmDialogSelectFolders"));
    // Called again because the base constructor's call could only create a plain TBoldObject; this
    // one makes the TFolder that DisplayText casts to.
    InitSelectedObject();
    auto* list = new TfamListFolders(Services(), ContentArea());
    list->setObjectName(QStringLiteral("FListFolders"));
    SetList(list);
}

std::unique_ptr<TBoldObject> TfrmDialogSelectFolders::CreateSelectedObject()
{
    return std::make_unique<TFolder>();
}

QString TfrmDialogSelectFolders::DisplayText(const TBoldObject& AObject) const
{
    const auto& folder = static_cast<const TFolder&>(AObject);
    // Reference "1.2" and name "Akten", for example, give "1.2 - Akten", which the label format
    // turns into "Gewähltes AZ: 1.2 - Akten".
    return QStringLiteral("%1 - %2").arg(folder.Reference(), folder.Name());
}
