#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

/// A desktop's notification service (org.freedesktop.Notifications) on a connection of its own to the test's
/// bus: it records what it is asked to show, and clicks on a notification as the user would.
class TTestNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct TShown
    {
        uint Id;
        uint ReplacesId;
        QString AppName;
        QString Summary;
        QString Body;
        QStringList Actions;
    };

    /// Registers the service on the bus at AAddress; ABodyMarkup: whether it claims to read markup in bodies.
    TTestNotificationService(const QString& AAddress, bool ABodyMarkup)
        : FBodyMarkup(ABodyMarkup)
        , FBus(QDBusConnection::connectToBus(AAddress, QStringLiteral("notifications")))
    {
        FRegistered = FBus.isConnected() &&
                      FBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                          QDBusConnection::ExportAllSlots) &&
                      FBus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~TTestNotificationService() override
    {
        FBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        FBus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
    }

    [[nodiscard]] bool Registered() const { return FRegistered; }
    [[nodiscard]] const QList<TShown>& Shown() const { return FShown; }

    /// The user clicks the notification of the id (its default action), as the desktop reports it to all.
    bool Click(uint AId, const QString& AAction = QStringLiteral("default"))
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << AId << AAction;
        return FBus.send(signal);
    }

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
        if (FBodyMarkup)
            capabilities << QStringLiteral("body-markup");
        return capabilities;
    }

    uint Notify(const QString& AAppName, uint AReplacesId, const QString& AAppIcon, const QString& ASummary,
                const QString& ABody, const QStringList& AActions, const QVariantMap& AHints, int ATimeout)
    {
        Q_UNUSED(AAppIcon)
        Q_UNUSED(AHints)
        Q_UNUSED(ATimeout)
        const uint id = AReplacesId != 0 ? AReplacesId : ++FLastId;
        FShown.append({id, AReplacesId, AAppName, ASummary, ABody, AActions});
        return id;
    }

    void CloseNotification(uint AId) { Q_UNUSED(AId) }

private:
    bool FBodyMarkup;
    QDBusConnection FBus;
    bool FRegistered = false;
    QList<TShown> FShown;
    uint FLastId = 100;
};
