/*
 * Turns two kinds of inactivity into LockRequested. Whenever the application stops being active
 * while logged in, a single-shot timer starts; any return to active stops it, so a timeout means
 * no window was active for LockAppTimeout minutes. On builds with D-Bus it also follows the screen
 * saver's ActiveChanged and, once login1 answers GetSessionByPID, the session's Lock signal. Every
 * path ends in Lock, which emits only while the dispatcher reports asLoggedIn.
 */
#include "uAutoLock.h"

#include "app/dMain.h"

#include <QGuiApplication>

#ifdef QUENOR_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>
#endif

namespace {
#ifdef QUENOR_HAVE_DBUS
// One D-Bus address of a screen saver's ActiveChanged signal; each entry is tried on the session
// bus.
struct TScreenSaver
{
    const char* Service;
    const char* Path;
    const char* Interface;
};

// The freedesktop name, which KDE and others offer, and GNOME's own.
constexpr TScreenSaver cScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};
#endif
} // namespace

TAutoLock::TAutoLock(TdmMain& ADispatcher, QObject* AParent)
    : QObject(AParent)
    , FDispatcher(ADispatcher)
{
    setObjectName(QStringLiteral("AutoLock"));
    FTimer.setSingleShot(true);
    // Becoming active again stops the timer, so its end means no window was active all the time.
    connect(&FTimer, &QTimer::timeout, this, &TAutoLock::Lock);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &TAutoLock::ApplicationStateChanged);
    WatchSession();
}

TAutoLock::~TAutoLock() = default;

void TAutoLock::ApplicationStateChanged(Qt::ApplicationState AState)
{
    if (AState == Qt::ApplicationActive) {
        FTimer.stop();
        return;
    }
    // A running timer keeps its first deadline, so repeated inactive or hidden changes do not push
    // the lock further out; a logged-out app is never timed.
    if (FTimer.isActive() || FDispatcher.AppState() != TAppState::asLoggedIn)
        return;
    const int minutes = FDispatcher.Settings().LockAppTimeout;
    if (minutes <= 0)
        return;
    // Widened to qint64 before multiplying so a large setting cannot overflow int; 5 minutes at
    // the default 60000 ms gives 300000 ms.
    FTimer.start(std::chrono::milliseconds(static_cast<qint64>(minutes) * FMinuteMs));
}

void TAutoLock::Lock()
{
    // The screen saver and login1 signals also land here, and a timeout still pending afterwards
    // would request a second lock.
    FTimer.stop();
    if (FDispatcher.AppState() == TAppState::asLoggedIn)
        emit LockRequested();
}

void TAutoLock::ScreenSaverActiveChanged(bool AActive)
{
    if (AActive)
        Lock();
}

void TAutoLock::SessionLock()
{
    Lock();
}

void TAutoLock::WatchSession()
{
#ifdef QUENOR_HAVE_DBUS
    // Without a session bus (a server, a container) there is simply nothing to follow.
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        // FWatchesSession turns true as soon as any one of the addresses connects.
        for (const TScreenSaver& saver : cScreenSavers)
            FWatchesSession |= session.connect(QString::fromLatin1(saver.Service), QString::fromLatin1(saver.Path),
                                               QString::fromLatin1(saver.Interface), QStringLiteral("ActiveChanged"),
                                               this, SLOT(ScreenSaverActiveChanged(bool)));
    }
    WatchLogin1Session();
#endif
}

void TAutoLock::WatchLogin1Session()
{
#ifdef QUENOR_HAVE_DBUS
    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected())
        return;
    // Our session's object path comes asynchronously; the start-up does not wait for the system bus.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"));
    call << static_cast<quint32>(::getpid());
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
    // The watcher belongs to this object and is deleted from its own handler; an error reply (no
    // login1, no session for this PID) leaves only the screen saver watches.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* AWatcher) {
        AWatcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *AWatcher;
        if (reply.isError())
            return;
        FWatchesSession |= QDBusConnection::systemBus().connect(
            QStringLiteral("org.freedesktop.login1"), reply.value().path(),
            QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), this, SLOT(SessionLock()));
    });
#endif
}
