/*
 * Tests the transport service against three kinds of servers: a real demo server process, small
 * in-process stub servers, and openssl processes with a throwaway self-signed certificate. The
 * tests cover how the endpoint address is built, lazy login and version caching, one retry after a
 * lost session, how error texts pass through, refusal of clear-text logins and non-web schemes,
 * certificate checks, and byte-exact attachments. Demo-server tests check the traffic by comparing
 * DemoStatistics with Stats, which counts logins, requests and logouts. A global environment sets
 * no_proxy once before any test runs.
 */
#include "TransportTestSupport.h"

#include "core/uExceptions.h"
#include "net/uSoapHttp.h"
#include "net/uTransportService.h"

#include "TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <latch>
#include <mutex>

namespace {
// Registered with googletest, so SetUp runs once before every test of the program, before any
// connection is made.
class TransportEnvironment : public ::testing::Environment
{
public:
    // Loopback never goes through a proxy that the machine running the tests may name.
    void SetUp() override { qputenv("no_proxy", "127.0.0.1,localhost"); }
};
// Registration happens during static initialisation; googletest takes ownership of the environment
// object, and the pointer is kept only so the call has somewhere to go.
const auto* const cEnvironment = ::testing::AddGlobalTestEnvironment(new TransportEnvironment);

// Builds the text the tests compare with DemoStatistics, e.g. Stats(1, 2, 0) gives "logins=1
// requests=2 logouts=0".
QString Stats(int ALogins, int ARequests, int ALogouts)
{
    return QStringLiteral("logins=%1 requests=%2 logouts=%3").arg(ALogins).arg(ARequests).arg(ALogouts);
}

// The name becomes the suffix of the generated test name through the lambda passed to
// INSTANTIATE_TEST_SUITE_P.
struct TEndpointCase
{
    const char* name;
    const char* server;
    const char* expected;
};

class TransportEndpoint : public ::testing::TestWithParam<TEndpointCase>
{
};

// With port 8443, the expected endpoint puts the port right after the host and appends
// /soap/ITavAppWebService; https stays in the address even though UseSSL is false.
TEST_P(TransportEndpoint, IsServerPortAndServicePath)
{
    TConnectionSettings settings;
    settings.Server = QString::fromUtf8(GetParam().server);
    settings.Port = 8443;
    settings.UseSSL = false; // the scheme comes from the server address alone
    EXPECT_EQ(TTransportService(settings).Endpoint(), QString::fromUtf8(GetParam().expected));
}

// A slash at the end of the address must not turn the port into part of the path.
INSTANTIATE_TEST_SUITE_P(Transport, TransportEndpoint,
                         ::testing::Values(TEndpointCase{"plain", "https://dms.example.org",
                                                         "https://dms.example.org:8443/soap/ITavAppWebService"},
                                           TEndpointCase{"trailing_slash", "https://dms.example.org/",
                                                         "https://dms.example.org:8443/soap/ITavAppWebService"},
                                           TEndpointCase{"trailing_slashes", "http://dms.example.org///",
                                                         "http://dms.example.org:8443/soap/ITavAppWebService"}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// ClientVersion needs the login answer, so the only traffic is one login, and it reached the demo
// server's port despite the slash.
TEST(TransportDemo, ServerAddressWithTrailingSlashReachesTheConfiguredPort)
{
    TDemoServerProcess server;
    TConnectionSettings settings = server.Settings();
    settings.Server += QLatin1Char('/');
    TTransportService transport(settings);
    EXPECT_EQ(transport.ClientVersion(), 45);
    EXPECT_EQ(DemoStatistics(server), Stats(1, 0, 0));
}

// Trace: creating the service sends nothing; the first RequestBlob logs in and runs (1, 1, 0);
// ClientVersion reuses the version from that login; the second request gives (1, 2, 0).
TEST(TransportDemo, LogsInLazilyRunsACommandAndLogsOut)
{
    TDemoServerProcess server;
    TTransportService transport(server.Settings());
    EXPECT_EQ(DemoStatistics(server), Stats(0, 0, 0)) << "creating the service sends nothing";

    // The non-empty start value shows that RequestBlob overwrites the buffer instead of leaving it
    // as it was.
    QByteArray answer("stale");
    transport.RequestBlob(6, QString(), answer);
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_NE(answer, QByteArray("stale"));
    EXPECT_EQ(transport.ClientVersion(), 45);
    transport.RequestBlob(15, QStringLiteral("4711"), answer);
    EXPECT_EQ(DemoStatistics(server), Stats(1, 2, 0));

    transport.Logout();
    EXPECT_EQ(DemoStatistics(server), Stats(1, 2, 1));
    transport.Logout(); // nothing to end: no traffic
    EXPECT_EQ(DemoStatistics(server), Stats(1, 2, 1));
    // After a logout the version is unknown again, so asking for it logs in.
    EXPECT_EQ(transport.ClientVersion(), 45);
    EXPECT_EQ(DemoStatistics(server), Stats(2, 2, 1));
    EXPECT_EQ(server.Stop(), 0) << "SIGTERM stops the server cleanly";
}

// Command 16 must fail on the demo server; the test requires only that the text keeps the server's
// "Fehler: " prefix.
TEST(TransportDemo, ServerErrorTextIsRaisedAsItIs)
{
    TDemoServerProcess server;
    TTransportService transport(server.Settings());
    QByteArray answer;
    try {
        transport.RequestBlob(16, QString(), answer);
        ADD_FAILURE() << "command 16 is not served";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Fehler: "))) << e.what();
    }
    // A failed request leaves the caller's buffer untouched.
    EXPECT_TRUE(answer.isEmpty());
}

// Login and the lazy login inside RequestBlob both throw the server's text, and the demo
// statistics record no login, request or logout.
TEST(TransportDemo, WrongPasswordFailsAndStaysLoggedOut)
{
    TDemoServerProcess server;
    TConnectionSettings settings = server.Settings();
    settings.Password = QStringLiteral("falsch");
    TTransportService transport(settings);
    EXPECT_THROW_MSG(transport.Login(), Exception, QStringLiteral("Fehler: Benutzername oder Kennwort falsch"));
    QByteArray answer;
    EXPECT_THROW_MSG(transport.RequestBlob(6, QString(), answer), Exception,
                     QStringLiteral("Fehler: Benutzername oder Kennwort falsch"));
    EXPECT_EQ(DemoStatistics(server), Stats(0, 0, 0));
}

// The password itself contains colons, so the demo server may split the --user value only at its
// first colon for this login to succeed.
TEST(TransportDemo, OtherUsersFromTheCommandLine)
{
    TDemoServerProcess server({QStringLiteral("--user"), QStringLiteral("anna:geheim:mit:doppelpunkt")});
    TConnectionSettings settings = server.Settings();
    settings.Username = QStringLiteral("anna");
    settings.Password = QStringLiteral("geheim:mit:doppelpunkt");
    TTransportService transport(settings);
    transport.Login();
    EXPECT_EQ(DemoStatistics(server), Stats(1, 0, 0));
}

struct TVersionCase
{
    const char* name;
    const char* serverVersion;
    int32_t expected;
};

class TransportClientVersion : public ::testing::TestWithParam<TVersionCase>
{
};

// Asking twice costs a single login: once known, the version is kept until a logout.
TEST_P(TransportClientVersion, ComesFromTheLoginAnswer)
{
    TDemoServerProcess server({QStringLiteral("--client-version"), QString::fromUtf8(GetParam().serverVersion)});
    TTransportService transport(server.Settings());
    EXPECT_EQ(transport.ClientVersion(), GetParam().expected);
    EXPECT_EQ(transport.ClientVersion(), GetParam().expected);
    EXPECT_EQ(DemoStatistics(server), Stats(1, 0, 0)) << "a known version does not log in again";
}

// The third case passes the word "empty" as the server's version argument and expects the client
// to read it as 44.
INSTANTIATE_TEST_SUITE_P(Transport, TransportClientVersion,
                         ::testing::Values(TVersionCase{"v44", "44", 44}, TVersionCase{"v45", "45", 45},
                                           TVersionCase{"empty_means_44", "empty", 44}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// An answer that starts with "Fehler: " is thrown as the whole text and no version is kept, so the
// explicit Login tries again and the server counts two logins.
TEST(TransportDemo, LoginAnswerWithErrorPrefixIsRaisedWhole)
{
    TDemoServerProcess server({QStringLiteral("--client-version"), QStringLiteral("Fehler: Lizenz abgelaufen")});
    TTransportService transport(server.Settings());
    EXPECT_THROW_MSG((void)transport.ClientVersion(), Exception, QStringLiteral("Fehler: Lizenz abgelaufen"));
    // Still logged out: the next call logs in again.
    EXPECT_THROW_MSG(transport.Login(), Exception, QStringLiteral("Fehler: Lizenz abgelaufen"));
    EXPECT_EQ(DemoStatistics(server), Stats(2, 0, 0));
}

// The error prefix check is case-sensitive here, so "fehler:" is parsed as a number and fails with
// the conversion error, unlike the lost-session check further down, which ignores case.
TEST(TransportDemo, LoginAnswerInOtherCaseIsReadAsANumber)
{
    TDemoServerProcess server({QStringLiteral("--client-version"), QStringLiteral("fehler: Lizenz abgelaufen")});
    TTransportService transport(server.Settings());
    EXPECT_THROW_MSG(transport.Login(), EConvertError,
                     QStringLiteral("'fehler: Lizenz abgelaufen' ist kein gültiger Integerwert"));
}

// With one request allowed per session, trace: the first call logs in and runs (1, 1); the second
// call hits the lost session, logs in again and repeats (2, 3). Both answers match.
TEST(TransportDemo, LostSessionLogsInAgainOnce)
{
    TDemoServerProcess server({QStringLiteral("--session-requests"), QStringLiteral("1")});
    TTransportService transport(server.Settings());
    QByteArray first;
    QByteArray second;
    transport.RequestBlob(6, QString(), first);
    transport.RequestBlob(6, QString(), second);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(second.isEmpty());
    EXPECT_EQ(DemoStatistics(server), Stats(2, 3, 0));
}

// With a lifetime of zero every session is already gone: login, request, login, repeated request
// gives (2, 2), then the second failure is thrown. The next call repeats the whole round, giving
// (4, 4).
TEST(TransportDemo, TwoLostSessionsInARowRaiseTheServerText)
{
    TDemoServerProcess server({QStringLiteral("--session-lifetime"), QStringLiteral("0")});
    TTransportService transport(server.Settings());
    QByteArray answer;
    EXPECT_THROW_MSG(transport.RequestBlob(6, QString(), answer), Exception, QStringLiteral("Fehler: Keine Session"));
    EXPECT_EQ(DemoStatistics(server), Stats(2, 2, 0)) << "one new login, one repetition";
    // The lost session is forgotten, so the next call starts with a login.
    EXPECT_THROW((void)transport.RequestBlob(6, QString(), answer), Exception);
    EXPECT_EQ(DemoStatistics(server), Stats(4, 4, 0));
}

// Eight threads send their first request at once on one shared service; exactly one login must
// happen, and every thread must get the same answer.
TEST(TransportDemo, ConcurrentFirstRequestsLogInOnce)
{
    constexpr int cThreads = 8;
    TDemoServerProcess server;
    TTransportService transport(server.Settings());
    // Each thread waits on the latch until all eight have arrived, so the first requests really
    // overlap and race for the login.
    std::latch start(cThreads);
    std::mutex lock;
    QStringList failures;
    QList<QByteArray> answers;
    std::vector<std::thread> threads;
    for (int i = 0; i < cThreads; ++i)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            try {
                QByteArray answer;
                transport.RequestBlob(6, QString(), answer);
                // The lists are shared by all threads, so every append happens under the mutex.
                const std::lock_guard guard(lock);
                answers.append(answer);
            } catch (const Exception& e) {
                const std::lock_guard guard(lock);
                failures.append(e.Message());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(answers.size(), cThreads);
    for (const QByteArray& answer : answers)
        EXPECT_EQ(answer, answers.first());
    // One login for eight requests shows that concurrent callers wait for the login in progress
    // instead of each starting their own.
    EXPECT_EQ(DemoStatistics(server), Stats(1, cThreads, 0));
}

TEST(TransportDemo, NothingListeningFailsWithTheLibraryMessage)
{
    // A bound socket that does not listen holds the port and refuses every connection.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // sin_port is zero from the value initialisation, so the kernel picks a free loopback port,
    // and getsockname reads it back.
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);

    TConnectionSettings settings;
    settings.Server = QStringLiteral("http://127.0.0.1");
    // getsockname returns the port in network byte order; ntohs turns it into the number the
    // settings expect.
    settings.Port = ntohs(address.sin_port);
    TTransportService transport(settings);
    try {
        transport.Login();
        ADD_FAILURE() << "no server";
    } catch (const ESOAPHTTPException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("127.0.0.1 port %1").arg(settings.Port))) << e.what();
    }
    ::close(socket);
}

// Logins is the number of logins the demo server must count for that case.
struct TClearTextLoginCase
{
    const char* Name;
    bool Allowed;
    int Logins;
};

class TransportClearTextLogin : public ::testing::TestWithParam<TClearTextLoginCase>
{
};

// 0.0.0.0 reaches this machine, yet counts as another one: the password would cross a network.
TEST_P(TransportClearTextLogin, IsSentOnlyWhenTheUserAgreed)
{
    TDemoServerProcess server;
    TConnectionSettings settings = server.Settings();
    settings.Server = QStringLiteral("http://0.0.0.0");
    settings.ClearTextAllowed = GetParam().Allowed;
    TTransportService transport(settings);
    if (GetParam().Allowed) {
        EXPECT_NO_THROW(transport.Login());
    } else {
        try {
            transport.Login();
            ADD_FAILURE() << "the login was sent";
        } catch (const Exception& e) {
            // The refusal must be exactly the shared constant text.
            EXPECT_EQ(e.Message(), QString::fromUtf8(cClearTextLoginRefused));
        }
    }
    // When the user did not agree, the count stays zero: the login is refused before anything is
    // sent.
    EXPECT_EQ(DemoStatistics(server), Stats(GetParam().Logins, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Transport, TransportClearTextLogin,
                         ::testing::Values(TClearTextLoginCase{"NotAgreed", false, 0},
                                           TClearTextLoginCase{"Agreed", true, 1}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(TransportDemo, OnlyWebSchemesAreUsed)
{
    TConnectionSettings settings;
    // The endpoint is built as address, colon, port and service path, so the trailing '#' turns
    // everything appended into a URL fragment; the scheme check must still refuse the URL.
    settings.Server = QStringLiteral("file:///etc/passwd#");
    settings.Port = 1;
    settings.ClearTextAllowed = true; // past the clear-text check, to the scheme check
    TTransportService transport(settings);
    EXPECT_THROW(transport.Login(), ESOAPHTTPException);
}

/// A self-signed certificate for 127.0.0.1 that the system does not trust.
struct TSelfSigned
{
    // Dir must be declared before Cert and Key, because members are initialised in declaration
    // order and both paths come from Dir.filePath.
    QTemporaryDir Dir;
    QString Cert;
    QString Key;

    TSelfSigned()
        : Cert(Dir.filePath(QStringLiteral("cert.pem")))
        , Key(Dir.filePath(QStringLiteral("key.pem")))
    {
        const int rc = QProcess::execute(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), Key, QStringLiteral("-out"), Cert, QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1")});
        // A failed openssl run is reported, but construction goes on.
        EXPECT_EQ(rc, 0) << "openssl req";
    }
};

TEST(TransportTls, UntrustedCertificateFailsWithTheLibraryMessage)
{
    TSelfSigned certificate;
    TDemoServerProcess server(
        {QStringLiteral("--tls-cert"), certificate.Cert, QStringLiteral("--tls-key"), certificate.Key});

    // The server itself works for a client that trusts the certificate ...
    const TSoapHttpMessage login = BuildLoginMessage(QStringLiteral("demo"), QStringLiteral("demo"), QString());
    // RawHttp is given the certificate to trust, so this request succeeds where the transport
    // service must fail.
    const TRawAnswer trusted = RawHttp(QStringLiteral("https://127.0.0.1:%1/soap/ITavAppWebService").arg(server.Port()),
                                       &login, certificate.Cert);
    EXPECT_TRUE(trusted.Error.isEmpty()) << trusted.Error.toStdString();
    EXPECT_EQ(trusted.Status, 200);

    // ... but the transport service trusts only the system's store, with and without UseSSL.
    for (const bool useSsl : {true, false}) {
        TConnectionSettings settings = server.Settings();
        settings.UseSSL = useSsl;
        TTransportService transport(settings);
        try {
            transport.Login();
            ADD_FAILURE() << "untrusted certificate accepted, UseSSL " << useSsl;
        } catch (const ESOAPHTTPException& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("SSL certificate problem"))) << e.what();
        }
    }
    // Only the raw request logged in; both transport attempts failed before any login reached the
    // server.
    EXPECT_EQ(DemoStatistics(server), Stats(1, 0, 0)) << "only the trusting client got in";
}

TEST(TransportTls, UseSSLAcceptsAServerThatSpeaksOnlyTls13)
{
    // A server that speaks only TLS 1.3: with UseSSL (TLS 1.2 or newer) as without it the handshake passes and
    // only the untrusted certificate stops the call.
    TSelfSigned certificate;
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port; -www makes s_server answer HTTP requests after the
    // handshake.
    server.start(QStringLiteral("openssl"),
                 {QStringLiteral("s_server"), QStringLiteral("-tls1_3"), QStringLiteral("-accept"),
                  QStringLiteral("127.0.0.1:0"), QStringLiteral("-cert"), certificate.Cert, QStringLiteral("-key"),
                  certificate.Key, QStringLiteral("-www")});
    const QRegularExpression accept(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch match;
    // Reads output line by line until the ACCEPT line with the chosen port appears; the loop gives
    // up when the process ends or 30 seconds pass without new output.
    while (!match.hasMatch() && server.state() != QProcess::NotRunning && server.waitForReadyRead(30000))
        while (server.canReadLine() && !match.hasMatch())
            match = accept.match(QString::fromUtf8(server.readLine()));
    ASSERT_TRUE(match.hasMatch()) << "openssl s_server did not start";

    TConnectionSettings settings;
    settings.Server = QStringLiteral("https://127.0.0.1");
    settings.Port = match.captured(1).toInt();
    for (const bool useSsl : {true, false}) {
        settings.UseSSL = useSsl;
        TTransportService transport(settings);
        try {
            transport.Login();
            ADD_FAILURE() << "login passed";
        } catch (const ESOAPHTTPException& e) {
            // A certificate error without any "protocol version" text shows that the handshake
            // negotiated TLS 1.3 in both modes.
            EXPECT_FALSE(e.Message().contains(QStringLiteral("protocol version"))) << e.what();
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("SSL certificate problem"))) << e.what();
        }
    }
    // s_server keeps running until it is killed; waiting afterwards reaps the process before the
    // QProcess object is destroyed.
    server.kill();
    server.waitForFinished();
}

TEST(TransportStub, HtmlErrorPageFailsWithTheContentTypeMessage)
{
    // A 200 status with an HTML body, as a proxy page might send, must fail on the content type,
    // not in the XML parser.
    TStubServer stub([](const httplib::Request&, httplib::Response& AResponse) {
        AResponse.status = 200;
        AResponse.set_content("<html><body><h1>Proxy-Anmeldung</h1></body></html>", "text/html");
    });
    TTransportService transport(stub.Settings());
    EXPECT_THROW_MSG(transport.Login(), Exception,
                     QStringLiteral("Empfang von Inhalt mit ungültigen Einstellungen für Inhaltstyp: text/html - SOAP "
                                    "erwartet \"text/xml\""));
}

TEST(TransportStub, HttpStatusFailsWithCodeAndText)
{
    TStubServer stub([](const httplib::Request&, httplib::Response& AResponse) {
        AResponse.status = 503;
        AResponse.set_content("<x/>", "text/xml");
    });
    TTransportService transport(stub.Settings());
    // A non-success status with an XML body is still reported as an HTTP error with its code and
    // reason phrase.
    EXPECT_THROW_MSG(transport.Login(), ESOAPHTTPException, QStringLiteral("HTTP-Fehler 503: Service Unavailable"));
}

TEST(TransportStub, SoapFaultIsRaisedWithItsFaultString)
{
    TStubServer stub([](const httplib::Request&, httplib::Response& AResponse) {
        AResponse.status = 500;
        // A SOAP fault arrives with status 500; its fault string, not the status, becomes the
        // message.
        AResponse.set_content(
            WriteSoapFault(QStringLiteral("SOAP-ENV:Server"), QStringLiteral("Datenbank weg")).toStdString(),
            "text/xml; charset=utf-8");
    });
    TTransportService transport(stub.Settings());
    EXPECT_THROW_MSG(transport.Login(), ESOAPFault, QStringLiteral("Datenbank weg"));
}

/// A stub that speaks the dialect: logins counted, requests answered by a script of result texts.
class TScriptedStub
{
public:
    // FStub is declared last, so the handler, which captures this, can only be called once the
    // script, attachment and counters are built.
    explicit TScriptedStub(QStringList AResults, QByteArray AAttachment = "bytes", bool AWithAttachment = true)
        : FResults(std::move(AResults))
        , FAttachment(std::move(AAttachment))
        , FWithAttachment(AWithAttachment)
        , FStub([this](const httplib::Request& ARequest, httplib::Response& AResponse) { Handle(ARequest, AResponse); })
    {}

    [[nodiscard]] TConnectionSettings Settings() const { return FStub.Settings(); }
    [[nodiscard]] int Logins() const { return FLogins; }
    // The handler may run while the test reads, so the list is copied under the lock.
    [[nodiscard]] QStringList Sessions() const
    {
        const std::lock_guard guard(FLock);
        return FSessions;
    }

private:
    // Login answers always carry version 45 and session ID "S<n>", where n is the login count.
    // Every other request records the session ID it carried, takes the next scripted result (empty
    // once the script is used up), and returns the attachment.
    void Handle(const httplib::Request& ARequest, httplib::Response& AResponse)
    {
        const TSoapBody body = ReadStubRequest(ARequest);
        if (body.Element == QLatin1String("Login")) {
            // The counter is atomic; the first login gets S1 and the second gets S2.
            const int login = ++FLogins;
            AnswerStub(AResponse, body.Element,
                       {{QStringLiteral("return"), TSoapValueKind::svkString, QStringLiteral("45")},
                        {QStringLiteral("aSessionID"), TSoapValueKind::svkString, QStringLiteral("S%1").arg(login)}});
            return;
        }
        QString result;
        {
            const std::lock_guard guard(FLock);
            // Find is dereferenced without a check, so every non-login request sent to this stub
            // must carry aSessionID.
            FSessions.append(body.Find({QStringLiteral("aSessionID")})->Text);
            // An empty result counts as success; the attachment tests rely on this with an empty
            // script.
            result = FResults.isEmpty() ? QString() : FResults.takeFirst();
        }
        TSoapAttachment attachment;
        attachment.ContentId = "answer-part";
        attachment.Content = FAttachment;
        QList<TSoapValue> values{{QStringLiteral("return"), TSoapValueKind::svkString, result}};
        // Only the reference to the attachment is left out; the part itself is still sent, and the
        // test at the end expects the client to report that no attachment was referenced.
        if (FWithAttachment)
            values.append({QStringLiteral("aDataSet"), TSoapValueKind::svkHref, QStringLiteral("cid:answer-part")});
        AnswerStub(AResponse, body.Element, values, {attachment});
    }

    // Mutable so the const Sessions can lock it.
    mutable std::mutex FLock;
    QStringList FResults;
    QStringList FSessions;
    const QByteArray FAttachment;
    const bool FWithAttachment;
    std::atomic<int> FLogins{0};
    TStubServer FStub;
};

TEST(TransportStub, LostSessionPrefixInAnyCaseWithMoreTextLogsInOnce)
{
    // Trace: the uppercase text with extra words is treated as a lost session; the client logs in
    // again as S2 and repeats the request, and the empty second result succeeds with the
    // attachment.
    TScriptedStub stub({QStringLiteral("FEHLER: keine session (abgelaufen um 12:00)")});
    TTransportService transport(stub.Settings());
    QByteArray answer;
    transport.RequestBlob(6, QString(), answer);
    EXPECT_EQ(answer, QByteArray("bytes"));
    EXPECT_EQ(stub.Logins(), 2);
    EXPECT_EQ(stub.Sessions(), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
}

TEST(TransportStub, SecondLostSessionIsRaisedWithTheServerText)
{
    // The first result, in lower case, triggers one new login; the second lost-session result is
    // thrown with exactly the server's text, so there are two logins in all.
    TScriptedStub stub({QStringLiteral("fehler: Keine Session"), QStringLiteral("Fehler: keine Session mehr")});
    TTransportService transport(stub.Settings());
    QByteArray answer;
    EXPECT_THROW_MSG(transport.RequestBlob(6, QString(), answer), Exception,
                     QStringLiteral("Fehler: keine Session mehr"));
    EXPECT_EQ(stub.Logins(), 2);
}

TEST(TransportStub, OtherErrorsAreNotRetried)
{
    // "Kein Zugriff auf Session" does not start with the lost-session text, so it is thrown at
    // once after a single login and a single request.
    TScriptedStub stub({QStringLiteral("Fehler: Kein Zugriff auf Session")});
    TTransportService transport(stub.Settings());
    QByteArray answer;
    EXPECT_THROW_MSG(transport.RequestBlob(6, QString(), answer), Exception,
                     QStringLiteral("Fehler: Kein Zugriff auf Session"));
    EXPECT_EQ(stub.Logins(), 1);
    EXPECT_EQ(stub.Sessions().size(), 1);
}

TEST(TransportStub, AttachmentBytesArriveUnchanged)
{
    QByteArray binary;
    // Builds 64 rounds of all 256 byte values, 16384 bytes in all, and then adds text shaped like
    // a MIME boundary, which the client must not treat as the end of the part.
    for (int round = 0; round < 64; ++round)
        for (int i = 0; i < 256; ++i)
            binary.append(static_cast<char>(i));
    binary += "\r\n--MIME_boundary_\r\n\r\n--";
    TScriptedStub stub({}, binary);
    TTransportService transport(stub.Settings());
    QByteArray answer;
    transport.RequestBlob(36, QStringLiteral("4711"), answer);
    EXPECT_EQ(answer, binary);
}

TEST(TransportStub, EmptyAttachmentIsAnEmptyAnswer)
{
    // An empty attachment must replace the old content of the buffer with nothing.
    TScriptedStub stub({}, QByteArray());
    TTransportService transport(stub.Settings());
    QByteArray answer("stale");
    transport.RequestBlob(1, QString(), answer);
    EXPECT_TRUE(answer.isEmpty());
}

TEST(TransportStub, MissingAttachmentFails)
{
    TScriptedStub stub({}, "bytes", false);
    TTransportService transport(stub.Settings());
    QByteArray answer;
    EXPECT_THROW_MSG(transport.RequestBlob(6, QString(), answer), Exception,
                     QStringLiteral("Die Antwort des Servers enthält keinen Anhang"));
}
} // namespace
