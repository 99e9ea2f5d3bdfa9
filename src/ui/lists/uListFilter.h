#pragma once

#include "core/uTextFilter.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class TMemTable;
struct TListItemContent;
struct TListItemLayout;

/// The texts the item of a row shows, in visible order, joined by line breaks.
using TListShownTextProc = std::function<QString(int ARow)>;

/// The texts of an item that are drawn, joined by line breaks, so that no typed word spans two of them.
[[nodiscard]] QString JoinShownTexts(const TListItemLayout& ALayout, const TListItemContent& AContent);

/// Narrows the rows of a list frame's table to those whose shown texts contain every typed word; it never
/// asks the server for anything. The texts of all rows are folded once per answer, ahead between events
/// while nothing is typed; a key press then only compares, and a word typed further looks only at the rows
/// still shown. A long list is worked through a slice at a time between events, so typing never waits for
/// it; a short one is done within the key press.
class TListFilter : public QObject
{
    Q_OBJECT

public:
    /// Rows whose texts are folded in one slice, and records compared in one slice.
    static constexpr int cFoldSlice = 500;
    static constexpr int cCompareSlice = 100000;

    TListFilter(TMemTable& ATable, TListShownTextProc AShownText, QObject* AParent);

    /// Filters by the words of the text; an empty text shows every row again.
    void SetText(const QString& AText);
    /// Does now what the rows of a new answer need, instead of between the next events.
    void Refresh();
    /// The filter whose rows the table shows.
    [[nodiscard]] const TTextFilter& Applied() const { return FApplied; }
    /// Rows for the typed text are still being worked out.
    [[nodiscard]] bool Pending() const { return !FWanted.IsEmpty() && FTimer.isActive(); }
    /// The texts of all rows are folded.
    [[nodiscard]] bool Folded() const;
    /// The filter itself is resetting the table: the records and their texts stay the same.
    [[nodiscard]] bool Applying() const { return FApplying; }

signals:
    /// The table shows the rows of Applied().
    void Changed();

private:
    void RowsReplaced();
    void OrderChanged();
    /// Does one slice of what is left and plans the next one.
    void Work();
    /// Folds a slice of the texts, if any are left; true when all are folded.
    [[nodiscard]] bool FoldSlice();
    /// Compares a slice of the records; true when all are compared.
    [[nodiscard]] bool CompareSlice();
    void Apply();

    TMemTable& FTable;
    TListShownTextProc FShownText;
    TTextFilter FWanted;
    TTextFilter FApplied;
    /// The folded texts in UTF-8, one after another in one block that a comparison reads straight through,
    /// and where each record's text lies in it; complete when FFolded reaches the number of records.
    QByteArray FTexts;
    std::vector<std::pair<qsizetype, qsizetype>> FSpans;
    int FFolded = 0;
    /// The comparison under way: the records still in question, how many are done, which match.
    bool FComparing = false;
    std::vector<int> FCandidates;
    size_t FCompared = 0;
    std::vector<uint8_t> FShown;
    bool FApplying = false;
    QTimer FTimer;
};
