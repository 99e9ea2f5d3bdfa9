/*
 * Narrows a table's rows to those whose folded shown texts match the typed words, doing the work
 * in slices driven by a zero-interval single-shot timer. SetText, new rows and the timer all lead
 * to Work, which first calls FoldSlice to append each row's folded UTF-8 text to one block
 * (FTexts) and record its span per record, then calls CompareSlice to set one flag per record in
 * FShown, and finally Apply hands those flags to the table. FApplying marks the model reset that
 * Apply itself causes, so that it is not mistaken for new rows. Folding must be complete before
 * any filter is applied, because it walks rows of an unfiltered table.
 */
#include "uListFilter.h"

#include "eListItemView.h"
#include "net/uMemTable.h"

#include <algorithm>

// Only indexes present in both lists are read; hidden or empty texts are skipped, so texts "A",
// hidden "B", "C" give "A\nC" with no blank line between.
QString JoinShownTexts(const TListItemLayout& ALayout, const TListItemContent& AContent)
{
    QString joined;
    for (size_t i = 0; i < AContent.Texts.size() && i < ALayout.Texts.size(); ++i) {
        if (!ALayout.Texts[i].Visible || AContent.Texts[i].isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += QLatin1Char('\n');
        joined += AContent.Texts[i];
    }
    return joined;
}

TListFilter::TListFilter(TMemTable& ATable, TListShownTextProc AShownText, QObject* AParent)
    : QObject(AParent)
    , FTable(ATable)
    , FShownText(std::move(AShownText))
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, &TListFilter::Work);
    // SetRecordFilter resets the model too; without the FApplying check every Apply would throw
    // away the folded texts and start over.
    connect(&FTable, &QAbstractItemModel::modelReset, this, [this] {
        if (!FApplying)
            RowsReplaced();
    });
    connect(&FTable, &QAbstractItemModel::layoutChanged, this, &TListFilter::OrderChanged);
}

void TListFilter::SetText(const QString& AText)
{
    const TTextFilter wanted(AText);
    // When the words are unchanged the applied rows stay valid, so only the stored filter is
    // replaced and nothing is recomputed.
    if (wanted.Words() == FWanted.Words()) {
        FWanted = wanted;
        return;
    }
    FWanted = wanted;
    // Clearing FComparing makes CompareSlice pick its candidates afresh for the new words; Work
    // runs at once, so a short list is filtered within the key press.
    FComparing = false;
    Work();
}

void TListFilter::Refresh()
{
    // This acts only while words are typed and a slice is waiting; Work may still restart the
    // timer when more than one slice is left.
    if (!FWanted.IsEmpty() && FTimer.isActive()) {
        FTimer.stop();
        Work();
    }
}

bool TListFilter::Folded() const
{
    return FFolded >= FTable.TotalRecordCount();
}

void TListFilter::RowsReplaced()
{
    // New rows come unfiltered, and their texts are folded anew.
    FTexts.clear();
    FSpans.clear();
    FFolded = 0;
    FComparing = false;
    // Clearing FApplied keeps Work from taking the new rows as already filtered; with no words
    // typed there is nothing to filter, so listeners hear Changed at once.
    FApplied = TTextFilter();
    if (FWanted.IsEmpty())
        emit Changed();
    FTimer.start();
}

void TListFilter::OrderChanged()
{
    // Texts are folded row by row in visible order; a new order starts that over.
    if (FFolded < FTable.TotalRecordCount()) {
        // Once every row is folded, FSpans is indexed by record, not by row, so a new order needs
        // nothing; only a fold still in progress is restarted.
        FFolded = 0;
        FTexts.clear();
    }
}

void TListFilter::Work()
{
    FTimer.stop();
    if (FWanted.IsEmpty()) {
        FComparing = false;
        // A filter still on the table, or one recorded as applied, is taken off by applying the
        // empty filter.
        if (FTable.Filtered() || !FApplied.IsEmpty())
            Apply();
        // While nothing is typed the texts are folded ahead, so that the first word typed finds them ready.
        if (!FoldSlice())
            FTimer.start();
        return;
    }
    if (FWanted.Words() == FApplied.Words() && !FComparing)
        return;
    // Each call does one slice of folding or, once folding is done, one slice of comparing; the
    // timer resumes whatever is left.
    if (FoldSlice() && CompareSlice())
        Apply();
    else
        FTimer.start();
}

bool TListFilter::FoldSlice()
{
    const int total = FTable.TotalRecordCount();
    if (FFolded >= total)
        return true;
    // Until all texts are folded the table shows every record: only then is a filter applied.
    Q_ASSERT(!FTable.Filtered());
    FSpans.resize(static_cast<size_t>(total));
    // With 1200 records the slices end at 500, 1000 and 1200, and only the third call returns
    // true.
    const int end = std::min(total, FFolded + cFoldSlice);
    for (; FFolded < end; ++FFolded) {
        const QByteArray text = FoldForFilter(FShownText(FFolded)).toUtf8();
        // The span's start is the block's size before the append, so it points at this text.
        FSpans[static_cast<size_t>(FTable.RecordOf(FFolded))] = {FTexts.size(), text.size()};
        FTexts += text;
    }
    return FFolded == total;
}

bool TListFilter::CompareSlice()
{
    if (!FComparing) {
        FComparing = true;
        FCompared = 0;
        FCandidates.clear();
        FShown.assign(FSpans.size(), 0);
        // Records outside the current rows keep the 0 from assign and stay hidden without being
        // compared.
        if (FTable.Filtered() && FWanted.Narrows(FApplied)) {
            // A further word or letter keeps only rows that are shown now.
            for (int row = 0; row < FTable.RecordCount(); ++row)
                FCandidates.push_back(FTable.RecordOf(row));
        } else {
            FCandidates.resize(FSpans.size());
            for (size_t record = 0; record < FSpans.size(); ++record)
                FCandidates[record] = static_cast<int>(record);
        }
    }
    // Up to 100000 records are compared per slice, so most lists finish in the first one.
    const size_t end = std::min(FCandidates.size(), FCompared + cCompareSlice);
    for (; FCompared < end; ++FCompared) {
        const auto record = static_cast<size_t>(FCandidates[FCompared]);
        const auto [start, length] = FSpans[record];
        FShown[record] = FWanted.MatchesFoldedUtf8(QByteArrayView(FTexts.constData() + start, length)) ? 1 : 0;
    }
    return FCompared == FCandidates.size();
}

void TListFilter::Apply()
{
    FApplying = true;
    // An empty filter hands the table an empty vector; otherwise the flags are moved into the
    // table.
    FTable.SetRecordFilter(FWanted.IsEmpty() ? std::vector<uint8_t>() : std::move(FShown));
    FApplying = false;
    // The moved-from vector is cleared so that the next comparison starts from a known empty
    // state.
    FShown.clear();
    FCandidates.clear();
    FComparing = false;
    FApplied = FWanted;
    emit Changed();
}
