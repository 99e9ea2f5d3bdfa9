#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

/// Shows the program's desktop notifications through the desktop's notification service
/// (org.freedesktop.Notifications on the session bus), one at a time: a newer one replaces the older while
/// that still stands. Its one action, a click on it, is reported as Activated. Where no service or no session
/// bus runs, a notification is a log line and nothing else.
class TDesktopNotifier : public QObject
{
    Q_OBJECT

public:
    explicit TDesktopNotifier(QObject* AParent = nullptr);
    ~TDesktopNotifier() override;

    /// "3 neue Aufgaben im Posteingang" with the first names, nothing else of the items.
    void NotifyNewInboxItems(int ACount, const QStringList& ANames);
    /// Shows the notification; ABody is plain text.
    void Notify(const QString& ASummary, const QString& ABody);

    [[nodiscard]] static QString InboxSummary(int ACount);
    [[nodiscard]] static QString InboxBody(const QStringList& ANames);
    /// The id the service gave the notification standing now; 0 when none stands.
    [[nodiscard]] uint CurrentId() const { return FCurrentId; }
    /// Whether the service's signals are connected (a session bus runs).
    [[nodiscard]] bool WatchesActions() const { return FWatching; }

signals:
    /// The user clicked the notification that stands now, or its action.
    void Activated();
    /// The service has taken a notification (true) or could not be reached (false); for the log view and tests.
    void Delivered(bool AShown);

private Q_SLOTS:
    // QtDBus connects signals to slots by name only.
    void ActionInvoked(uint AId, const QString& AActionKey);
    void NotificationClosed(uint AId, uint AReason);

private:
    void Send(const QString& ASummary, const QString& ABody);

    bool FWatching = false;
    /// Whether the service reads markup in the body, once asked.
    std::optional<bool> FBodyMarkup;
    uint FCurrentId = 0;
};
