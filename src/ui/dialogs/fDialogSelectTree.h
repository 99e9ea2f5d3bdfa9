#pragma once

#include "fDialogSelectBase.h"

#include <QList>
#include <QVariantMap>

class QAction;
class QLabel;
class QToolButton;
class TfamListBase;

/// What differs between the tree selections: the command that lists a level's children, the texts and
/// the names of the parts.
struct TSelectTreeDef
{
    int32_t Command = 0;
    QString LabelFormat;
    QString RootText;
    QString ParentActionName;
};

/// Walks a tree level by level from the root: a double click on a row (or Enter) enters it, "Nach oben" goes
/// back one level, "Fertig" returns the row the user clicked in the level shown, or else the level entered. A level's
/// answer is shown only while that level is the one entered, so a late answer for a level left cannot fill the list.
class TfrmDialogSelectTree : public TfrmDialogSelectBase
{
    Q_OBJECT

public:
    TfrmDialogSelectTree(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle, TSelectTreeDef ADef);

    [[nodiscard]] TfamListBase* List() const { return FList; }
    [[nodiscard]] QAction* ActionParent() const { return FActParent; }
    [[nodiscard]] QLabel* LabelSelection() const { return FLabelSelection; }
    /// The number of levels entered.
    [[nodiscard]] qsizetype Depth() const { return FParentList.size(); }

    /// Starts at the root.
    void Start() override;
    /// Goes back to the root and lists it.
    void GotoRoot();
    /// Enters the list's current row.
    void Descend();
    /// Goes back one level; from the first level to the root.
    void GotoParent();
    void DoneDialog() override;

protected:
    /// Makes the list of children inside the parent; called once by the constructor of the subclass.
    void SetList(TfamListBase* AList);
    /// The text of the selection in the label and on the stack.
    [[nodiscard]] virtual QString DisplayText(const TBoldObject& AObject) const = 0;

private:
    struct TParentEntry
    {
        QString Text;
        int32_t BoldId;
        QVariantMap Properties;
    };

    void ShowSelection(const QString& AText);
    void RequestLevel();
    void UpdateActions();

    TSelectTreeDef FDef;
    TfamListBase* FList = nullptr;
    QAction* FActParent = nullptr;
    QToolButton* FBtnSelectParent = nullptr;
    QWidget* FToolBarSelection = nullptr;
    QLabel* FLabelSelection = nullptr;
    QList<TParentEntry> FParentList;
    /// The user clicked a row of the level shown; "Fertig" takes that row.
    bool FRowChosen = false;
};
