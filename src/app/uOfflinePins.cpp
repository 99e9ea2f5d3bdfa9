/*
 * Keeps an object for offline use: Keep records the pin in the answer cache, sends requests
 * through the dispatcher and marks each answer's stored copy as belonging to the pin key. A shared
 * TPinRun, captured by every callback, counts the requests still open and keeps the first failure.
 * A briefcase's tab answers lead to document requests, three per document. When the count reaches
 * zero the run reports once to ADone, if the asking context still exists.
 */
#include "uOfflinePins.h"

#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "dMain.h"
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"
#include "uAnswerCache.h"

#include <QPointer>

#include <memory>

namespace {

/// One pinning under way: counts the requests still out and remembers the first failure.
struct TPinRun
{
    TdmMain* Dispatcher = nullptr;
    QString Scope;
    QString PinKey;
    QPointer<QObject> Context;
    TOfflinePinDoneProc Done;
    // Requests that have not ended yet, plus Keep's own hold until all first requests are out.
    int Open = 0;
    QString Failure;

    // Each ended request and Keep's own call lower Open once, and only the call that reaches zero
    // reports. Example: a document gives 1 from Keep plus 3 fetches, so whichever of the four
    // Finish calls comes last reports.
    void Finish()
    {
        if (--Open > 0)
            return;
        LogFmt("TOfflinePins: %s ended%s", qUtf8Printable(PinKey), Failure.isEmpty() ? "" : " with a failure");
        if (Context && Done)
            Done(Failure.isEmpty(), Failure);
    }
};

// An empty stream or a dataset without a Bold_ID column yields an empty list, so no further
// requests follow from it.
QList<int32_t> BoldIds(const QByteArray& AStream)
{
    QList<int32_t> ids;
    if (AStream.isEmpty())
        return ids;
    TMemTable table;
    LoadDatasetStream(AStream, table);
    const int column = table.FindColumn(QStringLiteral("Bold_ID"));
    if (column < 0)
        return ids;
    for (int row = 0; row < table.RecordCount(); ++row)
        ids.append(table.AsInteger(row, column));
    return ids;
}

// Open rises before sending. A follow-up Fetch made inside AThen raises it before the outer answer
// calls Finish, so the run cannot end between a tab list and its documents.
void Fetch(const std::shared_ptr<TPinRun>& ARun, int32_t ACmd, const QString& AExpr, const QString& AExpr2,
           std::function<void(const QByteArray&)> AThen = {})
{
    ++ARun->Open;
    auto action = std::make_unique<TFluxAction>(NewGuidString(), ACmd, AExpr);
    action->SetExpr2(AExpr2);
    TdmMain& dispatcher = *ARun->Dispatcher;
    // The dispatcher asks for itself: the copies come whether or not the window is still open.
    dispatcher.Request(
        std::move(action), &dispatcher,
        [ARun, ACmd, AExpr, AExpr2, then = std::move(AThen)](const TStoreChangedEvent& AAnswer) {
            IAnswerCache* cache = ARun->Dispatcher->AnswerCache();
            // A valid StoredAt marks an answer taken from a stored copy. The run then ends
            // incomplete with that date, yet the copy is still pinned.
            if (AAnswer.StoredAt().isValid() && ARun->Failure.isEmpty())
                ARun->Failure = QStringLiteral("Der Server ist nicht erreichbar; es gilt der Stand vom %1.")
                                    .arg(AAnswer.StoredAt().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
            try {
                if (cache)
                    cache->PinCopy(TAnswerKey{ARun->Scope, ACmd, AExpr, AExpr2}, ARun->PinKey);
                if (then)
                    then(AAnswer.Data());
            } catch (const Exception& e) {
                // Exceptions from pinning or from AThen are caught here, so Finish still runs and
                // the count stays right.
                if (ARun->Failure.isEmpty())
                    ARun->Failure = e.Message();
            }
            ARun->Finish();
        },
        [ARun](const TStoreErrorEvent& AError) {
            if (ARun->Failure.isEmpty())
                ARun->Failure = AError.Data();
            ARun->Finish();
        },
        [](const TStoreChangedEvent&) {});
}

void FetchDocument(const std::shared_ptr<TPinRun>& ARun, int32_t ABoldId)
{
    const QString id = QString::number(ABoldId);
    Fetch(ARun, cCmdDocumentMeta, id, {});
    Fetch(ARun, cCmdDocumentPreview, id, {});
    Fetch(ARun, cCmdDocumentFileOpen, id, {});
}

} // namespace

void TOfflinePins::Keep(int32_t AKind, int32_t ABoldId, const QString& ATitle, QObject* AContext,
                        TOfflinePinDoneProc ADone)
{
    IAnswerCache* cache = FDispatcher.AnswerCache();
    // Without an available cache, ADone hears at once and nothing is pinned or fetched.
    if (!cache || !cache->Available()) {
        if (ADone)
            ADone(false, QStringLiteral("Offline-Daten können erst nach der Anmeldung gespeichert werden."));
        return;
    }
    const QString scope = FDispatcher.OfflineScope();
    // The pin is recorded before any fetch, so IsKept is already true while the copies arrive.
    cache->Pin(scope, TOfflinePin{AKind, ABoldId, ATitle, {}});
    auto run = std::make_shared<TPinRun>();
    run->Dispatcher = &FDispatcher;
    run->Scope = scope;
    run->PinKey = IAnswerCache::PinKey(scope, AKind, ABoldId);
    run->Context = AContext;
    run->Done = std::move(ADone);
    // Held until every request is out, so that an early answer cannot end the run.
    ++run->Open;
    const QString id = QString::number(ABoldId);
    if (AKind == cOfflineKindBriefcase) {
        Fetch(run, cCmdBriefcaseMeta, id, {});
        Fetch(run, cCmdBriefcaseTabs, id, {}, [run, id](const QByteArray& ATabs) {
            QList<int32_t> tabs = BoldIds(ATabs);
            // A briefcase without tabs has its documents under tab 0.
            if (tabs.isEmpty())
                tabs.append(0);
            for (const int32_t tab : std::as_const(tabs))
                Fetch(run, cCmdBriefcaseTabDocuments, id, QString::number(tab), [run](const QByteArray& ADocuments) {
                    for (const int32_t document : BoldIds(ADocuments))
                        FetchDocument(run, document);
                });
        });
    } else {
        FetchDocument(run, ABoldId);
    }
    // Drops Keep's hold; if every answer has already come, this call is the one that reports.
    run->Finish();
}

void TOfflinePins::Release(int32_t AKind, int32_t ABoldId)
{
    if (IAnswerCache* cache = FDispatcher.AnswerCache())
        cache->Unpin(FDispatcher.OfflineScope(), AKind, ABoldId);
}

bool TOfflinePins::IsKept(int32_t AKind, int32_t ABoldId) const
{
    IAnswerCache* cache = FDispatcher.AnswerCache();
    return cache && cache->IsPinned(FDispatcher.OfflineScope(), AKind, ABoldId);
}
