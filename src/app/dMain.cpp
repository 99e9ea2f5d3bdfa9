#include "dMain.h"

#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "net/uDatasetStream.h"
#include "net/uSoapMessage.h"
#include "net/uNetworkErrors.h"
#include "net/uTransportService.h"
#include "secure/dDatabase.h"
#include "secure/uEncryptionSupport.h"
#include "uAnswerCache.h"
#include "uStoreEvents.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
constexpr int cCipherStreamBlockSize = 1048576;
// At the end the logouts get this long to reach the server; then they are aborted as well.
constexpr int cLogoutGraceMs = 1000;
// The program ends within this time whatever the server does; a job still blocked then is abandoned.
constexpr int cShutdownWaitMs = 1500;

// The settings actions must come as their own classes; anything else is a programming error.
template <typename TAction> const TAction& RecordOf(const TFluxAction& AAction)
{
    const auto* action = dynamic_cast<const TAction*>(&AAction);
    QuenorAssert(action != nullptr, "TdmMain.FluxDispatch", "settings action of the wrong class");
    return *action;
}

bool IsShareFileCommand(int32_t ACmd)
{
    return ACmd >= cCmdDocumentFileSave && ACmd <= cCmdDocumentFileShare;
}

bool IsLocalAction(int32_t AType)
{
    return AType >= cActionSettings && AType <= cActionDisconnected;
}

// The event an asker receives for the server's answer bytes, fresh or from the offline copy.
std::shared_ptr<TStoreChangedEvent> AnswerEvent(int32_t ACmd, const QString& AExpr, const QString& AExpr2,
                                                const QByteArray& AAnswer, const QString& AGuid)
{
    if (!IsShareFileCommand(ACmd))
        return std::make_shared<TStoreChangedEvent>(ACmd, AExpr, AExpr2, AAnswer, AGuid);
    if (std::optional<TDatasetFile> file = ReadDatasetFile(AAnswer))
        return std::make_shared<TStoreShareButtonChangedEvent>(ACmd, file->Name, file->Extension,
                                                               std::move(file->Content), AExpr, AGuid);
    // The asker waits for the file; it must learn that none comes.
    throw Exception(QStringLiteral("Das Dokument enthält keine Datei."));
}
} // namespace

TdmMain::TdmMain(TdmDatabase* ADatabase, QObject* AOwner)
    : QObject(AOwner)
    , FDatabase(ADatabase)
    , FBus([this](const QString& AMessage) { ReportError(AMessage); })
    , FJobs(std::make_shared<TJobContext>())
{
    FJobs->Owner = this;
    setObjectName(QStringLiteral("dmMain"));
    Log(QStringLiteral("TdmMain.DataModuleCreate begin"));
    // A data folder we create holds the user's data: owner only. An existing one (the working directory
    // with "localdata") keeps its permissions.
    const QString dataPath = GetLocalDataPath();
    if (!dataPath.isEmpty() && !EnsurePrivateFolder(dataPath, TExistingFolder::efKeep))
        Log(QStringLiteral("TdmMain.DataModuleCreate: cannot create ") + dataPath);
    FAppState = TAppState::asStarted;
    FCipher = std::make_unique<TCipherData>(cCipherStreamBlockSize);
    FThreadPool = new QThreadPool();
    Log(QStringLiteral("TdmMain.DataModuleCreate end"));
}

TdmMain::~TdmMain()
{
    Log(QStringLiteral("TdmMain.DataModuleDestroy begin"));
    QElapsedTimer shutdown;
    shutdown.start();
    StoreSettingsOnShutdown();
    {
        // From here on a job that still ends posts nothing: its window and this dispatcher are gone.
        const QMutexLocker lock(&FJobs->Mutex);
        FJobs->Owner = nullptr;
    }
    // Requests not started yet are dropped; those under way are aborted with the service.
    FThreadPool->clear();
    Disconnect();
    if (!FThreadPool->waitForDone(cLogoutGraceMs)) {
        // The server takes the logouts but does not answer them.
        std::vector<ITransportServicePtr> loggingOut;
        {
            const QMutexLocker lock(&FJobs->Mutex);
            loggingOut = FJobs->LoggingOut;
        }
        for (const ITransportServicePtr& service : loggingOut)
            service->Abort();
    }
    if (FThreadPool->waitForDone(std::max(0, cShutdownWaitMs - int(shutdown.elapsed()))))
        delete FThreadPool;
    // else: a job still blocks on the network; the process is ending, so the pool is left to it. It holds
    // only its own copies and the shared context, and posts nothing any more.
    FThreadPool = nullptr;
    FCipher.reset();
    Log(QStringLiteral("TdmMain.DataModuleDestroy end"));
}

void TdmMain::FluxDispatch(std::unique_ptr<TFluxAction> AAction)
{
    if (!AAction)
        return;
    LogFmt("TdmMain.FluxDispatch: %d, %s, %s", AAction->ActionType(), qUtf8Printable(AAction->Expr()),
           qUtf8Printable(AAction->Guid()));
    QuenorAssert(IsLocalAction(AAction->ActionType()), "TdmMain.FluxDispatch", "a server command needs an asker");
    RunLocalAction(*AAction);
}

void TdmMain::RunLocalAction(const TFluxAction& AAction)
{
    switch (AAction.ActionType()) {
    case cActionSettings:
        FSettings = RecordOf<TFluxSettingsAction>(AAction).Settings();
        SaveSettingsIfConnected();
        emit SettingsChanged();
        break;
    case cActionConnectionSettings:
        FConnectionSettings = RecordOf<TFluxConnectionSettingsAction>(AAction).ConnectionSettings();
        FConnectionSettings.ClearTextAllowed =
            ClearTextAnswer(FConnectionSettings.Server, FConnectionSettings.Port).value_or(false);
        SaveConnectionSettingsIfConnected();
        ResetTransportService();
        CreateTransportService();
        break;
    case cActionStyleChanged:
        FBus.Post(std::make_unique<TStoreStyleChangedEvent>(FSettings.UseStyle));
        break;
    case cActionDisconnected:
        FBus.Post(
            std::make_unique<TStoreChangedEvent>(cActionDisconnected, QString(), QString(), QByteArray(), QString()));
        break;
    default:
        break;
    }
}

QString TdmMain::Request(std::unique_ptr<TFluxAction> AAction, QObject* AAsker, TAnswerProc AOnAnswer,
                         TRequestErrorProc AOnError, TCachedAnswerProc AOnCached)
{
    QuenorAssert(AAction != nullptr, "TdmMain.Request", "no action");
    if (IsLocalAction(AAction->ActionType()) || !AOnCached || !FAnswerCache)
        return Request(std::move(AAction), AAsker, std::move(AOnAnswer), std::move(AOnError));
    if (AAction->Guid().isEmpty())
        AAction->SetGuid(NewGuidString());
    const QString guid = AAction->Guid();
    const TAnswerKey key{OfflineScope(), AAction->ActionType(), AAction->Expr(), AAction->Expr2()};
    // The copy is queued before the request goes out, so that it reaches the asker before any outcome.
    std::shared_ptr<TStoreChangedEvent> copy;
    try {
        if (FAnswerCache->Available()) {
            if (const std::optional<TCachedAnswer> stored = FAnswerCache->Lookup(key)) {
                try {
                    copy = AnswerEvent(key.Cmd, key.Expr, key.Expr2, stored->Data, guid);
                    copy->SetStoredAt(stored->StoredAt);
                } catch (const Exception& e) {
                    LogFmt("TdmMain.Request: offline copy of %d, %s dropped: %s", key.Cmd, qUtf8Printable(key.Expr),
                           qUtf8Printable(e.Message()));
                    FAnswerCache->Drop(key);
                }
            }
        }
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const Exception& e) {
        // Without its copy the request still goes to the server.
        Log(QStringLiteral("TdmMain.Request: offline copies not readable: ") + e.Message());
    }
    if (copy)
        QMetaObject::invokeMethod(
            this, [this, guid, copy] { DeliverCached(guid, copy); }, Qt::QueuedConnection);
    Request(std::move(AAction), AAsker, std::move(AOnAnswer), std::move(AOnError));
    TPendingRequest& request = FPending[guid];
    request.OnCached = std::move(AOnCached);
    request.Copy = copy;
    return guid;
}

QString TdmMain::OfflineScope() const
{
    return FConnectionSettings.Server + QLatin1Char(':') + QString::number(FConnectionSettings.Port) +
           QLatin1Char('/') + FConnectionSettings.Username;
}

void TdmMain::DeliverCached(const QString& AGuid, const std::shared_ptr<const TStoreChangedEvent>& ACopy)
{
    const auto pending = FPending.constFind(AGuid);
    if (pending == FPending.cend() || !pending->Asker || !pending->OnCached)
        return;
    // A copy: the asker may ask again from its handler, which changes the table of pending requests.
    const TPendingRequest request = *pending;
    try {
        request.OnCached(*ACopy);
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const Exception& e) {
        // A copy the window cannot show is worth nothing; the server's answer follows anyway.
        LogFmt("TdmMain.DeliverCached: offline copy of %d, %s dropped: %s", request.Cmd, qUtf8Printable(request.Expr),
               qUtf8Printable(e.Message()));
        const TAnswerKey key{OfflineScope(), request.Cmd, request.Expr, request.Expr2};
        if (const auto still = FPending.find(AGuid); still != FPending.end())
            still->Copy.reset();
        try {
            if (FAnswerCache)
                FAnswerCache->Drop(key);
        } catch (const Exception& dropError) {
            Log(QStringLiteral("TdmMain.DeliverCached: ") + dropError.Message());
        }
    }
}

QString TdmMain::Request(std::unique_ptr<TFluxAction> AAction, QObject* AAsker, TAnswerProc AOnAnswer,
                         TRequestErrorProc AOnError)
{
    QuenorAssert(AAction != nullptr, "TdmMain.Request", "no action");
    if (AAction->Guid().isEmpty())
        AAction->SetGuid(NewGuidString());
    const int32_t type = AAction->ActionType();
    const QString expr = AAction->Expr();
    const QString guid = AAction->Guid();
    LogFmt("TdmMain.Request: %d, %s, %s", type, qUtf8Printable(expr), qUtf8Printable(guid));
    QuenorAssert(!FPending.contains(guid), "TdmMain.Request", "a request GUID was used twice");
    FPending.insert(guid, TPendingRequest{type, expr, AAction->Expr2(), QPointer<QObject>(AAsker), std::move(AOnAnswer),
                                          std::move(AOnError), false, {}, {}, nullptr});

    if (!IsLocalAction(type)) {
        TPendingRequest& pending = FPending[guid];
        pending.Counted = true;
        pending.Cancel = std::make_shared<std::atomic<bool>>(false);
        ++FRequestsUnderWay;
        emit RequestsUnderWayChanged(FRequestsUnderWay);
        QueueRequest(type, expr, AAction->Expr2(), guid, pending.Cancel);
        return guid;
    }
    // A local action fails the way a server request does: its asker hears of it, nothing is thrown through
    // the event loop. The outcome follows later, as a server's does, so the asker never sees it before
    // Request has returned.
    std::shared_ptr<const TEvent> outcome;
    try {
        RunLocalAction(*AAction);
        outcome = std::make_shared<TStoreChangedEvent>(type, expr, AAction->Expr2(), QByteArray(), guid);
    } catch (const Exception& e) {
        if (dynamic_cast<const EAssertionFailed*>(&e))
            throw;
        outcome = std::make_shared<TStoreErrorEvent>(e.Message(), type, expr, guid);
    }
    QMetaObject::invokeMethod(
        this, [this, guid, outcome] { Deliver(guid, outcome); }, Qt::QueuedConnection);
    return guid;
}

void TdmMain::QueueRequest(int32_t ACmd, const QString& AExpr, const QString& AExpr2, const QString& AGuid,
                           std::shared_ptr<std::atomic<bool>> ACancel)
{
    // The job holds copies and the shared context, never the dispatcher itself.
    std::shared_ptr<TJobContext> context = FJobs;
    FThreadPool->start([context, ACmd, AExpr, AExpr2, AGuid, ACancel] {
        std::shared_ptr<const TEvent> outcome;
        QByteArray raw;
        ITransportServicePtr service;
        try {
            {
                const QMutexLocker lock(&context->Mutex);
                service = context->Service;
            }
            if (ACancel->load())
                throw ESOAPHTTPException(QString::fromUtf8(cRequestAbortedMessage));
            if (!service)
                throw Exception(QStringLiteral("Keine Verbindung zum Server eingerichtet."));
            service->RequestBlob(ACmd, ACmd == cCmdBriefcaseTabDocuments ? AExpr2 : AExpr, raw, ACancel.get());
            outcome = AnswerEvent(ACmd, AExpr, AExpr2, raw, AGuid);
        } catch (const ESOAPHTTPException& e) {
            const auto* transport = dynamic_cast<const TTransportService*>(service.get());
            const QString server = transport ? ServerOfUrl(transport->Endpoint()) : QString();
            const TNetworkFailure failure = NetworkFailure(e.CurlCode(), e.HttpStatus(), server, e.Message());
            auto error = std::make_shared<TStoreErrorEvent>(failure.Text, ACmd, AExpr, AGuid);
            if (failure.Text != e.Message())
                error->SetDetail(e.Message());
            // A failure of the library that the table does not know, where it reached no server, still counts.
            error->SetServerUnreachable(failure.Unreachable || dynamic_cast<const EServerUnreachable*>(&e) != nullptr);
            error->SetCancelled(ACancel->load() && failure.Kind == TNetworkFailureKind::nfkNone);
            outcome = std::move(error);
        } catch (const Exception& e) {
            outcome = std::make_shared<TStoreErrorEvent>(e.Message(), ACmd, AExpr, AGuid);
        } catch (const std::exception& e) {
            outcome = std::make_shared<TStoreErrorEvent>(QString::fromUtf8(e.what()), ACmd, AExpr, AGuid);
        } catch (...) {
            outcome = std::make_shared<TStoreErrorEvent>(QStringLiteral("Unbekannter Fehler bei der Anfrage."), ACmd,
                                                         AExpr, AGuid);
        }
        if (dynamic_cast<const TStoreErrorEvent*>(outcome.get()))
            raw.clear();
        FinishRequest(context, AGuid, std::move(outcome), std::move(raw));
    });
}

void TdmMain::FinishRequest(const std::shared_ptr<TJobContext>& AContext, const QString& AGuid,
                            std::shared_ptr<const TEvent> AOutcome, QByteArray ARaw)
{
    // Held while queueing, so the dispatcher cannot go away between the check and the call; a call queued
    // to a dispatcher that goes away later is dropped with it.
    const QMutexLocker lock(&AContext->Mutex);
    TdmMain* owner = AContext->Owner;
    if (!owner)
        return;
    QMetaObject::invokeMethod(
        owner, [owner, AGuid, AOutcome, ARaw] { owner->Deliver(AGuid, AOutcome, ARaw); }, Qt::QueuedConnection);
}

void TdmMain::Deliver(const QString& AGuid, const std::shared_ptr<const TEvent>& AOutcome, const QByteArray& ARaw)
{
    const auto pending = FPending.constFind(AGuid);
    if (pending == FPending.cend())
        return;
    const TPendingRequest request = *pending;
    FPending.erase(pending);
    std::shared_ptr<const TEvent> outcome = AOutcome;
    const auto* error = dynamic_cast<const TStoreErrorEvent*>(outcome.get());
    if (error)
        Log(QStringLiteral("TdmMain.Request failed: ") + AGuid + QStringLiteral(", ") + error->Data() +
            (error->Detail().isEmpty() ? QString() : QStringLiteral(" (") + error->Detail() + QLatin1Char(')')));
    if (request.Counted) {
        // Any answer of the server shows that it can be reached; the notice goes before the asker renders.
        if (error && error->ServerUnreachable())
            SetUnreachable(error->Data(), error->Detail());
        else if (!error)
            SetUnreachable({}, {});
    }
    if (request.OnCached && FAnswerCache) {
        if (!error) {
            try {
                FAnswerCache->Store(TAnswerKey{OfflineScope(), request.Cmd, request.Expr, request.Expr2}, ARaw);
            } catch (const EAssertionFailed&) {
                throw;
            } catch (const Exception& e) {
                Log(QStringLiteral("TdmMain.Deliver: offline copy not stored: ") + e.Message());
            }
        } else if (error->ServerUnreachable() && request.Copy) {
            // Offline: the asker keeps reading what it had, and learns how old it is.
            outcome = request.Copy;
            error = nullptr;
        }
    }
    // The asker sees its outcome before the count of requests under way drops.
    if (request.Asker) {
        try {
            if (error) {
                if (request.OnError)
                    request.OnError(*error);
            } else if (const auto* answer = dynamic_cast<const TStoreChangedEvent*>(outcome.get())) {
                if (request.OnAnswer)
                    request.OnAnswer(*answer);
            }
        } catch (const EAssertionFailed&) {
            throw;
        } catch (const Exception& e) {
            ReportError(e.Message());
        }
    } else {
        LogFmt("TdmMain.Deliver: the asker of %s is gone", qUtf8Printable(AGuid));
    }
    emit RequestFinished(request.Cmd, request.Expr, request.Expr2, error != nullptr);
    if (request.Counted) {
        --FRequestsUnderWay;
        emit RequestsUnderWayChanged(FRequestsUnderWay);
    }
}

void TdmMain::CancelRequest(const QString& AGuid)
{
    const auto pending = FPending.constFind(AGuid);
    if (pending != FPending.cend() && pending->Cancel) {
        LogFmt("TdmMain.CancelRequest: %s", qUtf8Printable(AGuid));
        pending->Cancel->store(true);
    }
}

void TdmMain::CancelRequests()
{
    for (const TPendingRequest& pending : std::as_const(FPending))
        if (pending.Cancel)
            pending.Cancel->store(true);
}

void TdmMain::SetUnreachable(const QString& AText, const QString& ADetail)
{
    // The library's words differ from failure to failure (the milliseconds it tried); the notice changes only
    // when what the user reads does.
    FUnreachableDetail = ADetail;
    if (AText == FUnreachableText)
        return;
    FUnreachableText = AText;
    emit ServerReachabilityChanged();
}

bool TdmMain::HandleAppEvent(TApplicationEvent AAppEvent)
{
    static const char* const names[] = {"FinishedLaunching", "BecameActive",         "WillBecomeInactive",
                                        "EnteredBackground", "WillBecomeForeground", "WillTerminate",
                                        "LowMemory",         "TimeChange",           "OpenURL"};
    Log(QString(22, QLatin1Char('-')));
    Log(QStringLiteral("TdmMain.HandleAppEvent: ") + QLatin1String(names[static_cast<int>(AAppEvent)]));
    return false;
}

void TdmMain::ReportError(const QString& AMessage)
{
    Log(QStringLiteral("Error: ") + AMessage);
    emit ErrorReported(AMessage);
}

void TdmMain::FluxUnSubscribe(const QObject* ASubscriber)
{
    FBus.Unsubscribe(ASubscriber);
}

void TdmMain::Disconnect()
{
    Log(QStringLiteral("TdmMain.Disconnect begin"));
    ResetTransportService();
    Log(QStringLiteral("TdmMain.Disconnect end"));
}

double TdmMain::GetPasswordStrength(const QString& APassword) const
{
    return static_cast<double>(TCipherData::PassphraseQuality(APassword));
}

ITransportServicePtr TdmMain::TransportService() const
{
    const QMutexLocker lock(&FJobs->Mutex);
    return FJobs->Service;
}

int32_t TdmMain::CachedClientVersion() const
{
    const ITransportServicePtr service = TransportService();
    return service ? service->CachedClientVersion() : -1;
}

void TdmMain::SetTransportService(ITransportServicePtr AService)
{
    const QMutexLocker lock(&FJobs->Mutex);
    FJobs->Service = std::move(AService);
}

void TdmMain::SetAppState(TAppState AValue)
{
    const TAppState previous = FAppState;
    FAppState = AValue;
    // Unlocking finds the service of the login still there.
    const bool login = AValue == TAppState::asLoggedIn && !TransportService();
    if (login) {
        LoadSettingsFromDB();
        LoadConnectionSettingsFromDB();
        CreateTransportService();
    }
    emit AppStateChanged(previous, AValue);
    if (login)
        emit LoggedIn();
}

void TdmMain::ResetTransportService()
{
    ITransportServicePtr service;
    {
        const QMutexLocker lock(&FJobs->Mutex);
        service = std::exchange(FJobs->Service, nullptr);
        if (service)
            FJobs->LoggingOut.push_back(service);
    }
    if (!service)
        return;
    // What was said about the old server does not hold for the next one.
    SetUnreachable({}, {});
    // Requests under way on the old service fail now, and it logs in no more. The session is ended on the
    // pool: neither a slow nor an unreachable server holds the GUI, and whatever the server answers, the
    // service is released and what follows (new settings, a new database) goes ahead.
    service->Abort();
    std::shared_ptr<TJobContext> context = FJobs;
    FThreadPool->start([context, service] {
        try {
            service->Logout();
        } catch (const std::exception& e) {
            Log(QStringLiteral("TdmMain.ResetTransportService: ") + QString::fromUtf8(e.what()));
        }
        const QMutexLocker lock(&context->Mutex);
        std::erase(context->LoggingOut, service);
    });
    if (!QCoreApplication::closingDown())
        FluxDispatch(std::make_unique<TFluxAction>(QString(), cActionDisconnected, QString()));
}

bool TdmMain::WaitForJobs(int ATimeoutMs)
{
    return FThreadPool->waitForDone(ATimeoutMs);
}

void TdmMain::LoadSettingsFromDB()
{
    TdmDatabase* db = FDatabase;
    QuenorAssert(db && db->MetaDB().Connected(), "TdmMain.LoadSettingsFromDB", "meta database not connected");
    // A value that does not decode raises here and leaves the current record as it was.
    FSettings = db->MetaDB().LoadSettings();
    FluxDispatch(std::make_unique<TFluxAction>(NewGuidString(), cActionStyleChanged, QString()));
}

void TdmMain::LoadConnectionSettingsFromDB()
{
    TdmDatabase* db = FDatabase;
    QuenorAssert(db && db->DataDB().Connected(), "TdmMain.LoadConnectionSettingsFromDB", "data database not connected");
    FConnectionSettings = db->DataDB().LoadConnectionSettings();
    FConnectionSettings.ClearTextAllowed =
        ClearTextAnswer(FConnectionSettings.Server, FConnectionSettings.Port).value_or(false);
}

namespace {
QString ClearTextAnswerTag(const QString& AServer, int32_t APort)
{
    QString server = AServer.trimmed().toLower();
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    const QByteArray key = (server + QLatin1Char(':') + QString::number(APort)).toUtf8();
    return QStringLiteral("CLEARTEXTLOGIN_") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex());
}
} // namespace

std::optional<bool> TdmMain::ClearTextAnswer(const QString& AServer, int32_t APort) const
{
    TdmDatabase* db = FDatabase;
    if (!db || !db->DataDB().Connected())
        return std::nullopt;
    const QString value = db->DataDB().GetMetaFieldValue(ClearTextAnswerTag(AServer, APort));
    if (value.isEmpty())
        return std::nullopt;
    return value == QLatin1String("1");
}

void TdmMain::SetClearTextAnswer(const QString& AServer, int32_t APort, bool AAllowed)
{
    TdmDatabase* db = FDatabase;
    if (db && db->DataDB().Connected())
        db->DataDB().SetMetaFieldValue(ClearTextAnswerTag(AServer, APort), AAllowed ? "1" : "0");
    const bool current =
        ClearTextAnswerTag(AServer, APort) == ClearTextAnswerTag(FConnectionSettings.Server, FConnectionSettings.Port);
    if (!current || FConnectionSettings.ClearTextAllowed == AAllowed)
        return;
    FConnectionSettings.ClearTextAllowed = AAllowed;
    if (TransportService()) {
        ResetTransportService();
        CreateTransportService();
    }
}

void TdmMain::CreateTransportService()
{
    SetTransportService(std::make_shared<TTransportService>(FConnectionSettings, this));
}

void TdmMain::SaveSettingsIfConnected()
{
    TdmDatabase* db = FDatabase;
    if (db && db->MetaDB().Connected())
        db->MetaDB().SaveSettings(FSettings);
}

void TdmMain::SaveConnectionSettingsIfConnected()
{
    TdmDatabase* db = FDatabase;
    if (db && db->DataDB().Connected())
        db->DataDB().SaveConnectionSettings(FConnectionSettings);
}

void TdmMain::StoreSettingsOnShutdown()
{
    // Each record is stored on its own, so a failure of one does not lose the other.
    try {
        SaveSettingsIfConnected();
    } catch (const Exception& e) {
        Log(QStringLiteral("TdmMain.DataModuleDestroy: ") + e.Message());
    }
    try {
        SaveConnectionSettingsIfConnected();
    } catch (const Exception& e) {
        Log(QStringLiteral("TdmMain.DataModuleDestroy: ") + e.Message());
    }
}
