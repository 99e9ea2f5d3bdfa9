#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class TdmMain;
class TRequestTracker;
enum class TAppState;

/// Looks into the workflow inbox every x minutes of the setting "Auf neue Aufgaben prüfen alle x Minuten"
/// (InboxCheckInterval, 0: never) while the app is logged in and not locked, and reports the items that were
/// not there the time before. What it saw is kept per server and user for the run of the program; the first
/// look of a user only learns what is there. New items found while the app is locked wait and come with those
/// of the look that follows the unlock, as one report. A failed look is a log line; the next one comes at its
/// time. Counts the new items until the user opens the inbox.
class TInboxChecker : public QObject
{
    Q_OBJECT

public:
    explicit TInboxChecker(TdmMain& ADispatcher, QObject* AParent = nullptr);
    ~TInboxChecker() override;

    /// Starts a look unless one is under way, the app is not logged in or no server is set up; true when one
    /// was started.
    bool CheckNow();
    /// The user has the inbox in front of them: what it holds counts as seen.
    void InboxOpened();
    /// New items since the user last opened the inbox.
    [[nodiscard]] int NewCount() const { return FNewCount; }

    /// The length of one minute of the setting; tests shorten it.
    void SetMinuteMs(int AMinuteMs);
    [[nodiscard]] bool TimerActive() const { return FTimer.isActive(); }
    [[nodiscard]] int IntervalMs() const { return FTimer.interval(); }
    [[nodiscard]] bool CheckUnderWay() const;

signals:
    /// New items arrived: their number and their names in the inbox's order; several looks' worth after an
    /// unlock.
    void NewItemsArrived(int ACount, const QStringList& ANames);
    /// The number of new items changed.
    void NewCountChanged(int ACount);
    /// A look that was started has ended, with its answer (true) or without.
    void CheckEnded(bool AAnswered);

private:
    struct TInboxItem
    {
        int Id;
        QString Name;
    };

    void AppStateChanged(TAppState APrevious, TAppState ACurrent);
    /// Starts, restarts or stops the timer by the state and the settings.
    void Rearm();
    void Tick();
    void Compare(const QString& AUser, const QByteArray& AAnswer);
    void Unreadable(const QString& AMessage);
    void SetNewCount(int ACount);
    /// Reports what waited for the unlock, once the app is unlocked.
    void ReportWaiting();
    /// Server and user name: whose inbox a look sees.
    [[nodiscard]] QString CurrentUser() const;
    [[nodiscard]] static QList<TInboxItem> ReadInbox(const QByteArray& AAnswer);

    TdmMain& FDispatcher;
    QTimer FTimer;
    int FMinuteMs = 60 * 1000;
    std::unique_ptr<TRequestTracker> FRequests;
    /// By user: the Bold IDs of the inbox at the last look.
    QHash<QString, QSet<int>> FSeen;
    /// New items found while the app was locked, for the report after the unlock.
    QStringList FWaitingNames;
    int FWaitingCount = 0;
    int FNewCount = 0;
};
