#pragma once

#include "net/uSoapMessage.h"

#include "uDemoWorld.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

/// How the demo server behaves towards its clients.
struct TDemoServerOptions
{
    /// The login answer: the client release the server serves ("45"), "44", or empty.
    QString ClientVersion = QStringLiteral("45");
    /// A session is gone this long after its login.
    std::chrono::seconds SessionLifetime{3600};
    /// A session nobody has used for this long is forgotten.
    std::chrono::seconds SessionIdle{1800};
    /// A session is gone after this many requests; 0 means no limit.
    int SessionRequests = 0;
    /// User name to password.
    QHash<QString, QString> Users{{QStringLiteral("demo"), QStringLiteral("demo")}};
    /// How long answers are held back, by "command" or "command/expression": a slow server, for late
    /// answers in tests.
    QHash<QString, std::chrono::milliseconds> Delays;
    /// A hostile server for tests: where this folder holds a file "COMMAND-EXPRESSION" or "COMMAND", its
    /// bytes are the answer instead of the demo data; a file of that name with ".error" added gives the
    /// answer's error text instead.
    QString AnswerFolder;
    /// A new workflow comes into the inbox this often, as if colleagues sent them; 0 means never.
    std::chrono::seconds NewInboxEvery{0};
};

/// An HTTP answer of the service.
struct TDemoHttpAnswer
{
    int Status = 200;
    TSoapHttpMessage Message;
};

/// The SOAP side of ITavAppWebService as the real server speaks it: Login checks the user list and opens a
/// session, Logout ends it, Request answers with multipart/related and the command's bytes as attachment.
/// Called from the HTTP server's worker threads at once.
class TDemoSoapService
{
public:
    explicit TDemoSoapService(TDemoServerOptions AOptions);

    /// Answers one POST to the service's endpoint. ALog receives one line for the server's log.
    [[nodiscard]] TDemoHttpAnswer Handle(const QByteArray& AContentType, const QByteArray& ABody, QString& ALog);

    /// "logins=N requests=N logouts=N sessions=N expired=N": what tests and benchmarks read to see what
    /// reached the server; sessions counts those the server still holds (after forgetting the ended and
    /// unused ones), expired those a request found ended.
    [[nodiscard]] QByteArray Statistics() const;

    /// Puts a workflow of the name into the inbox, as a colleague's would come; returns its Bold ID. A name
    /// longer than the column is cut.
    int AddInboxItem(const QString& AName);

private:
    struct TSession
    {
        std::chrono::steady_clock::time_point Expires;
        std::chrono::steady_clock::time_point LastUse;
        int Requests = 0;
    };

    [[nodiscard]] TDemoHttpAnswer HandleLogin(const TSoapBody& ABody, QString& ALog);
    [[nodiscard]] TDemoHttpAnswer HandleLogout(const TSoapBody& ABody, QString& ALog);
    [[nodiscard]] TDemoHttpAnswer HandleRequest(const TSoapBody& ABody, QString& ALog);
    /// Counts the request against the session; false when the session is unknown or has expired.
    [[nodiscard]] bool UseSession(const QString& ASessionID);
    /// Forgets the sessions that have ended or were left unused; at most once a second unless AAlways.
    /// Called with FLock held.
    void SweepSessions(std::chrono::steady_clock::time_point ANow, bool AAlways) const;
    /// The workflows that came into the inbox since the start, those of NewInboxEvery that are due among them.
    [[nodiscard]] QList<Demo::TWorkflow> ArrivedInbox();
    /// Called with FLock held.
    int AddInboxItemLocked(const QString& AName);
    /// The answer of the inbox and of the records of the workflows that came in; nullopt for the others.
    [[nodiscard]] std::optional<QByteArray> ArrivedAnswer(int32_t ACmd, const QString& AExpr);

    const TDemoServerOptions FOptions;
    mutable std::mutex FLock;
    mutable QHash<QString, TSession> FSessions;
    mutable std::chrono::steady_clock::time_point FLastSweep;
    const std::chrono::steady_clock::time_point FStarted = std::chrono::steady_clock::now();
    QList<Demo::TWorkflow> FArrived;
    /// The workflows of NewInboxEvery added so far.
    qint64 FPeriodicArrived = 0;
    std::atomic<int> FLogins{0};
    std::atomic<int> FRequests{0};
    std::atomic<int> FLogouts{0};
    std::atomic<int> FExpired{0};
};
