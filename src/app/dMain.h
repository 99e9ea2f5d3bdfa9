#pragma once

#include "net/uAppInterfaces.h"
#include "core/uEventBus.h"
#include "uFluxActions.h"
#include "core/uSettings.h"

#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <memory>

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

    /// Logs out and releases the transport service.
    void Disconnect();
    [[nodiscard]] double GetPasswordStrength(const QString& APassword) const;

    [[nodiscard]] TAppState AppState() const { return FAppState; }
    void SetAppState(TAppState AValue);
    [[nodiscard]] const TSettings& Settings() const { return FSettings; }
    [[nodiscard]] const TConnectionSettings& ConnectionSettings() const { return FConnectionSettings; }
    [[nodiscard]] ITransportServicePtr TransportService() const;
    [[nodiscard]] TCipherData& Cipher() const { return *FCipher; }

    /// Replaces the transport service; the next request uses the new one. Used by the login flow and tests.
    void SetTransportService(ITransportServicePtr AService);
    /// Waits until no request job runs any more; false on time-out.
    bool WaitForJobs(int ATimeoutMs);

private:
    void LoadSettingsFromDB();
    void LoadConnectionSettingsFromDB();
    void CreateTransportService();
    void ResetTransportService();
    void SaveSettingsIfConnected();
    void SaveConnectionSettingsIfConnected();
    void StoreSettingsOnShutdown();
    void QueueRequest(int32_t ACmd, const QString& AExpr, const QString& AExpr2, const QString& AGuid);

    /// The service reference shared with running jobs; replaced only on the main thread.
    struct TTransportSlot
    {
        mutable QMutex Mutex;
        ITransportServicePtr Service;
    };

    TAppState FAppState = TAppState::asStarted;
    std::unique_ptr<TCipherData> FCipher;
    QThreadPool* FThreadPool = nullptr;
    TSettings FSettings;
    TConnectionSettings FConnectionSettings;
    std::shared_ptr<TTransportSlot> FTransport;
};

/// The application-wide dispatcher, created at start-up after the database module.
extern TdmMain* dmMain;
