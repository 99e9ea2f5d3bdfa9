#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class IAddressBookConsentStore;
class TdmMain;
class TRequestTracker;
class TStoreChangedEvent;
struct TAddressBookSyncResult;
template <typename T> class QFutureWatcher;

/// Synchronises the address book on its own, as the settings "Synchronisierung beim Anmelden" (SyncOnLogin:
/// once after logging in) and "Regelmäßige Synchronisierung alle x Minuten" (SyncIntervalEnabled,
/// SyncInterval: every x minutes while the app is logged in, not while it is locked) ask, but only once the
/// user has copied the contacts by hand and until the user removes them (the consent store). A sync requests
/// the sync list as the navigation item "Adressbuch-Synchronisierung" does, only from client version 45 on,
/// and runs the sync button's sync over the answer without asking, off the GUI thread. A failure is logged
/// and announced as a status notice, which stands until a sync succeeds again. Follows the dispatcher's state
/// and settings from its creation on.
class TAddressBookSyncTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr int cMinIntervalMinutes = 1;
    static constexpr int cMaxIntervalMinutes = 1440;

    TAddressBookSyncTimer(TdmMain& ADispatcher, IAddressBookConsentStore& AConsent, QObject* AParent = nullptr);
    ~TAddressBookSyncTimer() override;

    /// Starts a sync unless one is under way, the app is not logged in, the user has not allowed it, there is
    /// no address book or no server is set up; true when one was started.
    bool SyncNow();

    /// The length of one minute of the setting; tests shorten it.
    void SetMinuteMs(int AMinuteMs);
    [[nodiscard]] bool TimerActive() const { return FTimer.isActive(); }
    [[nodiscard]] int IntervalMs() const { return FTimer.interval(); }
    [[nodiscard]] bool SyncUnderWay() const;

signals:
    /// A sync that was started has ended: the number of contacts synchronised, or -1 when it failed, the
    /// server does not synchronise address books or the user withdrew the consent meanwhile.
    void SyncEnded(int ACount);
    /// The text for the main window's status bar: why the last sync failed, or empty once one worked.
    void StatusNotice(const QString& AText);

private:
    void LoggedIn();
    /// Starts, restarts or stops the timer by the state and the settings.
    void Rearm();
    void Tick();
    void DecideSync();
    void RunSync(const QByteArray& AAnswer);
    void FileWorkEnded();
    void Fail(const QString& AMessage);
    /// The sync's one request under way: the one that learns the client version by logging in, then the
    /// one for the sync list.
    void Ask(int32_t ACmd, const QString& AExpr, std::function<void(const QByteArray& AData)> AOnAnswer);
    void OnStoreChangedEvent(std::unique_ptr<TStoreChangedEvent> AEvent);

    TdmMain& FDispatcher;
    IAddressBookConsentStore& FConsent;
    QTimer FTimer;
    int FMinuteMs = 60 * 1000;
    std::unique_ptr<TRequestTracker> FRequests;
    /// The sync's file work on the pool; it goes with this object, and its result with it.
    QFutureWatcher<TAddressBookSyncResult>* FFileWork = nullptr;
};
