#pragma once

#include "uListFilter.h"

#include <QObject>

class QLabel;
class QLineEdit;
class TListFilterNotice;
class TListItemView;
class TMemTable;

/// The find-as-you-type field of a list frame's tool bar with its counter ("12 von 480"). Ctrl+F, or a
/// printable key typed while the list has the focus, puts the cursor into it; Escape empties it. The rows
/// are narrowed as the words are typed, the words are marked in the items, and a text without a hit says so
/// inside the list.
class TListFilterField : public QObject
{
    Q_OBJECT

public:
    /// AFrame holds the list and the tool bar; the owner places Edit() and Counter() in the tool bar.
    TListFilterField(TMemTable& ATable, TListItemView& AView, TListShownTextProc AShownText, QWidget* AFrame);

    [[nodiscard]] QLineEdit* Edit() const { return FEdit; }
    [[nodiscard]] QLabel* Counter() const { return FCounter; }
    [[nodiscard]] TListFilter& Filter() const { return *FFilter; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void FocusEdit(const QString& ATyped);
    void ShowState();

    TMemTable& FTable;
    TListItemView& FView;
    TListFilter* FFilter;
    QLineEdit* FEdit;
    QLabel* FCounter;
    TListFilterNotice* FNotice;
};
