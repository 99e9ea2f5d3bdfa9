#pragma once

#include <QObject>
#include <QTimer>

class TdmMain;

/// Locks the app on its own: when no window of the program has been active for the minutes of the setting
/// LockAppTimeout ("Im Hintergrund nach x Minuten sperren"), and when the desktop session locks (the
/// freedesktop screen saver's ActiveChanged and login1's Lock signals on D-Bus, where the desktop has them).
/// Only a logged-in app is locked; the lock window is the login flow's, which follows LockRequested.
class TAutoLock : public QObject
{
    Q_OBJECT

public:
    explicit TAutoLock(TdmMain& ADispatcher, QObject* AParent = nullptr);
    ~TAutoLock() override;

    /// Follows what the platform reports about the program's windows.
    void ApplicationStateChanged(Qt::ApplicationState AState);
    /// Locks now if the app is logged in.
    void Lock();

    /// The length of one minute of the setting; tests shorten it.
    void SetMinuteMs(int AMinuteMs) { FMinuteMs = AMinuteMs; }
    [[nodiscard]] bool TimerActive() const { return FTimer.isActive(); }
    /// Whether a D-Bus signal of the session's lock is connected.
    [[nodiscard]] bool WatchesSession() const { return FWatchesSession; }

signals:
    /// The app must lock now.
    void LockRequested();

private Q_SLOTS:
    // QtDBus connects signals to slots by name only.
    void ScreenSaverActiveChanged(bool AActive);
    void SessionLock();

private:
    void WatchSession();
    void WatchLogin1Session();

    TdmMain& FDispatcher;
    QTimer FTimer;
    int FMinuteMs = 60 * 1000;
    bool FWatchesSession = false;
};
