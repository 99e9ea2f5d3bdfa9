#pragma once

#include "TestDemoServer.h"

#include "core/uSettings.h"
#include "net/uSoapMessage.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/// What reached the demo server so far: "logins=N requests=N logouts=N".
[[nodiscard]] QString DemoStatistics(const TDemoServerProcess& AServer);
/// One figure of the demo server's statistics: logins, requests, logouts, sessions (open now), expired
/// (sessions a request found ended); -1 when the server does not report it.
[[nodiscard]] int DemoCounter(const TDemoServerProcess& AServer, const QString& AName);

/// A small HTTP server inside the test on a free loopback port; the handler decides every answer. It ends
/// each connection after one answer unless AKeepAlive.
class TStubServer
{
public:
    using THandler = std::function<void(const httplib::Request&, httplib::Response&)>;
    explicit TStubServer(THandler AHandler, bool AKeepAlive = false);
    ~TStubServer();
    TStubServer(const TStubServer&) = delete;
    TStubServer& operator=(const TStubServer&) = delete;

    [[nodiscard]] TConnectionSettings Settings() const;

private:
    httplib::Server FServer;
    int FPort = 0;
    std::thread FThread;
};

/// The SOAP operation and parameters of a request that reached a stub.
[[nodiscard]] TSoapBody ReadStubRequest(const httplib::Request& ARequest);
/// Answers a stub request with an envelope of operation + "Response" and optional attachments.
void AnswerStub(httplib::Response& AResponse, const QString& AOperation, const QList<TSoapValue>& AValues,
                const QList<TSoapAttachment>& AAttachments = {});

/// A plain libcurl POST, for checks that must not go through the code under test.
struct TRawAnswer
{
    long Status = 0;
    QByteArray Body;
    QByteArray ContentType;
    QString Error;
};
[[nodiscard]] TRawAnswer RawHttp(const QString& AUrl, const TSoapHttpMessage* APost, const QString& ACaFile = {});
