/*
 * Lets the user walk a server-side tree one level at a time. The selection object stands for the
 * level entered, and FParentList is a stack of the levels above it. Each entry keeps its label
 * text, its Bold id and the selection's writable properties, so that GotoParent can restore the
 * object. Every move clears FRowChosen and the list, then sends the definition's command with the
 * entered id. A row click calls Descend, CurrentRowChosen sets FRowChosen, and DoneDialog copies
 * that row in. Subclasses supply the command, the texts, the list and DisplayText, and call
 * SetList before Start.
 */
#include "fDialogSelectTree.h"

#include "app/uRequestTracker.h"
#include "app/uStoreEvents.h"
#include "core/uSupport.h"
#include "ui/lists/eListBase.h"
#include "ui/lists/uBoldObjects.h"
#include "widgets/uStateView.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMetaProperty>
#include <QToolButton>

namespace {
QVariantMap PropertiesOf(const QObject& AObject)
{
    QVariantMap properties;
    const QMetaObject* meta = AObject.metaObject();
    // The object's own properties, from TBoldObject's Bold_ID on; QObject's objectName is no part of it.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Only writable properties are kept, because SetProperties writes each one back and a
        // read-only property could not be set.
        if (property.isWritable())
            properties.insert(QString::fromLatin1(property.name()), property.read(&AObject));
    }
    return properties;
}

void SetProperties(QObject& AObject, const QVariantMap& AProperties)
{
    for (auto it = AProperties.cbegin(); it != AProperties.cend(); ++it)
        AObject.setProperty(it.key().toLatin1().constData(), it.value());
}
} // namespace

TfrmDialogSelectTree::TfrmDialogSelectTree(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle,
                                           TSelectTreeDef ADef)
    : TfrmDialogSelectBase(AServices, AOwner, ATitle)
    , FDef(std::move(ADef))
{
    resize(600, 600);
    FActParent = new QAction(QStringLiteral("Nach oben"), this);
    FActParent->setObjectName(FDef.ParentActionName);
    FActParent->setToolTip(QStringLiteral("Eine Ebene nach oben"));
    connect(FActParent, &QAction::triggered, this, &TfrmDialogSelectTree::GotoParent);
    FBtnSelectParent = new QToolButton(Toolbar());
    FBtnSelectParent->setObjectName(QStringLiteral("btnSelectParent"));
    FBtnSelectParent->setDefaultAction(FActParent);
    FBtnSelectParent->setArrowType(Qt::UpArrow);
    FBtnSelectParent->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FBtnSelectParent->setAutoRaise(true);
    FBtnSelectParent->setFixedSize(100, 40);
    FBtnSelectParent->setProperty("styleLookup", QStringLiteral("backtoolbutton"));
    auto* toolbar = qobject_cast<QBoxLayout*>(Toolbar()->layout());
    // Index 1 puts the up button second in the toolbar's box layout.
    toolbar->insertWidget(1, FBtnSelectParent);

    FToolBarSelection = new QWidget(ContentArea());
    FToolBarSelection->setObjectName(QStringLiteral("ToolBarSelection"));
    FToolBarSelection->setFixedHeight(40);
    FToolBarSelection->setProperty("styleLookup", QStringLiteral("toolbar"));
    auto* selectionBox = new QHBoxLayout(FToolBarSelection);
    selectionBox->setContentsMargins(10, 0, 10, 0);
    FLabelSelection = new QLabel(FToolBarSelection);
    FLabelSelection->setObjectName(QStringLiteral("LabelSelection"));
    FLabelSelection->setTextFormat(Qt::PlainText);
    selectionBox->addWidget(FLabelSelection, 1);
    ContentArea()->layout()->addWidget(FToolBarSelection);
}

void TfrmDialogSelectTree::SetList(TfamListBase* AList)
{
    FList = AList;
    ContentArea()->layout()->addWidget(FList);
    // The item-click handler enters the list's current row at once.
    FList->SetItemClickHandler([this] { Descend(); });
    connect(FList, &TfamListBase::CurrentRowChosen, this, [this] {
        FRowChosen = true;
        UpdateActions();
    });
    // Retry sends the request for the level entered again; Cancel aborts the pending request under
    // "list", the same key DispatchRequest uses.
    connect(FList->StateView(), &TStateView::RetryRequested, this, &TfrmDialogSelectTree::RequestLevel);
    connect(FList->StateView(), &TStateView::CancelRequested, this,
            [this] { Requests().Cancel(QStringLiteral("list")); });
    UpdateActions();
}

void TfrmDialogSelectTree::Start()
{
    GotoRoot();
}

void TfrmDialogSelectTree::GotoRoot()
{
    InitSelectedObject();
    // The root is Bold id 0, not the base's -1; because 0 is not above 0, UpdateActions disables
    // "Nach oben" there.
    SelectedObject()->SetBold_ID(0);
    FParentList.clear();
    ShowSelection(FDef.RootText);
    RequestLevel();
}

void TfrmDialogSelectTree::Descend()
{
    // With no current record there is nothing to enter, and the stack stays unchanged.
    if (FList->MemTable()->RecNo() < 0)
        return;
    TBoldObject& selected = *SelectedObject();
    // The entry records the level being left. At the root its text is empty, since the root's
    // label shows RootText and not DisplayText. For example, root then level A then level B pushes
    // ("", 0, …) and then (DisplayText of A, A's id, …).
    FParentList.append(
        {FParentList.isEmpty() ? QString() : DisplayText(selected), selected.Bold_ID(), PropertiesOf(selected)});
    // The same selection object now takes the row's values and becomes the level entered.
    TfamListBase::GetSelectedObject(*FList->MemTable(), &selected);
    ShowSelection(DisplayText(selected));
    RequestLevel();
}

void TfrmDialogSelectTree::DoneDialog()
{
    // Only a row the user chose in the level shown replaces the selection; otherwise "Fertig"
    // returns the level entered as it stands.
    if (FRowChosen && FList->MemTable()->RecNo() >= 0)
        TfamListBase::GetSelectedObject(*FList->MemTable(), SelectedObject());
    TfrmDialogSelectBase::DoneDialog();
}

void TfrmDialogSelectTree::GotoParent()
{
    // With one level entered, its parent is the root, so GotoRoot rebuilds the root rather than
    // restoring entry 0 and its empty text.
    if (FParentList.size() <= 1) {
        GotoRoot();
        return;
    }
    const TParentEntry entry = FParentList.takeLast();
    // The saved properties are written back first; the Bold id is then set from the entry's own
    // field.
    SetProperties(*SelectedObject(), entry.Properties);
    SelectedObject()->SetBold_ID(entry.BoldId);
    ShowSelection(entry.Text);
    RequestLevel();
}

void TfrmDialogSelectTree::ShowSelection(const QString& AText)
{
    FLabelSelection->setText(FDef.LabelFormat.arg(AText));
}

void TfrmDialogSelectTree::RequestLevel()
{
    // The rows of the level left must not be entered any more; the new level's answer fills the list.
    FRowChosen = false;
    // Rendering empty data clears the old level's rows before the loading state, so none of them
    // can be chosen while the answer is pending.
    FList->Render(QByteArray(), QString());
    FList->ShowLoading();
    UpdateActions();
    // Only the answer for the level entered now is rendered; one for a level left is dropped.
    DispatchRequest(
        FDef.Command, QString::number(SelectedObject()->Bold_ID()),
        [this](const TStoreChangedEvent& AAnswer) { FList->Render(AAnswer.Data(), AAnswer.Guid()); },
        [this](const TStoreErrorEvent& AError) {
            // A cancelled request shows a fixed message; any other error shows the error's data
            // and detail.
            FList->ShowFailure(AError.Cancelled() ? QStringLiteral("Das Laden wurde abgebrochen.") : AError.Data(),
                               AError.Detail());
        });
}

void TfrmDialogSelectTree::UpdateActions()
{
    // "Fertig" needs either a level entered or a row chosen; at the root with no row chosen there
    // is nothing to return.
    ActionDone()->setEnabled(!FParentList.isEmpty() || FRowChosen);
    // The null check covers calls before any selection exists. The id test is false both at the
    // root (0) and before Start (-1).
    FActParent->setEnabled(SelectedObject() && SelectedObject()->Bold_ID() > 0);
}
