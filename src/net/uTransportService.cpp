#include "uTransportService.h"

#include "core/uSupport.h"
#include "net/uSoapHttp.h"

namespace {
TSoapHttpOptions HttpOptions(const TConnectionSettings& ASettings)
{
    TSoapHttpOptions options;
    options.ConnectTimeoutMs = cTransportConnectTimeoutMs;
    options.ReceiveTimeoutS = cTransportReceiveTimeoutMs / 1000;
    options.TLS12Only = ASettings.UseSSL;
    return options;
}

/// A non-empty answer text is the server's error message.
void CheckResult(const QString& AAnswer)
{
    if (!AAnswer.isEmpty())
        throw Exception(AAnswer);
}
} // namespace

TTransportService::TTransportService(const TConnectionSettings& AConnectSettings, QObject* AOwner)
    : FConnectSettings(AConnectSettings)
    , FOwner(AOwner)
{}

QString TTransportService::Endpoint() const
{
    return FConnectSettings.Server + QLatin1Char(':') + QString::number(FConnectSettings.Port) +
           QLatin1String(cSoapServicePath);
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

void TTransportService::ClearSession()
{
    SetSessionID(QString());
}

void TTransportService::Abort()
{
    FAborted = true;
}

void TTransportService::CheckNotAborted() const
{
    if (FAborted)
        throw Exception(QStringLiteral("Die Anfrage wurde abgebrochen."));
}

void TTransportService::EnsureSession()
{
    CheckNotAborted();
    if (!SessionID().isEmpty())
        return;
    const std::lock_guard login(FLoginCS);
    // Another thread may have logged in while this one waited for the lock.
    if (!SessionID().isEmpty())
        return;

    const TSoapHttpResponse response =
        SoapHttpPost(Endpoint(), BuildLoginMessage(FConnectSettings.Username, FConnectSettings.Password, QString()),
                     HttpOptions(FConnectSettings));
    const TSoapAnswer answer = ReadSoapAnswer(QStringLiteral("Login"), response);
    int32_t version = cDefaultClientVersion;
    if (!answer.Result.isEmpty()) {
        if (answer.Result.startsWith(QLatin1String(cServerErrorPrefix), Qt::CaseSensitive))
            throw Exception(answer.Result);
        bool ok = false;
        version = answer.Result.trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(answer.Result));
    }
    // Only a login that succeeded leaves a session behind, so that the next call tries again.
    FClientVersion = version;
    SetSessionID(answer.Values.value(QStringLiteral("aSessionID")));
    LogFmt("TTransportService.Login: client version %d", version);
}

void TTransportService::Login()
{
    EnsureSession();
}

void TTransportService::Logout()
{
    const QString session = SessionID();
    if (!session.isEmpty()) {
        const TSoapHttpResponse response =
            SoapHttpPost(Endpoint(), BuildLogoutMessage(session), HttpOptions(FConnectSettings));
        CheckResult(ReadSoapAnswer(QStringLiteral("Logout"), response).Result);
        ClearSession();
    }
    FClientVersion = -1;
}

void TTransportService::RequestBlob(int32_t ACmd, const QString& AExpr, QByteArray& AData)
{
    AData.clear();
    CheckNotAborted();
    EnsureSession();
    TSoapAnswer answer;
    for (int attempt = 1; attempt <= cRequestAttempts; ++attempt) {
        const TSoapHttpResponse response =
            SoapHttpPost(Endpoint(), BuildRequestMessage(SessionID(), ACmd, AExpr), HttpOptions(FConnectSettings));
        answer = ReadSoapAnswer(QStringLiteral("Request"), response);
        if (!answer.Result.startsWith(QLatin1String(cLostSessionPrefix), Qt::CaseInsensitive))
            break;
        // The session is gone either way; log in again only for the one repetition.
        ClearSession();
        if (attempt < cRequestAttempts)
            EnsureSession();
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
