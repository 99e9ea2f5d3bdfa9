#pragma once

#include "core/uEventBus.h"
#include "core/uSettings.h"
#include "net/uAppInterfaces.h"
#include "uFluxActions.h"

#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <vector>

class TCipherData;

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
    explicit TdmMain(QObject* AOwner = nullptr);
    ~TdmMain() override;

    /// Takes ownership of the action and frees it before returning, in every case. Local actions are
    /// handled here, so their events reach main-thread subscribers before this returns; anything else runs
    /// as a job on the private pool.
    void FluxDispatch(std::unique_ptr<TFluxAction> AAction);

    template <typename TEv, typename TSub>
    void FluxSubscribe(TSub* ASubscriber, void (TSub::*AMethod)(std::unique_ptr<TEv>))
    {
        TEventBus::Default().Subscribe(ASubscriber, AMethod);
    }
    void FluxUnSubscribe(const QObject* ASubscriber);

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
    [[nodiscard]] ITransportServicePtr TransportService() const;
    /// The server's client version as far as known: -1 without a transport service or before its first
    /// login. Never touches the network.
    [[nodiscard]] int32_t CachedClientVersion() const;
    [[nodiscard]] TCipherData& Cipher() const { return *FCipher; }

    /// Replaces the transport service; the next request uses the new one. Used by the login flow and tests.
    void SetTransportService(ITransportServicePtr AService);
    /// Waits until no request job runs any more; false on time-out.
    bool WaitForJobs(int ATimeoutMs);

    /// Server requests queued and not yet ended. A request ends when its answer or error event has been
    /// posted (or, for an empty file answer, when it is known that nothing comes).
    [[nodiscard]] int RequestsUnderWay() const { return FRequestsUnderWay; }

signals:
    /// The number of requests under way changed; windows show a busy indicator from it.
    void RequestsUnderWayChanged(int ACount);
    /// The state was set (also to the one it had).
    void AppStateChanged(TAppState APrevious, TAppState ACurrent);
    /// The user logged in (not: unlocked); settings and connection settings have been loaded.
    void LoggedIn();
    /// New app settings (action 1000) were adopted.
    void SettingsChanged();

private:
    void LoadSettingsFromDB();
    void LoadConnectionSettingsFromDB();
    void CreateTransportService();
    void ResetTransportService();
    void SaveSettingsIfConnected();
    void SaveConnectionSettingsIfConnected();
    void StoreSettingsOnShutdown();
    void QueueRequest(int32_t ACmd, const QString& AExpr, const QString& AExpr2, const QString& AGuid,
                      bool ABackground);
    void RequestEnded();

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
    /// Posts the outcome of a request (none for an empty file answer) and reports its end to the dispatcher,
    /// unless the dispatcher is gone.
    static void FinishRequest(const std::shared_ptr<TJobContext>& AContext, std::unique_ptr<TEvent> AOutcome);

    TAppState FAppState = TAppState::asStarted;
    std::unique_ptr<TCipherData> FCipher;
    QThreadPool* FThreadPool = nullptr;
    TSettings FSettings;
    TConnectionSettings FConnectionSettings;
    std::shared_ptr<TJobContext> FJobs;
    int FRequestsUnderWay = 0;
};

/// The application-wide dispatcher, created at start-up after the database module.
extern TdmMain* dmMain;
