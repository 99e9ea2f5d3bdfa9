#include "uAddressBookSyncTimer.h"

#include "fContextContact.h"
#include "fMain.h"

#include "app/dMain.h"
#include "app/uRequestTracker.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uSupport.h"
#include "device/uAddressBook.h"
#include "device/uAddressBookUtils.h"
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"

#include <algorithm>
#include <chrono>

namespace {
const QString cSyncSlot = QStringLiteral("sync");
} // namespace

TAddressBookSyncTimer::TAddressBookSyncTimer(QObject* AParent)
    : QObject(AParent)
{
    QuenorAssert(dmMain != nullptr, "TAddressBookSyncTimer", "the dispatcher must exist");
    setObjectName(QStringLiteral("AddressBookSyncTimer"));
    connect(&FTimer, &QTimer::timeout, this, &TAddressBookSyncTimer::Tick);
    connect(dmMain, &TdmMain::AppStateChanged, this, &TAddressBookSyncTimer::Rearm);
    connect(dmMain, &TdmMain::LoggedIn, this, &TAddressBookSyncTimer::LoggedIn);
    connect(dmMain, &TdmMain::SettingsChanged, this, &TAddressBookSyncTimer::Rearm);
    FRequests = std::make_unique<TRequestTracker>(*dmMain, this);
    dmMain->FluxSubscribe(this, &TAddressBookSyncTimer::OnStoreChangedEvent);
    Rearm();
}

TAddressBookSyncTimer::~TAddressBookSyncTimer()
{
    if (dmMain)
        dmMain->FluxUnSubscribe(this);
}

bool TAddressBookSyncTimer::SyncUnderWay() const
{
    return FRequests->Awaits(cSyncSlot);
}

void TAddressBookSyncTimer::SetMinuteMs(int AMinuteMs)
{
    FMinuteMs = std::max(1, AMinuteMs);
    Rearm();
}

void TAddressBookSyncTimer::LoggedIn()
{
    // Unlocking is no login: the session and the address book stayed as they were while the app was locked.
    if (dmMain->Settings().SyncOnLogin)
        SyncNow();
}

void TAddressBookSyncTimer::Rearm()
{
    if (!dmMain || dmMain->AppState() != TAppState::asLoggedIn || !dmMain->Settings().SyncIntervalEnabled) {
        FTimer.stop();
        return;
    }
    const int minutes = std::clamp(dmMain->Settings().SyncInterval, cMinIntervalMinutes, cMaxIntervalMinutes);
    const std::chrono::milliseconds interval(static_cast<qint64>(minutes) * FMinuteMs);
    // Saving other settings does not put the next sync off.
    if (FTimer.isActive() && FTimer.intervalAsDuration() == interval)
        return;
    FTimer.start(interval);
}

void TAddressBookSyncTimer::Tick()
{
    if (dmMain && dmMain->AppState() == TAppState::asLoggedIn)
        SyncNow();
}

bool TAddressBookSyncTimer::SyncNow()
{
    if (SyncUnderWay() || !dmMain || dmMain->AppState() != TAppState::asLoggedIn || !IsAddressBookSupported())
        return false;
    // Before a server is set up there is nothing to fetch, and nothing to complain about either.
    if (dmMain->ConnectionSettings().Server.trimmed().isEmpty() || !dmMain->TransportService())
        return false;
    Log(QStringLiteral("TAddressBookSyncTimer.SyncNow"));
    if (dmMain->CachedClientVersion() == -1) {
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
    const int32_t version = dmMain->CachedClientVersion();
    if (version < TfrmContextContact::cSyncClientVersion) {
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
    // Requests under way on the old connection fail now; that is no failure of the sync.
    const bool underWay = SyncUnderWay();
    FRequests->ForgetAll();
    if (underWay)
        emit SyncEnded(-1);
}

void TAddressBookSyncTimer::RunSync(const QByteArray& AAnswer)
{
    int count = -1;
    try {
        TMemTable table;
        if (!AAnswer.isEmpty())
            LoadDatasetStream(AAnswer, table);
        TVCardAddressBook book(TVCardAddressBook::DefaultFolder());
        count = SyncAddressBookFromList(book, table);
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const Exception& e) {
        Fail(e.Message());
        return;
    } catch (const std::exception& e) {
        Fail(QString::fromUtf8(e.what()));
        return;
    }
    Log(QStringLiteral("TAddressBookSyncTimer: %1 Kontakte synchronisiert").arg(count));
    if (frmMain)
        frmMain->ShowStatusNotice(QString());
    emit SyncEnded(count);
}

void TAddressBookSyncTimer::Fail(const QString& AMessage)
{
    const QString message =
        QStringLiteral("Die automatische Adressbuch-Synchronisierung ist fehlgeschlagen: ") + AMessage;
    Log(message);
    // Work the user did not start never interrupts with a box (which could also stand over the lock window):
    // the failure stays in the status bar until a sync works again.
    if (frmMain)
        frmMain->ShowStatusNotice(message);
    emit SyncEnded(-1);
}
