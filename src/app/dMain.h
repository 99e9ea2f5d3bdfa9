#pragma once

#include "core/uEventBus.h"
#include "core/uSettings.h"
#include "net/uAppInterfaces.h"
#include "uFluxActions.h"
#include "uStoreEvents.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IAnswerCache;
class TCipherData;
class TdmDatabase;

enum class TAppState
{
    asStarted,
    asLoggedIn,
    asLocked,
};

/// Life-cycle events of the application as the platform reports them.
enum class TApplicationEvent
{
    aeFinishedLaunching,
    aeBecameActive,
    aeWillBecomeInactive,
    aeEnteredBackground,
    aeWillBecomeForeground,
    aeWillTerminate,
    aeLowMemory,
    aeTimeChange,
    aeOpenURL,
};

/// The dispatcher: turns actions into local work (1000-1003) or background server requests, and posts
/// every answer and every failure as a store event on the bus. Lives on the main thread.
class TdmMain : public QObject
{
    Q_OBJECT

public:
    /// ADatabase holds the settings that a login loads and that new settings are stored in; without it (as in
    /// tests of the requests alone) settings live in memory only and a login is a programming error.
    explicit TdmMain(TdmDatabase* ADatabase = nullptr, QObject* AOwner = nullptr);
    ~TdmMain() override;

    /// Carries out a local action (1000-1003) at once; its program-wide events reach main-thread subscribers
    /// before this returns, and a failure raises. Server commands go through Request, which names the asker.
    void FluxDispatch(std::unique_ptr<TFluxAction> AAction);

    /// Dispatches the action for AAsker and returns the request's GUID (the action's own, or a new one).
    /// Exactly one of the two callbacks runs later on the GUI thread, matched by that GUID: with the answer
    /// or with the error, and neither once the asker is gone. A server command runs as a job on the private
    /// pool; a local action runs at once, and its outcome (an empty answer, or the error it raised) follows
    /// in the same way. Without an error callback a failure is only logged.
    QString Request(std::unique_ptr<TFluxAction> AAction, QObject* AAsker, TAnswerProc AOnAnswer,
                    TRequestErrorProc AOnError);
    /// The same for an asker that takes offline copies. A stored copy of the request's answer goes to AOnCached
    /// first; the outcome follows as above, and the fresh answer is stored. When the server cannot be reached
    /// and there is a copy, the outcome is that copy through AOnAnswer, with StoredAt() set; an error answer of
    /// the server always stays an error.
    QString Request(std::unique_ptr<TFluxAction> AAction, QObject* AAsker, TAnswerProc AOnAnswer,
                    TRequestErrorProc AOnError, TCachedAnswerProc AOnCached);

    /// The store of the offline copies; none by default (then nothing is kept).
    void SetAnswerCache(IAnswerCache* ACache) { FAnswerCache = ACache; }
    [[nodiscard]] IAnswerCache* AnswerCache() const { return FAnswerCache; }
    /// The server and user whose copies the requests use now.
    [[nodiscard]] QString OfflineScope() const;

    template <typename TEv, typename TSub>
    void FluxSubscribe(TSub* ASubscriber, void (TSub::*AMethod)(std::unique_ptr<TEv>))
    {
        FBus.Subscribe(ASubscriber, AMethod);
    }
    void FluxUnSubscribe(const QObject* ASubscriber);
    /// Hands an error that no window shows itself to the program's error display (ErrorReported); logged too.
    void ReportError(const QString& AMessage);

    /// Notes a life-cycle event in the log; changes no state and reports the event as not handled.
    bool HandleAppEvent(TApplicationEvent AAppEvent);

    /// Releases the transport service: requests under way on it fail, and its session is ended on the pool.
    /// Returns at once, whatever the server does; announces the disconnect (1003).
    void Disconnect();
    [[nodiscard]] double GetPasswordStrength(const QString& APassword) const;

    [[nodiscard]] TAppState AppState() const { return FAppState; }
    void SetAppState(TAppState AValue);
    [[nodiscard]] const TSettings& Settings() const { return FSettings; }
    [[nodiscard]] const TConnectionSettings& ConnectionSettings() const { return FConnectionSettings; }
    /// The user's answer to sending the password to this server over plain HTTP: none yet, yes or no. Kept per
    /// address and port in the encrypted data database; none while it is closed.
    [[nodiscard]] std::optional<bool> ClearTextAnswer(const QString& AServer, int32_t APort) const;
    /// Stores the answer; for the server in use, the next login follows it.
    void SetClearTextAnswer(const QString& AServer, int32_t APort, bool AAllowed);
    [[nodiscard]] ITransportServicePtr TransportService() const;
    /// The server's client version as far as known: -1 without a transport service or before its first
    /// login. Never touches the network.
    [[nodiscard]] int32_t CachedClientVersion() const;
    [[nodiscard]] TCipherData& Cipher() const { return *FCipher; }
    /// A notice of work that goes on by itself (printing), for the main window's status bar; empty clears it.
    void ShowStatusNotice(const QString& AText) { emit StatusNotice(AText); }
    /// The folder the user saved a file into last in this run; the next save dialog starts there.
    [[nodiscard]] const QString& LastSaveFolder() const { return FLastSaveFolder; }
    void SetLastSaveFolder(const QString& AFolder) { FLastSaveFolder = AFolder; }

    /// Replaces the transport service; the next request uses the new one. Used by the login flow and tests.
    void SetTransportService(ITransportServicePtr AService);
    /// Waits until no request job runs any more; false on time-out.
    bool WaitForJobs(int ATimeoutMs);

    /// Server requests queued and not yet ended. A request ends when its answer or error event has been
    /// posted (or, for an empty file answer, when it is known that nothing comes).
    [[nodiscard]] int RequestsUnderWay() const { return FRequestsUnderWay; }
    /// Ends the server request soon, whatever the server does: its asker receives an error marked Cancelled
    /// (once, as always). A request that has ended or a local action is left alone.
    void CancelRequest(const QString& AGuid);
    /// Cancels every server request under way.
    void CancelRequests();

    /// True from a request that could not reach the server until a request works again (or the connection
    /// settings change); the text says why in German, the detail is the technical text.
    [[nodiscard]] bool ServerUnreachable() const { return !FUnreachableText.isEmpty(); }
    [[nodiscard]] const QString& UnreachableText() const { return FUnreachableText; }
    [[nodiscard]] const QString& UnreachableDetail() const { return FUnreachableDetail; }

signals:
    /// The number of requests under way changed; windows show a busy indicator from it.
    void RequestsUnderWayChanged(int ACount);
    /// The state was set (also to the one it had).
    void AppStateChanged(TAppState APrevious, TAppState ACurrent);
    /// The user logged in (not: unlocked); settings and connection settings have been loaded.
    void LoggedIn();
    /// An error that no window shows itself, for the program's error display.
    void ErrorReported(const QString& AMessage);
    /// See ShowStatusNotice.
    void StatusNotice(const QString& AText);
    /// New app settings (action 1000) were adopted.
    void SettingsChanged();
    /// The server became unreachable, or reachable again (see ServerUnreachable).
    void ServerReachabilityChanged();
    /// A request has ended and its asker, if still there, has had its outcome; for log views and tests.
    void RequestFinished(int32_t ACmd, const QString& AExpr, const QString& AExpr2, bool AFailed);

private:
    void LoadSettingsFromDB();
    void LoadConnectionSettingsFromDB();
    void CreateTransportService();
    void ResetTransportService();
    void SaveSettingsIfConnected();
    void SaveConnectionSettingsIfConnected();
    void StoreSettingsOnShutdown();
    void RunLocalAction(const TFluxAction& AAction);
    void QueueRequest(int32_t ACmd, const QString& AExpr, const QString& AExpr2, const QString& AGuid,
                      std::shared_ptr<std::atomic<bool>> ACancel);
    void SetUnreachable(const QString& AText, const QString& ADetail);
    /// Hands the outcome of the request to its asker, if it is still there, and counts the request as ended.
    /// ARaw is the server's answer as it came, kept as the offline copy.
    void Deliver(const QString& AGuid, const std::shared_ptr<const TEvent>& AOutcome, const QByteArray& ARaw = {});
    void DeliverCached(const QString& AGuid, const std::shared_ptr<const TStoreChangedEvent>& ACopy);

    struct TPendingRequest
    {
        int32_t Cmd = 0;
        QString Expr;
        QString Expr2;
        QPointer<QObject> Asker;
        TAnswerProc OnAnswer;
        TRequestErrorProc OnError;
        bool Counted = false;
        TCachedAnswerProc OnCached;
        /// The offline copy found when the request was made, as the asker would receive it.
        std::shared_ptr<const TStoreChangedEvent> Copy;
        /// Read by the request's transfer; set when the user cancels it.
        std::shared_ptr<std::atomic<bool>> Cancel;
    };

    /// What the dispatcher shares with its jobs: the service reference (replaced only on the main thread)
    /// and the dispatcher itself, cleared when it goes, after which jobs post nothing.
    struct TJobContext
    {
        mutable QMutex Mutex;
        ITransportServicePtr Service;
        TdmMain* Owner = nullptr;
        /// Dropped services whose logout is still running on the pool.
        std::vector<ITransportServicePtr> LoggingOut;
    };
    /// Queues the outcome of a request to the dispatcher on the GUI thread, unless the dispatcher is gone.
    static void FinishRequest(const std::shared_ptr<TJobContext>& AContext, const QString& AGuid,
                              std::shared_ptr<const TEvent> AOutcome, QByteArray ARaw = {});

    TdmDatabase* FDatabase;
    /// The program-wide events (disconnect, style) for the windows that subscribe.
    TEventBus FBus;
    TAppState FAppState = TAppState::asStarted;
    std::unique_ptr<TCipherData> FCipher;
    QThreadPool* FThreadPool = nullptr;
    TSettings FSettings;
    TConnectionSettings FConnectionSettings;
    std::shared_ptr<TJobContext> FJobs;
    QHash<QString, TPendingRequest> FPending;
    int FRequestsUnderWay = 0;
    QString FLastSaveFolder;
    IAnswerCache* FAnswerCache = nullptr;
    QString FUnreachableText;
    QString FUnreachableDetail;
};
