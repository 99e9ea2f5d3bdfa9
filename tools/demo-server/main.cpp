// quenor-demo-server: a document management server for demos and tests, on loopback unless told otherwise.
#include "uDemoServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <httplib.h>

#include <sys/socket.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// Used when --port is not given; the option's default value is this number as text.
constexpr int cDefaultPort = 55001;
/// The largest request body taken; the client's messages are a few kilobytes.
constexpr size_t cMaxRequestBytes = 16 * 1024 * 1024;
/// Enough workers that a crowd of slow clients leaves room for the others.
constexpr size_t cWorkerThreads = 256;
/// Connections the kernel queues before the server takes them.
constexpr int cListenBacklog = 1024;
/// Requests one connection serves before the server closes it.
constexpr size_t cKeepAliveRequests = 1000;
/// A client that sends nothing for this long is dropped.
constexpr time_t cReadTimeoutS = 5;
/// How long a stop waits for clients that are still being served.
constexpr auto cStopGrace = std::chrono::milliseconds(300);

// Exits with status 2 after one line on standard error; used for bad options and for failures
// before the server runs.
[[noreturn]] void Fail(const QString& AMessage)
{
    std::fprintf(stderr, "quenor-demo-server: %s\n", qUtf8Printable(AMessage));
    std::exit(2);
}

// Turns the command line into service options, failing on the first malformed value; options not
// given leave the fields of TDemoServerOptions as they are.
TDemoServerOptions ReadOptions(const QCommandLineParser& AParser)
{
    TDemoServerOptions options;
    if (AParser.isSet(QStringLiteral("client-version"))) {
        const QString version = AParser.value(QStringLiteral("client-version"));
        // "empty" stands for a null version, so the login answer can be tried without one.
        options.ClientVersion = version == QLatin1String("empty") ? QString() : version;
    }
    if (AParser.isSet(QStringLiteral("session-lifetime"))) {
        bool ok = false;
        const int seconds = AParser.value(QStringLiteral("session-lifetime")).toInt(&ok);
        // A lifetime of 0 is accepted, in line with the help text that a session then ends at
        // once.
        if (!ok || seconds < 0)
            Fail(QStringLiteral("--session-lifetime needs a number of seconds"));
        options.SessionLifetime = std::chrono::seconds(seconds);
    }
    if (AParser.isSet(QStringLiteral("session-idle"))) {
        bool ok = false;
        const int seconds = AParser.value(QStringLiteral("session-idle")).toInt(&ok);
        if (!ok || seconds <= 0)
            Fail(QStringLiteral("--session-idle needs a positive number of seconds"));
        options.SessionIdle = std::chrono::seconds(seconds);
    }
    if (AParser.isSet(QStringLiteral("session-requests"))) {
        bool ok = false;
        options.SessionRequests = AParser.value(QStringLiteral("session-requests")).toInt(&ok);
        if (!ok || options.SessionRequests < 0)
            Fail(QStringLiteral("--session-requests needs a number"));
    }
    for (const QString& user : AParser.values(QStringLiteral("user"))) {
        // Split at the first colon, so a password may hold colons: "a:b:c" is user a with password
        // "b:c", and ":" gives the empty name and password.
        const qsizetype colon = user.indexOf(QLatin1Char(':'));
        if (colon < 0)
            Fail(QStringLiteral("--user needs NAME:PASSWORD"));
        options.Users.insert(user.left(colon), user.mid(colon + 1));
    }
    for (const QString& delay : AParser.values(QStringLiteral("delay"))) {
        // Split at the last colon, so an expression may hold colons: "12/x:y:250" gives the key
        // "12/x:y" and 250 ms.
        const qsizetype colon = delay.lastIndexOf(QLatin1Char(':'));
        const QString key = delay.left(colon);
        bool cmdOk = false;
        bool msOk = false;
        // Only the command part before the first slash has to be an integer; the expression after
        // it is not checked.
        key.section(QLatin1Char('/'), 0, 0).toInt(&cmdOk);
        const int ms = delay.mid(colon + 1).toInt(&msOk);
        if (colon < 0 || !cmdOk || !msOk || ms < 0)
            Fail(QStringLiteral("--delay needs COMMAND[/EXPRESSION]:MILLISECONDS"));
        options.Delays.insert(key, std::chrono::milliseconds(ms));
    }
    if (AParser.isSet(QStringLiteral("new-inbox-every"))) {
        bool ok = false;
        const int seconds = AParser.value(QStringLiteral("new-inbox-every")).toInt(&ok);
        if (!ok || seconds <= 0)
            Fail(QStringLiteral("--new-inbox-every needs a positive number of seconds"));
        options.NewInboxEvery = std::chrono::seconds(seconds);
    }
    // Empty when --answers is not given.
    options.AnswerFolder = AParser.value(QStringLiteral("answers"));
    return options;
}

void Log(const QString& ALine)
{
    // One write per line, so that lines of concurrent requests do not mix.
    const QByteArray line = "quenor-demo-server: " + ALine.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quenor-demo-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo server of the Quenor web service (SOAP with attachments)."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("TCP port; 0 picks a free one (printed on standard output)."),
         QStringLiteral("N"), QString::number(cDefaultPort)},
        {QStringLiteral("bind"), QStringLiteral("Address to listen on."), QStringLiteral("ADDR"),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("client-version"), QStringLiteral("Login answer: 44, 45 or empty."), QStringLiteral("VERSION")},
        {QStringLiteral("session-lifetime"), QStringLiteral("Seconds a session lives; 0 ends it at once."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("session-idle"), QStringLiteral("Seconds an unused session is kept in memory (default 1800)."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("session-requests"), QStringLiteral("Requests a session serves; 0 for no limit."),
         QStringLiteral("N")},
        {QStringLiteral("user"),
         QStringLiteral("Adds a user (besides demo:demo); \":\" admits the empty user name with the empty password."),
         QStringLiteral("NAME:PASSWORD")},
        {QStringLiteral("delay"),
         QStringLiteral("Holds the answers of a command (for one expression) back this long (repeatable)."),
         QStringLiteral("COMMAND[/EXPRESSION]:MILLISECONDS")},
        {QStringLiteral("tls-cert"), QStringLiteral("Serve HTTPS with this certificate (PEM)."),
         QStringLiteral("FILE")},
        {QStringLiteral("tls-key"), QStringLiteral("Private key of the certificate (PEM)."), QStringLiteral("FILE")},
        {QStringLiteral("answers"),
         QStringLiteral("Serves the files COMMAND-EXPRESSION or COMMAND of this folder instead of the demo data "
                        "(COMMAND.error: the error text), as a hostile server would."),
         QStringLiteral("FOLDER")},
        {QStringLiteral("new-inbox-every"),
         QStringLiteral("Puts a new workflow into the inbox every SECONDS, as if a colleague sent it (POST "
                        "/demo/inbox with a name as body adds one at once)."),
         QStringLiteral("SECONDS")},
    });
    // Handles --help itself and exits on options it does not know.
    parser.process(app);

    bool ok = false;
    const int port = parser.value(QStringLiteral("port")).toInt(&ok);
    // Port 0 is valid and means any free port, see bind_to_any_port below.
    if (!ok || port < 0 || port > 65535)
        Fail(QStringLiteral("--port needs a number from 0 to 65535"));
    const QByteArray bind = parser.value(QStringLiteral("bind")).toUtf8();
    const QString cert = parser.value(QStringLiteral("tls-cert"));
    const QString key = parser.value(QStringLiteral("tls-key"));
    if (cert.isEmpty() != key.isEmpty())
        Fail(QStringLiteral("--tls-cert and --tls-key go together"));
    // One service shared by all handlers and worker threads through the lambdas' copies of the
    // pointer.
    auto service = std::make_shared<TDemoSoapService>(ReadOptions(parser));

    // SIGTERM and SIGINT are taken by a thread of their own (blocked here, before the server's threads
    // inherit the mask), which stops the server so that main returns normally.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<httplib::Server> server;
    if (cert.isEmpty()) {
        server = std::make_unique<httplib::Server>();
    } else {
        auto tlsServer =
            std::make_unique<httplib::SSLServer>(cert.toLocal8Bit().constData(), key.toLocal8Bit().constData());
        // is_valid is false when the certificate or key could not be loaded.
        if (!tlsServer->is_valid())
            Fail(QStringLiteral("certificate or key cannot be read"));
        server = std::move(tlsServer);
    }

    // The library calls this factory to make its worker pool of cWorkerThreads threads.
    server->new_task_queue = [] { return new httplib::ThreadPool(cWorkerThreads); };
    server->set_payload_max_length(cMaxRequestBytes);
    server->set_read_timeout(cReadTimeoutS, 0);
    server->set_write_timeout(cReadTimeoutS, 0);
    server->set_keep_alive_timeout(cReadTimeoutS);
    server->set_keep_alive_max_count(cKeepAliveRequests);
    // Header and body of an answer go out in separate writes; on a kept connection, waiting for the
    // client's delayed acknowledgement between them would cost 40 ms per request.
    server->set_tcp_nodelay(true);
    // The library listens with a short queue; listening again on the same socket only lengthens it.
    int listenSocket = -1;
    // Runs while the socket is being bound, before listening; it keeps the socket's number for the
    // longer listen call below, and SO_REUSEADDR lets a restarted server take the port again at
    // once.
    server->set_socket_options([&listenSocket](int ASocket) {
        listenSocket = ASocket;
        int yes = 1;
        setsockopt(ASocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });

    // Passes the request's Content-Type and body to the service, which returns the answer and
    // fills line with the text to log.
    server->Post("/soap/ITavAppWebService", [service](const httplib::Request& ARequest, httplib::Response& AResponse) {
        QString line;
        const TDemoHttpAnswer answer =
            service->Handle(QByteArray::fromStdString(ARequest.get_header_value("Content-Type")),
                            QByteArray::fromStdString(ARequest.body), line);
        Log(line);
        AResponse.status = answer.Status;
        std::string contentType;
        // Content-Type goes to set_content, which sets that header, so it is not set a second
        // time; every other header is copied as it is.
        for (const TMimeHeader& header : answer.Message.Headers) {
            if (header.Name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                contentType = header.Value.toStdString();
            else
                AResponse.set_header(header.Name.toStdString(), header.Value.toStdString());
        }
        AResponse.set_content(answer.Message.Body.toStdString(), contentType);
    });
    // For tests and demos: a colleague's workflow arrives now; the body is its name.
    server->Post("/demo/inbox", [service](const httplib::Request& ARequest, httplib::Response& AResponse) {
        // The body, read as UTF-8, is the workflow's name; the answer is the new ID on one line.
        const int id = service->AddInboxItem(QString::fromUtf8(QByteArray::fromStdString(ARequest.body)));
        Log(QStringLiteral("inbox: workflow %1 arrived").arg(id));
        AResponse.set_content(std::to_string(id) + "\n", "text/plain");
    });
    server->Get("/demo/stats", [service](const httplib::Request&, httplib::Response& AResponse) {
        AResponse.set_content(service->Statistics().toStdString(), "text/plain");
    });

    int boundPort = port;
    if (port == 0) {
        // Returns the chosen port, or a negative number when binding failed.
        boundPort = server->bind_to_any_port(bind.toStdString());
        if (boundPort < 0)
            Fail(QStringLiteral("cannot listen on %1").arg(QString::fromUtf8(bind)));
    } else if (!server->bind_to_port(bind.toStdString(), port)) {
        Fail(QStringLiteral("cannot listen on %1:%2").arg(QString::fromUtf8(bind)).arg(port));
    }

    // The socket is known only when the callback ran during binding.
    if (listenSocket >= 0)
        ::listen(listenSocket, cListenBacklog);

    // A stop ends the server even when slow clients hold workers that would keep it waiting.
    std::mutex stopLock;
    std::condition_variable stopped;
    bool finished = false;
    // Waits for SIGTERM or SIGINT, which are blocked in every thread and so arrive only through
    // sigwait. After server->stop it gives the serving loop cStopGrace to return; if finished is
    // still false then, it logs, flushes stderr and ends the process with _Exit(0), skipping
    // destructors and any workers still busy.
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server->stop();
        std::unique_lock lock(stopLock);
        if (!stopped.wait_for(lock, cStopGrace, [&finished] { return finished; })) {
            Log(QStringLiteral("stopped"));
            std::fflush(stderr);
            std::_Exit(0);
        }
    });

    // The address goes to standard output and is flushed at once, so a script that started the
    // server can read the port chosen for --port 0.
    std::printf("quenor-demo-server: listening on %s://%s:%d\n", cert.isEmpty() ? "http" : "https", bind.constData(),
                boundPort);
    std::fflush(stdout);
    // Blocks while the server runs; its result decides the exit status.
    const bool listened = server->listen_after_bind();
    {
        // finished is set under the lock the stopper waits with, so its wait either sees it or is
        // woken by notify_all.
        const std::lock_guard lock(stopLock);
        finished = true;
    }
    stopped.notify_all();

    // Wake the signal thread when the server ended for another reason.
    if (listened)
        Log(QStringLiteral("stopped"));
    // When no stop signal came, this SIGTERM ends the stopper's sigwait so the thread can be
    // joined; the signal is blocked, so it reaches no handler.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    // Exit status 0 after a normal stop, 1 when listening failed.
    return listened ? 0 : 1;
}
