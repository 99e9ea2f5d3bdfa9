/*
 * Shows notifications through the org.freedesktop.Notifications service and reports clicks on
 * them. Notify first asks GetCapabilities, remembering in FBodyMarkup whether the body is read as
 * markup, then Send passes FCurrentId as the id to replace, so a newer notification takes the
 * place of the one still shown; the id the service returns becomes FCurrentId. The ActionInvoked
 * and NotificationClosed signals, connected in the constructor, turn a click on that notification
 * into Activated and reset FCurrentId when it closes. Each attempt ends in Delivered, false when
 * there is no bus, no service or no D-Bus build.
 */
#include "uDesktopNotifications.h"

#include "core/uSupport.h"

#ifdef QUENOR_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#endif

namespace {
constexpr auto cService = "org.freedesktop.Notifications";
constexpr auto cPath = "/org/freedesktop/Notifications";
constexpr auto cInterface = "org.freedesktop.Notifications";
constexpr auto cDefaultAction = "default";
/// Names beyond these stand as "…": a notification is a glance, not the list.
constexpr int cNamesShown = 3;

#ifdef QUENOR_HAVE_DBUS
// Every call goes to the same service name, path and interface; only the method name differs
// between GetCapabilities and Notify.
QDBusMessage Call(const char* AMethod)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(cService), QString::fromLatin1(cPath),
                                          QString::fromLatin1(cInterface), QString::fromLatin1(AMethod));
}
#endif
} // namespace

TDesktopNotifier::TDesktopNotifier(QObject* AParent)
    : QObject(AParent)
{
    setObjectName(QStringLiteral("DesktopNotifier"));
#ifdef QUENOR_HAVE_DBUS
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return;
    // Following the service's name, so that a service started later is heard as well.
    FWatching =
        session.connect(QString::fromLatin1(cService), QString::fromLatin1(cPath), QString::fromLatin1(cInterface),
                        QStringLiteral("ActionInvoked"), this, SLOT(ActionInvoked(uint, QString)));
    // Only the ActionInvoked connection decides WatchesActions; this one just lets FCurrentId drop
    // back to 0.
    session.connect(QString::fromLatin1(cService), QString::fromLatin1(cPath), QString::fromLatin1(cInterface),
                    QStringLiteral("NotificationClosed"), this, SLOT(NotificationClosed(uint, uint)));
#endif
}

TDesktopNotifier::~TDesktopNotifier() = default;

QString TDesktopNotifier::InboxSummary(int ACount)
{
    return ACount == 1 ? QStringLiteral("1 neue Aufgabe im Posteingang")
                       : QStringLiteral("%1 neue Aufgaben im Posteingang").arg(ACount);
}

QString TDesktopNotifier::InboxBody(const QStringList& ANames)
{
    // mid clamps to the list size, so up to three names pass unchanged; five names give three
    // lines and an ellipsis line, and no names an empty body.
    QStringList lines = ANames.mid(0, cNamesShown);
    if (ANames.size() > cNamesShown)
        lines << QStringLiteral("…");
    return lines.join(QLatin1Char('\n'));
}

void TDesktopNotifier::NotifyNewInboxItems(int ACount, const QStringList& ANames)
{
    // A count of zero or less shows nothing and emits no Delivered.
    if (ACount > 0)
        Notify(InboxSummary(ACount), InboxBody(ANames));
}

void TDesktopNotifier::Notify(const QString& ASummary, const QString& ABody)
{
#ifdef QUENOR_HAVE_DBUS
    // Capabilities are asked for only until an answer is stored; a failed send resets FBodyMarkup,
    // so the next Notify asks again.
    if (FBodyMarkup.has_value()) {
        Send(ASummary, ABody);
        return;
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        Log(QStringLiteral("TDesktopNotifier: keine Benachrichtigung, es gibt keinen Session-Bus"));
        emit Delivered(false);
        return;
    }
    // A service that reads markup needs the names escaped, one that does not would show the escapes.
    auto* watcher = new QDBusPendingCallWatcher(session.asyncCall(Call("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, ASummary, ABody](QDBusPendingCallWatcher* AWatcher) {
                AWatcher->deleteLater();
                const QDBusPendingReply<QStringList> reply = *AWatcher;
                if (reply.isError()) {
                    Log(QStringLiteral("TDesktopNotifier: kein Benachrichtigungsdienst: ") + reply.error().name());
                    emit Delivered(false);
                    return;
                }
                // Kept for later notifications; a service listing body-markup gets the body
                // HTML-escaped in Send.
                FBodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
                Send(ASummary, ABody);
            });
#else
    Q_UNUSED(ASummary)
    Q_UNUSED(ABody)
    Log(QStringLiteral("TDesktopNotifier: keine Benachrichtigung, das Programm ist ohne D-Bus gebaut"));
    emit Delivered(false);
#endif
}

void TDesktopNotifier::Send(const QString& ASummary, const QString& ABody)
{
#ifdef QUENOR_HAVE_DBUS
    QDBusMessage call = Call("Notify");
    // The arguments follow the Notify signature: application name, id to replace, icon, summary,
    // body, actions as key and label pairs, hints, and an expiry of -1, which leaves the timeout
    // to the service.
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.quenor.Quenor"));
    // The service drops an unknown id and shows the notification anew.
    call << QStringLiteral("Quenor") << FCurrentId << QStringLiteral("org.quenor.Quenor") << ASummary
         << (FBodyMarkup.value_or(false) ? ABody.toHtmlEscaped() : ABody)
         << QStringList{QString::fromLatin1(cDefaultAction), QStringLiteral("Posteingang öffnen")} << hints << int{-1};
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* AWatcher) {
        AWatcher->deleteLater();
        const QDBusPendingReply<uint> reply = *AWatcher;
        if (reply.isError()) {
            // The service may be gone since it was asked; the next notification asks again.
            FBodyMarkup.reset();
            Log(QStringLiteral("TDesktopNotifier: die Benachrichtigung wurde nicht angenommen: ") +
                reply.error().name());
            emit Delivered(false);
            return;
        }
        // This id is what ActionInvoked and NotificationClosed compare against and what the next
        // Send asks the service to replace.
        FCurrentId = reply.value();
        emit Delivered(true);
    });
#else
    Q_UNUSED(ASummary)
    Q_UNUSED(ABody)
#endif
}

// Only the default action of the notification standing now counts; id 0 is refused explicitly
// because FCurrentId is 0 while none stands.
void TDesktopNotifier::ActionInvoked(uint AId, const QString& AActionKey)
{
    // The service reports the actions of every program's notifications.
    if (AId == 0 || AId != FCurrentId || AActionKey != QLatin1String(cDefaultAction))
        return;
    emit Activated();
}

// Closing another program's or an older notification leaves FCurrentId alone; the close reason is
// not used.
void TDesktopNotifier::NotificationClosed(uint AId, uint AReason)
{
    Q_UNUSED(AReason)
    if (AId == FCurrentId)
        FCurrentId = 0;
}
