#include "uAddressBookSyncTimer.h"

#include "app/dMain.h"
#include "app/uAddressBookConsentStore.h"
#include "app/uRequestTracker.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "uAddressBook.h"
#include "uAddressBookSync.h"
#include "uAddressBookUtils.h"

#include <QFutureWatcher>

#include <algorithm>
#include <chrono>

namespace {
const QString cSyncSlot = QStringLiteral("sync");
} // namespace

TAddressBookSyncTimer::TAddressBookSyncTimer(TdmMain& ADispatcher, IAddressBookConsentStore& AConsent, QObject* AParent)
    : QObject(AParent)
    , FDispatcher(ADispatcher)
    , FConsent(AConsent)
{
    setObjectName(QStringLiteral("AddressBookSyncTimer"));
    connect(&FTimer, &QTimer::timeout, this, &TAddressBookSyncTimer::Tick);
    connect(&FDispatcher, &TdmMain::AppStateChanged, this, &TAddressBookSyncTimer::Rearm);
    connect(&FDispatcher, &TdmMain::LoggedIn, this, &TAddressBookSyncTimer::LoggedIn);
    connect(&FDispatcher, &TdmMain::SettingsChanged, this, &TAddressBookSyncTimer::Rearm);
    FRequests = std::make_unique<TRequestTracker>(FDispatcher, this);
    FDispatcher.FluxSubscribe(this, &TAddressBookSyncTimer::OnStoreChangedEvent);
    Rearm();
}

TAddressBookSyncTimer::~TAddressBookSyncTimer()
{
    FDispatcher.FluxUnSubscribe(this);
}

bool TAddressBookSyncTimer::SyncUnderWay() const
{
    return FRequests->Awaits(cSyncSlot) || FFileWork != nullptr;
}

void TAddressBookSyncTimer::SetMinuteMs(int AMinuteMs)
{
    FMinuteMs = std::max(1, AMinuteMs);
    Rearm();
}

void TAddressBookSyncTimer::LoggedIn()
{
    // Unlocking is no login: the session and the address book stayed as they were while the app was locked.
    if (FDispatcher.Settings().SyncOnLogin)
        SyncNow();
}

void TAddressBookSyncTimer::Rearm()
{
    if (FDispatcher.AppState() != TAppState::asLoggedIn || !FDispatcher.Settings().SyncIntervalEnabled) {
        FTimer.stop();
        return;
    }
    const int minutes = std::clamp(FDispatcher.Settings().SyncInterval, cMinIntervalMinutes, cMaxIntervalMinutes);
    const std::chrono::milliseconds interval(static_cast<qint64>(minutes) * FMinuteMs);
    // Saving other settings does not put the next sync off.
    if (FTimer.isActive() && FTimer.intervalAsDuration() == interval)
        return;
    FTimer.start(interval);
}

void TAddressBookSyncTimer::Tick()
{
    if (FDispatcher.AppState() == TAppState::asLoggedIn)
        SyncNow();
}

bool TAddressBookSyncTimer::SyncNow()
{
    if (SyncUnderWay() || FDispatcher.AppState() != TAppState::asLoggedIn || !IsAddressBookSupported())
        return false;
    // Before a server is set up there is nothing to fetch, and nothing to complain about either.
    if (FDispatcher.ConnectionSettings().Server.trimmed().isEmpty() || !FDispatcher.TransportService())
        return false;
    // The server's contacts go on the device only where the user has once put them there.
    if (!FConsent.AutoSyncAllowed()) {
        Log(QStringLiteral("TAddressBookSyncTimer: no automatic sync, the contacts were never copied by hand"));
        return false;
    }
    Log(QStringLiteral("TAddressBookSyncTimer.SyncNow"));
    if (FDispatcher.CachedClientVersion() == -1) {
        // Not logged in to the server yet: any request logs in and so learns the version. The top categories
        // are a small answer.
        Ask(cCmdCategories, QStringLiteral("0"), [this](const QByteArray&) { DecideSync(); });
        return true;
    }
    DecideSync();
    return true;
}

void TAddressBookSyncTimer::DecideSync()
{
    const int32_t version = FDispatcher.CachedClientVersion();
    if (version < cAddressBookSyncClientVersion) {
        Log(QStringLiteral("TAddressBookSyncTimer: the server's client version %1 has no address book sync")
                .arg(version));
        emit SyncEnded(-1);
        return;
    }
    Ask(cCmdAddressBookSync, QString(), [this](const QByteArray& AData) { RunSync(AData); });
}

void TAddressBookSyncTimer::Ask(int32_t ACmd, const QString& AExpr,
                                std::function<void(const QByteArray& AData)> AOnAnswer)
{
    FRequests->Ask(
        cSyncSlot, ACmd, AExpr,
        [onAnswer = std::move(AOnAnswer)](const TStoreChangedEvent& AAnswer) { onAnswer(AAnswer.Data()); },
        [this](const TStoreErrorEvent& AError) { Fail(AError.Data()); });
}

void TAddressBookSyncTimer::OnStoreChangedEvent(std::unique_ptr<TStoreChangedEvent> AEvent)
{
    if (AEvent->ActionType() != cActionDisconnected)
        return;
    // Requests under way on the old connection fail now; that is no failure of the sync. File work already
    // under way needs no connection and ends on its own.
    const bool underWay = FRequests->Awaits(cSyncSlot);
    FRequests->ForgetAll();
    if (underWay)
        emit SyncEnded(-1);
}

void TAddressBookSyncTimer::RunSync(const QByteArray& AAnswer)
{
    // The user may have removed the contacts while the list was on its way.
    if (!FConsent.AutoSyncAllowed()) {
        Log(QStringLiteral("TAddressBookSyncTimer: the address book sync is no longer allowed"));
        emit SyncEnded(-1);
        return;
    }
    FFileWork = new QFutureWatcher<TAddressBookSyncResult>(this);
    connect(FFileWork, &QFutureWatcherBase::finished, this, &TAddressBookSyncTimer::FileWorkEnded);
    FFileWork->setFuture(StartAddressBookSync(AAnswer, TVCardAddressBook::DefaultFolder()));
}

void TAddressBookSyncTimer::FileWorkEnded()
{
    // A job always reports; a future without a result was given up, as at the end of the program.
    const TAddressBookSyncResult result =
        FFileWork->future().isResultReadyAt(0) ? FFileWork->result() : TAddressBookSyncResult();
    FFileWork->deleteLater();
    FFileWork = nullptr;
    if (!result.Error.isEmpty()) {
        Fail(result.Error);
        return;
    }
    if (result.Count < 0) {
        Log(QStringLiteral("TAddressBookSyncTimer: dropped, the synced contacts were removed meanwhile"));
        emit SyncEnded(-1);
        return;
    }
    Log(QStringLiteral("TAddressBookSyncTimer: %1 Kontakte synchronisiert").arg(result.Count));
    emit StatusNotice(QString());
    emit SyncEnded(result.Count);
}

void TAddressBookSyncTimer::Fail(const QString& AMessage)
{
    const QString message =
        QStringLiteral("Die automatische Adressbuch-Synchronisierung ist fehlgeschlagen: ") + AMessage;
    Log(message);
    // Work the user did not start never interrupts with a box (which could also stand over the lock window):
    // the failure stays in the status bar until a sync works again.
    emit StatusNotice(message);
    emit SyncEnded(-1);
}
