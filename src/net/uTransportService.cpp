#include "uTransportService.h"

#include "core/uConvert.h"
#include "core/uSupport.h"
#include "net/uConnectionSecurity.h"
#include "secure/uSecureMemory.h"

#include <chrono>
#include <new>

namespace {
/// How often a request that waits for another's login looks whether it was cancelled.
constexpr int cLoginWaitStepMs = 25;

/// A non-empty answer text is the server's error message.
void CheckResult(const QString& AAnswer)
{
    if (!AAnswer.isEmpty())
        throw Exception(AAnswer);
}

/// Reads the answer; memory running out while it is unpacked is a failure of the request, not of the program.
TSoapAnswer ReadAnswer(const QString& AOperation, TSoapHttpResponse&& AResponse)
{
    try {
        return ReadSoapAnswer(AOperation, std::move(AResponse));
    } catch (const std::bad_alloc&) {
        throw ESOAPHTTPException(QString::fromUtf8(cOutOfMemoryMessage));
    }
}
/// The settings without the password, which the service keeps in locked memory instead.
TConnectionSettings WithoutPassword(TConnectionSettings ASettings)
{
    WipeKeyMaterial(ASettings.Password);
    return ASettings;
}

/// Wipes the request body that carried the password once it was sent, also when sending failed.
class TWipeRequestBody
{
public:
    explicit TWipeRequestBody(QByteArray& ABody)
        : FBody(ABody)
    {}
    ~TWipeRequestBody() { WipeKeyMaterial(FBody); }
    TWipeRequestBody(const TWipeRequestBody&) = delete;
    TWipeRequestBody& operator=(const TWipeRequestBody&) = delete;

private:
    QByteArray& FBody;
};
} // namespace

TTransportService::TTransportService(const TConnectionSettings& AConnectSettings, QObject* AOwner)
    : FConnectSettings(WithoutPassword(AConnectSettings))
    , FPassword(AConnectSettings.Password.constData(), size_t(AConnectSettings.Password.size()) * sizeof(QChar))
    , FOwner(AOwner)
{}

QString TTransportService::Endpoint() const
{
    // "http://host/" + ":port" would make the port part of the path and send the request to the default port.
    QString server = FConnectSettings.Server;
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    return server + QLatin1Char(':') + QString::number(FConnectSettings.Port) + QLatin1String(cSoapServicePath);
}

TSoapHttpOptions TTransportService::RequestOptions(const std::atomic<bool>* ACancel) const
{
    TSoapHttpOptions options;
    options.ConnectTimeoutMs = cTransportConnectTimeoutMs;
    options.ReceiveTimeoutS = cTransportReceiveTimeoutMs / 1000;
    options.TotalTimeoutMs = cTransportTotalTimeoutMs;
    options.MaxAnswerBytes = FConnectSettings.MaxAnswerBytes;
    options.TLS12OrNewer = FConnectSettings.UseSSL;
    options.Abort = &FAborted;
    options.Cancel = ACancel;
    return options;
}

QString TTransportService::SessionID() const
{
    const std::lock_guard lock(FSessionLock);
    return FSessionID;
}

void TTransportService::SetSessionID(const QString& ASessionID)
{
    const std::lock_guard lock(FSessionLock);
    FSessionID = ASessionID;
}

void TTransportService::DropSession(const QString& ASessionID)
{
    const std::lock_guard lock(FSessionLock);
    if (FSessionID == ASessionID)
        FSessionID.clear();
}

void TTransportService::Abort()
{
    FAborted = true;
}

void TTransportService::CheckNotAborted(const std::atomic<bool>* ACancel) const
{
    if (FAborted || (ACancel && ACancel->load()))
        throw ESOAPHTTPException(QString::fromUtf8(cRequestAbortedMessage));
}

QString TTransportService::EnsureSession(const std::atomic<bool>* ACancel)
{
    CheckNotAborted(ACancel);
    QString session = SessionID();
    if (!session.isEmpty())
        return session;
    std::unique_lock login(FLoginCS, std::defer_lock);
    while (!login.try_lock_for(std::chrono::milliseconds(cLoginWaitStepMs)))
        CheckNotAborted(ACancel);
    // Another thread may have logged in while this one waited for the lock, or the service was aborted.
    CheckNotAborted(ACancel);
    session = SessionID();
    if (!session.isEmpty())
        return session;

    // Checked before the password is put into a request: a refused login sends nothing.
    if (!FConnectSettings.ClearTextAllowed && SendsPasswordInTheClear(FConnectSettings.Server))
        throw Exception(QString::fromUtf8(cClearTextLoginRefused));
    QString password(reinterpret_cast<const QChar*>(FPassword.Data()), qsizetype(FPassword.Size() / sizeof(QChar)));
    TSoapHttpMessage request = BuildLoginMessage(FConnectSettings.Username, password, QString());
    WipeKeyMaterial(password);
    const TWipeRequestBody wipeRequest(request.Body);
    const TSoapAnswer answer =
        ReadAnswer(QStringLiteral("Login"), SoapHttpPost(Endpoint(), request, RequestOptions(ACancel)));
    int32_t version = cDefaultClientVersion;
    if (!answer.Result.isEmpty()) {
        if (answer.Result.startsWith(QLatin1String(cServerErrorPrefix), Qt::CaseSensitive))
            throw Exception(answer.Result);
        version = StrToInt(answer.Result);
    }
    // Only a login that succeeded leaves a session behind, so that the next call tries again.
    FClientVersion = version;
    session = answer.Values.value(QStringLiteral("aSessionID"));
    SetSessionID(session);
    LogFmt("TTransportService.Login: client version %d", version);
    return session;
}

void TTransportService::Login()
{
    (void)EnsureSession();
}

void TTransportService::Logout()
{
    // No login runs meanwhile, and none can have started yet that would leave a session behind.
    const std::lock_guard login(FLoginCS);
    const QString session = SessionID();
    if (!session.isEmpty()) {
        TSoapHttpOptions options = RequestOptions();
        options.TotalTimeoutMs = cTransportLogoutTimeoutMs;
        options.Abort = nullptr;
        CheckResult(ReadAnswer(QStringLiteral("Logout"), SoapHttpPost(Endpoint(), BuildLogoutMessage(session), options))
                        .Result);
        DropSession(session);
    }
    FClientVersion = -1;
}

void TTransportService::RequestBlob(int32_t ACmd, const QString& AExpr, QByteArray& AData,
                                    const std::atomic<bool>* ACancel)
{
    AData.clear();
    QString session = EnsureSession(ACancel);
    TSoapAnswer answer;
    for (int attempt = 1; attempt <= cRequestAttempts; ++attempt) {
        answer =
            ReadAnswer(QStringLiteral("Request"),
                       SoapHttpPost(Endpoint(), BuildRequestMessage(session, ACmd, AExpr), RequestOptions(ACancel)));
        if (!answer.Result.startsWith(QLatin1String(cLostSessionPrefix), Qt::CaseInsensitive))
            break;
        // The session that failed is gone; another thread may already have made the next one.
        DropSession(session);
        if (attempt < cRequestAttempts)
            session = EnsureSession(ACancel);
    }
    CheckResult(answer.Result);
    if (!answer.HasAttachment)
        throw Exception(QStringLiteral("Die Antwort des Servers enthält keinen Anhang"));
    AData = std::move(answer.Attachment);
}

int32_t TTransportService::ClientVersion()
{
    if (FClientVersion == -1)
        Login();
    return FClientVersion;
}
