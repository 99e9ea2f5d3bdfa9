/*
 * Tests how curl error codes and HTTP statuses are turned into a failure kind, an "unreachable"
 * flag and a German sentence that names the server. The first table calls NetworkFailure directly
 * with a code, a status and the library's own message, and checks the full text the user would
 * read. The second table causes real transfers through SoapHttpPost: to a closed port, an
 * unresolvable host, a listener that never answers, and a plain-HTTP demo server reached over
 * https. Each exception caught there goes through the same NetworkFailure call. ServerOfUrl
 * supplies the host:port form that both the wording and the checks rely on.
 */
#include "net/uNetworkErrors.h"
#include "net/uSoapHttp.h"
#include "net/uSoapMessage.h"

#include "TestDemoServer.h"
#include "TestSupport.h"

#include <QTcpServer>

#include <curl/curl.h>

#include <optional>

namespace {
// Server in host:port form; NetworkFailure receives it and every expected text in the wording
// table quotes it unchanged.
const QString cServer = QStringLiteral("dms.example:8443");

// One row of the wording table: the inputs given to NetworkFailure (curl code, HTTP status,
// library message) and the kind, flag and text expected back. Name becomes the suffix of the test
// name.
struct TWordingCase
{
    const char* Name;
    long CurlCode;
    int HttpStatus;
    const char* Technical;
    TNetworkFailureKind Kind;
    // In the table this is false for an invalid address, HTTP 404, HTTP 407 and the program's own
    // message, and true for every other row.
    bool Unreachable;
    /// The text the user reads, in full.
    const char* Text;
};

class NetworkFailureWording : public testing::TestWithParam<TWordingCase>
{
};

TEST_P(NetworkFailureWording, SaysWhatHappenedAndWhatToDo)
{
    const TWordingCase& c = GetParam();
    // The server is passed apart from the technical message, so the text can name the server
    // without quoting the library's words.
    const TNetworkFailure failure = NetworkFailure(c.CurlCode, c.HttpStatus, cServer, QString::fromUtf8(c.Technical));
    EXPECT_EQ(failure.Kind, c.Kind);
    EXPECT_EQ(failure.Unreachable, c.Unreachable);
    EXPECT_EQ(failure.Text, QString::fromUtf8(c.Text));
    // The technical words of the library never reach the user.
    if (c.CurlCode != 0 || c.HttpStatus != 0) {
        // This check only runs when a code or status is set. With both at zero the message is the
        // program's own sentence and is expected verbatim (the own_message row), so it would
        // always fail there.
        EXPECT_FALSE(failure.Text.contains(QString::fromUtf8(c.Technical))) << failure.Text.toStdString();
    }
}

// Two rows share CURLE_SSL_CONNECT_ERROR but expect different kinds, so the library message
// decides between a certificate and a handshake failure. Rows with curl code 0 carry only an HTTP
// status and map to nfkHttpStatus, with wording chosen per status. The lambda turns Name into the
// test name.
INSTANTIATE_TEST_SUITE_P(
    Table, NetworkFailureWording,
    testing::Values(
        TWordingCase{"refused", CURLE_COULDNT_CONNECT, 0,
                     "Failed to connect to dms.example port 8443 after 0 ms: Couldn't connect to server",
                     TNetworkFailureKind::nfkRefused, true,
                     "Der Server dms.example:8443 ist nicht erreichbar. Prüfen Sie die Verbindungseinstellungen."},
        TWordingCase{"unknown_host", CURLE_COULDNT_RESOLVE_HOST, 0, "Could not resolve host: dms.example",
                     TNetworkFailureKind::nfkHostNotFound, true,
                     "Der Server dms.example:8443 wurde nicht gefunden. Prüfen Sie die Serveradresse in den "
                     "Verbindungseinstellungen und die Netzwerkverbindung."},
        TWordingCase{"time_out", CURLE_OPERATION_TIMEDOUT, 0, "Operation too slow. Less than 1 bytes/sec transferred",
                     TNetworkFailureKind::nfkTimeout, true,
                     "Der Server dms.example:8443 antwortet nicht. Versuchen Sie es später erneut oder prüfen Sie "
                     "die Verbindungseinstellungen."},
        TWordingCase{"connection_lost", CURLE_RECV_ERROR, 0, "Recv failure: Connection reset by peer",
                     TNetworkFailureKind::nfkConnectionLost, true,
                     "Die Verbindung zum Server dms.example:8443 wurde unterbrochen. Versuchen Sie es erneut."},
        TWordingCase{"certificate", CURLE_PEER_FAILED_VERIFICATION, 0,
                     "SSL certificate problem: self-signed certificate", TNetworkFailureKind::nfkTlsCertificate, true,
                     "Das Zertifikat des Servers dms.example:8443 ist nicht vertrauenswürdig. Zum Schutz Ihrer "
                     "Daten wurde keine Verbindung aufgebaut; wenden Sie sich an die Administration des Servers."},
        TWordingCase{"certificate_in_handshake", CURLE_SSL_CONNECT_ERROR, 0,
                     "error:0A000086:SSL routines::certificate verify failed", TNetworkFailureKind::nfkTlsCertificate,
                     true,
                     "Das Zertifikat des Servers dms.example:8443 ist nicht vertrauenswürdig. Zum Schutz Ihrer "
                     "Daten wurde keine Verbindung aufgebaut; wenden Sie sich an die Administration des Servers."},
        TWordingCase{"tls_version", CURLE_SSL_CONNECT_ERROR, 0,
                     "error:0A00042E:SSL routines::tlsv1 alert protocol version", TNetworkFailureKind::nfkTlsHandshake,
                     true,
                     "Mit dem Server dms.example:8443 kam keine verschlüsselte Verbindung zustande. Prüfen Sie, ob "
                     "die Serveradresse mit https:// oder http:// beginnt und ob der Server TLS 1.2 oder neuer "
                     "anbietet."},
        TWordingCase{"proxy", CURLE_COULDNT_RESOLVE_PROXY, 0, "Could not resolve proxy: proxy.example",
                     TNetworkFailureKind::nfkProxy, true,
                     "Der Proxy-Server ist nicht erreichbar. Prüfen Sie die Proxy-Einstellungen des Systems."},
        TWordingCase{"bad_address", CURLE_UNSUPPORTED_PROTOCOL, 0, "Protocol \"ftp\" not supported",
                     TNetworkFailureKind::nfkAddress, false,
                     "Die Serveradresse dms.example:8443 ist ungültig. Prüfen Sie die Verbindungseinstellungen."},
        TWordingCase{"other_library_failure", CURLE_WEIRD_SERVER_REPLY, 0, "Weird server reply",
                     TNetworkFailureKind::nfkOther, true,
                     "Die Verbindung zum Server dms.example:8443 ist fehlgeschlagen. Prüfen Sie die "
                     "Verbindungseinstellungen."},
        TWordingCase{"http_not_found", 0, 404, "HTTP-Fehler 404: Not Found", TNetworkFailureKind::nfkHttpStatus, false,
                     "Unter der Adresse dms.example:8443 antwortet kein Dokumentenserver (HTTP 404). Prüfen Sie die "
                     "Serveradresse und den Port in den Verbindungseinstellungen."},
        TWordingCase{"http_gateway", 0, 503, "HTTP-Fehler 503: Service Unavailable", TNetworkFailureKind::nfkHttpStatus,
                     true,
                     "Der Server dms.example:8443 ist zurzeit nicht verfügbar (HTTP 503). Versuchen Sie es später "
                     "erneut."},
        TWordingCase{"http_proxy_login", 0, 407, "HTTP-Fehler 407", TNetworkFailureKind::nfkHttpStatus, false,
                     "Der Proxy-Server verlangt eine Anmeldung (HTTP 407). Prüfen Sie die Proxy-Einstellungen des "
                     "Systems."},
        TWordingCase{"own_message", 0, 0, "Die Anfrage wurde abgebrochen.", TNetworkFailureKind::nfkNone, false,
                     "Die Anfrage wurde abgebrochen."}),
    [](const testing::TestParamInfo<TWordingCase>& AInfo) { return std::string(AInfo.param.Name); });

// ServerOfUrl drops the scheme and path and keeps the host and port as written.
TEST(ServerOfUrl, NamesHostAndPortAsTheUserEnteredThem)
{
    EXPECT_EQ(ServerOfUrl(QStringLiteral("http://127.0.0.1:55001/soap/ITavAppWebService")),
              QStringLiteral("127.0.0.1:55001"));
    // With no port in the URL, the scheme's default is added: https gives 443.
    EXPECT_EQ(ServerOfUrl(QStringLiteral("https://dms.example/soap")), QStringLiteral("dms.example:443"));
    // Text that does not parse as a URL with a host comes back unchanged.
    EXPECT_EQ(ServerOfUrl(QStringLiteral("kein Server")), QStringLiteral("kein Server"));
}

/// What a real transfer to the server raises, worded for the user.
struct TTransferCase
{
    const char* Name;
    // Selects the scenario in the switch of IsRecognised; any kind without a case there fails the
    // test.
    TNetworkFailureKind Kind;
};

class NetworkFailureOfTransfer : public testing::TestWithParam<TTransferCase>
{
};

// Sends a dummy SOAP body with a 3 s connect timeout and the given receive timeout. The
// ESOAPHTTPException's curl code, HTTP status and message are turned into a TNetworkFailure for
// ServerOfUrl(AUrl). If no exception is thrown, a failure is recorded and a default-constructed
// failure is returned, so the caller's kind check fails as well.
TNetworkFailure Post(const QString& AUrl, long AReceiveTimeoutS)
{
    TSoapHttpOptions options;
    options.ConnectTimeoutMs = 3000;
    options.ReceiveTimeoutS = AReceiveTimeoutS;
    TSoapHttpMessage message;
    message.Body = "<x/>";
    try {
        (void)SoapHttpPost(AUrl, message, options);
    } catch (const ESOAPHTTPException& e) {
        return NetworkFailure(e.CurlCode(), e.HttpStatus(), ServerOfUrl(AUrl), e.Message());
    }
    ADD_FAILURE() << "the transfer worked";
    return {};
}

TEST_P(NetworkFailureOfTransfer, IsRecognised)
{
    const TTransferCase& c = GetParam();
    // The demo server is started only in the TLS case and stops when the test ends. The QTcpServer
    // serves both the refused case and the timeout case.
    std::optional<TDemoServerProcess> demo;
    QTcpServer silent;
    QString url;
    // The timeout case alone lowers this to 1 s, so that it ends quickly.
    long receiveTimeoutS = 30;
    switch (c.Kind) {
    case TNetworkFailureKind::nfkRefused: {
        // A port that was free a moment ago and has no listener now.
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        const quint16 port = silent.serverPort();
        // Closing the listener leaves a port that was free a moment ago, so the connect attempt is
        // refused.
        silent.close();
        url = QStringLiteral("http://127.0.0.1:%1/soap").arg(port);
        break;
    }
    case TNetworkFailureKind::nfkHostNotFound:
        // The reserved .invalid top-level domain never resolves, so the name lookup fails.
        url = QStringLiteral("http://quenor-test.invalid:8080/soap");
        break;
    case TNetworkFailureKind::nfkTimeout:
        // The kernel takes the connection; nobody ever answers.
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        url = QStringLiteral("http://127.0.0.1:%1/soap").arg(silent.serverPort());
        // The connection is accepted but no request is ever read, so only the receive timeout ends
        // the transfer.
        receiveTimeoutS = 1;
        break;
    case TNetworkFailureKind::nfkTlsHandshake:
        // https to a server that speaks plain HTTP.
        demo.emplace();
        ASSERT_TRUE(demo->Running());
        // The TLS hello reaches a server that answers in plain HTTP, so the handshake fails and
        // the kind is nfkTlsHandshake, not a certificate failure.
        url = QStringLiteral("https://127.0.0.1:%1/soap").arg(demo->Port());
        break;
    default:
        // FAIL returns from the test body, so an unknown kind never reaches Post.
        FAIL() << "no such case";
    }
    // The default 30 s stays in force for every case except the timeout case.
    const TNetworkFailure failure = Post(url, receiveTimeoutS);
    EXPECT_EQ(failure.Kind, c.Kind) << failure.Text.toStdString();
    // All four scenarios are failures to reach the server, so Unreachable must hold for each of
    // them.
    EXPECT_TRUE(failure.Unreachable);
    EXPECT_TRUE(failure.Text.contains(ServerOfUrl(url))) << failure.Text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, NetworkFailureOfTransfer,
                         testing::Values(TTransferCase{"refused", TNetworkFailureKind::nfkRefused},
                                         TTransferCase{"unknown_host", TNetworkFailureKind::nfkHostNotFound},
                                         TTransferCase{"time_out", TNetworkFailureKind::nfkTimeout},
                                         TTransferCase{"tls", TNetworkFailureKind::nfkTlsHandshake}),
                         [](const testing::TestParamInfo<TTransferCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });
} // namespace
