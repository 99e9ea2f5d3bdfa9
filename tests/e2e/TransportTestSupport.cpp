/*
 * Helpers for end-to-end transport tests. RawHttp is a plain libcurl client; the statistics
 * helpers read the demo server's /demo/stats through it. TStubServer runs an httplib server on a
 * loopback port in a background thread, and its handler uses ReadStubRequest and AnswerStub to
 * decode requests and encode answers with the SOAP packing code.
 */
#include "TransportTestSupport.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <csignal>

namespace {
// libcurl write callback: appends each chunk to the QByteArray passed as user data and reports all
// bytes as taken, since a shorter count makes libcurl abort the transfer.
size_t Collect(char* AData, size_t ASize, size_t ACount, void* AUser)
{
    static_cast<QByteArray*>(AUser)->append(AData, static_cast<qsizetype>(ASize * ACount));
    return ASize * ACount;
}
} // namespace

namespace {
QString RawStatistics(const TDemoServerProcess& AServer)
{
    // A GET, since no post message is given; https and the CA file are used when the server runs
    // TLS.
    const TRawAnswer answer = RawHttp(
        QStringLiteral("%1://127.0.0.1:%2/demo/stats").arg(AServer.Tls() ? "https" : "http").arg(AServer.Port()),
        nullptr, AServer.CaFile());
    return QString::fromUtf8(answer.Body).trimmed();
}
} // namespace

QString DemoStatistics(const TDemoServerProcess& AServer)
{
    // Keeps the first three space-separated fields: "logins=1 requests=3 logouts=1 sessions=0"
    // becomes "logins=1 requests=3 logouts=1".
    return RawStatistics(AServer).section(QLatin1Char(' '), 0, 2);
}

int DemoCounter(const TDemoServerProcess& AServer, const QString& AName)
{
    for (const QString& pair : RawStatistics(AServer).split(QLatin1Char(' ')))
        if (pair.startsWith(AName + QLatin1Char('=')))
            return pair.mid(AName.size() + 1).toInt();
    return -1;
}

TStubServer::TStubServer(THandler AHandler, bool AKeepAlive)
{
    // Only POSTs to this path reach the handler.
    FServer.Post("/soap/ITavAppWebService", std::move(AHandler));
    // A connection the client keeps open would hold up the stop for seconds.
    if (!AKeepAlive)
        FServer.set_keep_alive_max_count(1);
    else
        FServer.set_keep_alive_timeout(1);
    // Returns the chosen port, or a negative value when binding fails, which the check below
    // reports.
    FPort = FServer.bind_to_any_port("127.0.0.1");
    EXPECT_GT(FPort, 0);
    // Listens on its own thread; the destructor stops the server and joins the thread, in that
    // order, so listen returns before join.
    FThread = std::thread([this] { FServer.listen_after_bind(); });
}

TStubServer::~TStubServer()
{
    FServer.stop();
    FThread.join();
}

TConnectionSettings TStubServer::Settings() const
{
    TConnectionSettings settings;
    settings.Server = QStringLiteral("http://127.0.0.1");
    settings.Port = FPort;
    settings.Username = QStringLiteral("demo");
    settings.Password = QStringLiteral("demo");
    return settings;
}

TSoapBody ReadStubRequest(const httplib::Request& ARequest)
{
    return ReadSoapEnvelope(UnpackSoapMessage(QByteArray::fromStdString(ARequest.get_header_value("Content-Type")),
                                              QByteArray::fromStdString(ARequest.body))
                                .Envelope);
}

void AnswerStub(httplib::Response& AResponse, const QString& AOperation, const QList<TSoapValue>& AValues,
                const QList<TSoapAttachment>& AAttachments)
{
    const TSoapHttpMessage message =
        PackSoapMessage({}, WriteSoapEnvelope(AOperation + QStringLiteral("Response"), AValues), AAttachments);
    AResponse.set_content(message.Body.toStdString(), message.Header("Content-Type").toStdString());
}

TRawAnswer RawHttp(const QString& AUrl, const TSoapHttpMessage* APost, const QString& ACaFile)
{
    TRawAnswer answer;
    CURL* curl = curl_easy_init();
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    const QByteArray url = AUrl.toUtf8();
    const QByteArray caFile = ACaFile.toLocal8Bit();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.Body);
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    if (APost) {
        for (const TMimeHeader& header : APost->Headers)
            headers = curl_slist_append(headers, (header.Name + ": " + header.Value).constData());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // Setting post fields makes the request a POST; without APost it stays a GET.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, APost->Body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(APost->Body.size()));
    }
    // On failure only Error is filled and Status stays 0.
    if (curl_easy_perform(curl) != CURLE_OK) {
        answer.Error = QString::fromUtf8(error);
    } else {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.Status);
        char* contentType = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
        // A null content type, as when the server sends none, leaves ContentType empty.
        answer.ContentType = contentType;
    }
    // The header list must outlive the transfer, so it is freed only after perform.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}
