#include "dMain.h"

#include "net/uDatasetStream.h"
#include "net/uTransportService.h"
#include "secure/dDatabase.h"
#include "secure/uEncryptionSupport.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "uStoreEvents.h"
#include "core/uSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TdmMain* dmMain = nullptr;

namespace {
constexpr int cCipherStreamBlockSize = 1048576;
// Jobs still waiting on the network when the program ends get this long before the pool is abandoned.
constexpr int cShutdownWaitMs = 2000;

void PostEvent(std::unique_ptr<TEvent> AEvent)
{
    TEventBus::Default().Post(std::move(AEvent));
}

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
} // namespace

TdmMain::TdmMain(QObject* AOwner)
    : QObject(AOwner)
    , FTransport(std::make_shared<TTransportSlot>())
{
    setObjectName(QStringLiteral("dmMain"));
    Log(QStringLiteral("TdmMain.DataModuleCreate begin"));
    // A data folder we create holds the user's data: owner only. An existing one (the working directory
    // with "localdata") keeps its permissions.
    const QString dataPath = GetLocalDataPath();
    if (!dataPath.isEmpty() && !QFileInfo::exists(dataPath) && QDir().mkpath(dataPath))
        QFile::setPermissions(dataPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FAppState = TAppState::asStarted;
    FCipher = std::make_unique<TCipherData>(cCipherStreamBlockSize);
    FThreadPool = new QThreadPool();
    Log(QStringLiteral("TdmMain.DataModuleCreate end"));
}

TdmMain::~TdmMain()
{
    Log(QStringLiteral("TdmMain.DataModuleDestroy begin"));
    StoreSettingsOnShutdown();
    try {
        Disconnect();
    } catch (const Exception& e) {
        Log(QStringLiteral("TdmMain.DataModuleDestroy: ") + e.Message());
    }
    FCipher.reset();
    FThreadPool->clear();
    if (FThreadPool->waitForDone(cShutdownWaitMs))
        delete FThreadPool;
    // else: a job still blocks on the network; the process is ending, so the pool is left to it.
    FThreadPool = nullptr;
    Log(QStringLiteral("TdmMain.DataModuleDestroy end"));
}

void TdmMain::FluxDispatch(std::unique_ptr<TFluxAction> AAction)
{
    if (!AAction)
        return;
    const int32_t type = AAction->ActionType();
    const QString expr = AAction->Expr();
    const QString expr2 = AAction->Expr2();
    const QString guid = AAction->Guid();
    LogFmt("TdmMain.FluxDispatch: %d, %s, %s", type, qUtf8Printable(expr), qUtf8Printable(guid));

    switch (type) {
    case cActionSettings:
        FSettings = RecordOf<TFluxSettingsAction>(*AAction).Settings();
        SaveSettingsIfConnected();
        break;
    case cActionConnectionSettings:
        FConnectionSettings = RecordOf<TFluxConnectionSettingsAction>(*AAction).ConnectionSettings();
        SaveConnectionSettingsIfConnected();
        ResetTransportService();
        CreateTransportService();
        break;
    case cActionStyleChanged:
        PostEvent(std::make_unique<TStoreStyleChangedEvent>(FSettings.UseStyle));
        break;
    case cActionDisconnected:
        PostEvent(
            std::make_unique<TStoreChangedEvent>(cActionDisconnected, QString(), QString(), QByteArray(), QString()));
        break;
    default:
        QueueRequest(type, expr, expr2, guid);
        break;
    }
}

void TdmMain::QueueRequest(int32_t ACmd, const QString& AExpr, const QString& AExpr2, const QString& AGuid)
{
    // The job holds copies and the shared slot, never the dispatcher itself.
    std::shared_ptr<TTransportSlot> slot = FTransport;
    FThreadPool->start([slot, ACmd, AExpr, AExpr2, AGuid] {
        try {
            ITransportServicePtr service;
            {
                const QMutexLocker lock(&slot->Mutex);
                service = slot->Service;
            }
            if (!service)
                throw Exception(QStringLiteral("Keine Verbindung zum Server eingerichtet."));
            QByteArray answer;
            service->RequestBlob(ACmd, ACmd == cCmdBriefcaseTabDocuments ? AExpr2 : AExpr, answer);
            if (!IsShareFileCommand(ACmd)) {
                PostEvent(std::make_unique<TStoreChangedEvent>(ACmd, AExpr, AExpr2, std::move(answer), AGuid));
                return;
            }
            std::optional<TDatasetFile> file = ReadDatasetFile(answer);
            if (!file)
                return;
            PostEvent(std::make_unique<TStoreShareButtonChangedEvent>(ACmd, file->Name, file->Extension,
                                                                      std::move(file->Content)));
        } catch (const std::exception& e) {
            const auto* known = dynamic_cast<const Exception*>(&e);
            PostEvent(std::make_unique<TStoreErrorEvent>(known ? known->Message() : QString::fromUtf8(e.what())));
        }
    });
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

void TdmMain::FluxUnSubscribe(const QObject* ASubscriber)
{
    TEventBus::Default().Unsubscribe(ASubscriber);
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
    const QMutexLocker lock(&FTransport->Mutex);
    return FTransport->Service;
}

void TdmMain::SetTransportService(ITransportServicePtr AService)
{
    const QMutexLocker lock(&FTransport->Mutex);
    FTransport->Service = std::move(AService);
}

void TdmMain::SetAppState(TAppState AValue)
{
    FAppState = AValue;
    if (AValue != TAppState::asLoggedIn || TransportService())
        return;
    LoadSettingsFromDB();
    LoadConnectionSettingsFromDB();
    CreateTransportService();
}

void TdmMain::ResetTransportService()
{
    ITransportServicePtr service = TransportService();
    if (!service)
        return;
    // A failing logout leaves the old service in place and reaches the caller.
    service->Logout();
    SetTransportService(nullptr);
    if (!QCoreApplication::closingDown())
        FluxDispatch(std::make_unique<TFluxAction>(QString(), cActionDisconnected, QString()));
}

bool TdmMain::WaitForJobs(int ATimeoutMs)
{
    return FThreadPool->waitForDone(ATimeoutMs);
}

void TdmMain::LoadSettingsFromDB()
{
    TdmDatabase* db = TdmDatabase::Instance();
    QuenorAssert(db && db->MetaDB().Connected(), "TdmMain.LoadSettingsFromDB", "meta database not connected");
    // A value that does not decode raises here and leaves the current record as it was.
    FSettings = db->MetaDB().LoadSettings();
    FluxDispatch(std::make_unique<TFluxAction>(NewGuidString(), cActionStyleChanged, QString()));
}

void TdmMain::LoadConnectionSettingsFromDB()
{
    TdmDatabase* db = TdmDatabase::Instance();
    QuenorAssert(db && db->DataDB().Connected(), "TdmMain.LoadConnectionSettingsFromDB", "data database not connected");
    FConnectionSettings = db->DataDB().LoadConnectionSettings();
}

void TdmMain::CreateTransportService()
{
    SetTransportService(std::make_shared<TTransportService>(FConnectionSettings, this));
}

void TdmMain::SaveSettingsIfConnected()
{
    TdmDatabase* db = TdmDatabase::Instance();
    if (db && db->MetaDB().Connected())
        db->MetaDB().SaveSettings(FSettings);
}

void TdmMain::SaveConnectionSettingsIfConnected()
{
    TdmDatabase* db = TdmDatabase::Instance();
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
