#pragma once

#include "dMain.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>

class QObject;

/// The requests of one window, each under a slot (a list, a tab, a button). A newer request of a slot
/// supersedes the older one: the older one's outcome is dropped, so a window renders only what the user
/// asked for last. Outcomes reach the window only while it exists, and never one meant for another window.
class TRequestTracker
{
public:
    TRequestTracker(TdmMain& ADispatcher, QObject* AOwner);
    TRequestTracker(const TRequestTracker&) = delete;
    TRequestTracker& operator=(const TRequestTracker&) = delete;

    /// Asks for the action under the slot. Without an error handler a failure is reported once through
    /// the dispatcher's ReportError, except a cancelled request and an unreachable server, which the
    /// dispatcher's notice shows once for all requests. Returns the request's GUID.
    QString Ask(const QString& ASlot, std::unique_ptr<TFluxAction> AAction, TAnswerProc AOnAnswer,
                TRequestErrorProc AOnError = {});
    QString Ask(const QString& ASlot, int32_t ACmd, const QString& AExpr, TAnswerProc AOnAnswer,
                TRequestErrorProc AOnError = {});

    /// Asks for the action under the slot for a window that takes offline copies: a stored copy goes to
    /// AOnCached first (see TdmMain::Request), while the slot's request is still the last one.
    QString AskCached(const QString& ASlot, std::unique_ptr<TFluxAction> AAction, TAnswerProc AOnAnswer,
                      TCachedAnswerProc AOnCached, TRequestErrorProc AOnError = {});

    /// The outcome of the slot's request under way is dropped when it comes.
    void Forget(const QString& ASlot);
    void ForgetAll();
    /// Cancels the slot's request under way; its error handler hears of it (Cancelled) as of any failure.
    void Cancel(const QString& ASlot);
    /// True while the slot's last request has not ended.
    [[nodiscard]] bool Awaits(const QString& ASlot) const;

    [[nodiscard]] TdmMain& Dispatcher() const { return FDispatcher; }

private:
    TdmMain& FDispatcher;
    QObject* FOwner;
    /// Slot to the GUID of its last request; shared with the callbacks, which may outlive a forgotten slot.
    std::shared_ptr<QHash<QString, QString>> FAwaited;
};
