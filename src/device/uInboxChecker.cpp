/*
 * Polls the workflow inbox on a timer and turns each answer into a count of items not seen before.
 * Rearm drives the timer from the app state and the interval setting. Tick and CheckNow send one
 * request through the request tracker under a single slot, so at most one look is under way at a
 * time. Compare diffs the answer's Bold IDs against the set FSeen keeps for the asking user, adds
 * the new ones to the waiting count, the waiting names and FNewCount, then replaces the set.
 * ReportWaiting empties count and names into one NewItemsArrived signal, but only while logged in.
 */
#include "uInboxChecker.h"

#include "app/dMain.h"
#include "app/uRequestTracker.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace {
// A single tracker slot for every look: CheckUnderWay asks whether it still awaits an answer, and
// CheckNow starts nothing while it does.
const QString cInboxSlot = QStringLiteral("inbox");
// The setting is capped at a day; at the default minute that is 86,400,000 ms.
constexpr int cMaxIntervalMinutes = 1440;
} // namespace

TInboxChecker::TInboxChecker(TdmMain& ADispatcher, QObject* AParent)
    : QObject(AParent)
    , FDispatcher(ADispatcher)
{
    setObjectName(QStringLiteral("InboxChecker"));
    connect(&FTimer, &QTimer::timeout, this, &TInboxChecker::Tick);
    connect(&FDispatcher, &TdmMain::AppStateChanged, this, &TInboxChecker::AppStateChanged);
    connect(&FDispatcher, &TdmMain::SettingsChanged, this, &TInboxChecker::Rearm);
    FRequests = std::make_unique<TRequestTracker>(FDispatcher, this);
    // Starts the timer at once when the app is already logged in with a positive interval.
    Rearm();
}

TInboxChecker::~TInboxChecker() = default;

bool TInboxChecker::CheckUnderWay() const
{
    return FRequests->Awaits(cInboxSlot);
}

void TInboxChecker::SetMinuteMs(int AMinuteMs)
{
    // Values below 1 become 1, so the interval is never zero.
    FMinuteMs = std::max(1, AMinuteMs);
    Rearm();
}

void TInboxChecker::AppStateChanged(TAppState APrevious, TAppState ACurrent)
{
    // Because FSeen is emptied too, the first look after this stores the inbox again without
    // reporting anything.
    if (ACurrent == TAppState::asStarted) {
        // A reset or a new start: nothing of the old data stays, not even which items were seen.
        FRequests->ForgetAll();
        FSeen.clear();
        FWaitingNames.clear();
        FWaitingCount = 0;
        SetNewCount(0);
    }
    // After an unlock a fresh look is started only when items wait or the user has a stored set;
    // when CheckNow cannot start one, the waiting items are reported at once instead.
    Rearm();
    // What came while the app was locked is reported after the unlock, together with what comes until now.
    if (APrevious == TAppState::asLocked && ACurrent == TAppState::asLoggedIn && FTimer.isActive() &&
        (FWaitingCount > 0 || FSeen.contains(CurrentUser())) && !CheckNow())
        ReportWaiting();
}

void TInboxChecker::Rearm()
{
    // Example: 30 minutes at the default minute gives 1,800,000 ms; 0 or less stops the timer.
    const int minutes = std::min(FDispatcher.Settings().InboxCheckInterval, cMaxIntervalMinutes);
    if (FDispatcher.AppState() != TAppState::asLoggedIn || minutes <= 0) {
        FTimer.stop();
        return;
    }
    // Multiplied in 64 bits before it becomes the interval.
    const std::chrono::milliseconds interval(static_cast<qint64>(minutes) * FMinuteMs);
    // Saving other settings does not put the next look off.
    if (FTimer.isActive() && FTimer.intervalAsDuration() == interval)
        return;
    // Starting restarts a running timer, so the next look is a full interval away.
    FTimer.start(interval);
}

void TInboxChecker::Tick()
{
    CheckNow();
}

QString TInboxChecker::CurrentUser() const
{
    // The key of FSeen, e.g. server " host ", port 8080 and user "u1" give "host:8080/u1".
    const TConnectionSettings& connection = FDispatcher.ConnectionSettings();
    return connection.Server.trimmed() + QLatin1Char(':') + QString::number(connection.Port) + QLatin1Char('/') +
           connection.Username;
}

bool TInboxChecker::CheckNow()
{
    if (CheckUnderWay() || FDispatcher.AppState() != TAppState::asLoggedIn)
        return false;
    // Before a server is set up there is nobody to ask.
    if (FDispatcher.ConnectionSettings().Server.trimmed().isEmpty() || !FDispatcher.TransportService())
        return false;
    // The answer belongs to the user it was asked for, even when the connection settings change meanwhile.
    const QString user = CurrentUser();
    // The answer goes to Compare with the user taken before the request, so FSeen is updated under
    // that user even if the settings change meanwhile.
    FRequests->Ask(
        cInboxSlot, cCmdWorkflowInbox, QString(),
        [this, user](const TStoreChangedEvent& AAnswer) { Compare(user, AAnswer.Data()); },
        [this](const TStoreErrorEvent& AError) {
            // Work the user did not start never interrupts; the next look comes at its time.
            Log(QStringLiteral("TInboxChecker: der Posteingang wurde nicht abgefragt: ") + AError.Data());
            ReportWaiting();
            emit CheckEnded(false);
        });
    return true;
}

QList<TInboxChecker::TInboxItem> TInboxChecker::ReadInbox(const QByteArray& AAnswer)
{
    QList<TInboxItem> items;
    // An empty answer reads as an empty inbox, so every stored ID counts as gone.
    if (AAnswer.isEmpty())
        return items;
    TMemTable table;
    LoadDatasetStream(AAnswer, table);
    const int id = table.ColumnIndex(QStringLiteral("Bold_ID"));
    // Workflowname is optional: a negative index gives empty names.
    const int name = table.FindColumn(QStringLiteral("Workflowname"));
    for (int row = 0; row < table.RecordCount(); ++row)
        items.append({table.AsInteger(row, id), name < 0 ? QString() : table.AsString(row, name)});
    return items;
}

void TInboxChecker::Compare(const QString& AUser, const QByteArray& AAnswer)
{
    QList<TInboxItem> items;
    // Anything the reader throws ends the look through Unreadable, leaving this user's stored set
    // unchanged.
    try {
        items = ReadInbox(AAnswer);
    } catch (const Exception& e) {
        Unreadable(e.Message());
        return;
    } catch (const std::exception& e) {
        Unreadable(QString::fromUtf8(e.what()));
        return;
    }
    QSet<int> ids;
    for (const TInboxItem& item : items)
        ids.insert(item.Id);
    const auto seen = FSeen.constFind(AUser);
    // Only a user with an earlier look gets a count; the first look only stores the IDs.
    if (seen != FSeen.cend()) {
        int count = 0;
        for (const TInboxItem& item : items) {
            if (seen->contains(item.Id))
                continue;
            ++count;
            // Blank names are counted but not listed, so FWaitingNames can be shorter than the
            // count.
            if (!item.Name.trimmed().isEmpty())
                FWaitingNames.append(item.Name.trimmed());
        }
        FWaitingCount += count;
        SetNewCount(FNewCount + count);
        Log(QStringLiteral("TInboxChecker: %1 neue Aufgaben im Posteingang").arg(count));
    }
    // An item that left the inbox and comes back is new again.
    FSeen.insert(AUser, ids);
    ReportWaiting();
    emit CheckEnded(true);
}

void TInboxChecker::Unreadable(const QString& AMessage)
{
    Log(QStringLiteral("TInboxChecker: die Antwort des Posteingangs ist unlesbar: ") + AMessage);
    ReportWaiting();
    emit CheckEnded(false);
}

void TInboxChecker::ReportWaiting()
{
    if (FWaitingCount == 0 || FDispatcher.AppState() != TAppState::asLoggedIn)
        return;
    // The count and names are handed out and reset in one step, so each item is reported once.
    const int count = std::exchange(FWaitingCount, 0);
    emit NewItemsArrived(count, std::exchange(FWaitingNames, {}));
}

void TInboxChecker::InboxOpened()
{
    // Only the count resets; FSeen already holds the current IDs, so these items do not come back
    // as new.
    SetNewCount(0);
}

void TInboxChecker::SetNewCount(int ACount)
{
    // NewCountChanged fires only on a real change.
    if (ACount == FNewCount)
        return;
    FNewCount = ACount;
    emit NewCountChanged(ACount);
}
