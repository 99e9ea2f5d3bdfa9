/*
 * Tracks one pending request per slot in a hash of slot to GUID, which the tracker shares with
 * every callback it builds. AskCached stores the GUID and wraps the handlers, so an outcome passes
 * only while the slot still holds that GUID, and the entry is erased before the handler runs.
 * Forget, ForgetAll and a newer request under the same slot make later outcomes drop. Cancel and
 * Awaits read the same entries.
 */
#include "uRequestTracker.h"

#include "core/uSupport.h"
#include "uStoreEvents.h"

TRequestTracker::TRequestTracker(TdmMain& ADispatcher, QObject* AOwner)
    : FDispatcher(ADispatcher)
    , FOwner(AOwner)
    , FAwaited(std::make_shared<QHash<QString, QString>>())
{}

QString TRequestTracker::Ask(const QString& ASlot, std::unique_ptr<TFluxAction> AAction, TAnswerProc AOnAnswer,
                             TRequestErrorProc AOnError)
{
    return AskCached(ASlot, std::move(AAction), std::move(AOnAnswer), {}, std::move(AOnError));
}

QString TRequestTracker::AskCached(const QString& ASlot, std::unique_ptr<TFluxAction> AAction, TAnswerProc AOnAnswer,
                                   TCachedAnswerProc AOnCached, TRequestErrorProc AOnError)
{
    // A GUID the caller set is kept; an empty one gets a new GUID so the slot entry can be
    // matched.
    if (AAction->Guid().isEmpty())
        AAction->SetGuid(NewGuidString());
    const QString guid = AAction->Guid();
    // Overwrites an older GUID of the slot. Example: asking "list" as A, then as B; A's outcome
    // finds B in the slot and is dropped, while B's outcome erases the entry and runs.
    FAwaited->insert(ASlot, guid);
    // Taken from the slot before the handler runs: the handler may ask again under the same slot.
    const auto take = [awaited = FAwaited, ASlot, guid] {
        const auto current = awaited->constFind(ASlot);
        if (current == awaited->cend() || *current != guid) {
            LogFmt("TRequestTracker: outcome of %s for %s dropped, superseded", qUtf8Printable(guid),
                   qUtf8Printable(ASlot));
            return false;
        }
        awaited->erase(current);
        return true;
    };
    TAnswerProc onAnswer = [take, onAnswer = std::move(AOnAnswer)](const TStoreChangedEvent& AAnswer) {
        if (take() && onAnswer)
            onAnswer(AAnswer);
    };
    TRequestErrorProc onError = [take, onError = std::move(AOnError),
                                 dispatcher = &FDispatcher](const TStoreErrorEvent& AError) {
        if (!take())
            return;
        if (onError)
            onError(AError);
        else if (!AError.Cancelled() && !AError.ServerUnreachable())
            dispatcher->ReportError(AError.Data());
    };
    if (!AOnCached) {
        FDispatcher.Request(std::move(AAction), FOwner, std::move(onAnswer), std::move(onError));
        return guid;
    }
    // The copy leaves the slot awaiting the outcome.
    TCachedAnswerProc onCached = [awaited = FAwaited, ASlot, guid,
                                  onCached = std::move(AOnCached)](const TStoreChangedEvent& ACopy) {
        // Only reads the entry and never erases it, so the final answer or error still passes take
        // afterwards.
        if (awaited->value(ASlot) == guid)
            onCached(ACopy);
    };
    FDispatcher.Request(std::move(AAction), FOwner, std::move(onAnswer), std::move(onError), std::move(onCached));
    return guid;
}

QString TRequestTracker::Ask(const QString& ASlot, int32_t ACmd, const QString& AExpr, TAnswerProc AOnAnswer,
                             TRequestErrorProc AOnError)
{
    return Ask(ASlot, std::make_unique<TFluxAction>(NewGuidString(), ACmd, AExpr), std::move(AOnAnswer),
               std::move(AOnError));
}

void TRequestTracker::Forget(const QString& ASlot)
{
    // Only removes the entry; the request itself goes on, and its outcome then fails take.
    FAwaited->remove(ASlot);
}

void TRequestTracker::ForgetAll()
{
    FAwaited->clear();
}

void TRequestTracker::Cancel(const QString& ASlot)
{
    // A slot with nothing pending is ignored. Otherwise the entry stays until the cancelled
    // request's error outcome takes it.
    const auto current = FAwaited->constFind(ASlot);
    if (current != FAwaited->cend())
        FDispatcher.CancelRequest(*current);
}

bool TRequestTracker::Awaits(const QString& ASlot) const
{
    return FAwaited->contains(ASlot);
}
