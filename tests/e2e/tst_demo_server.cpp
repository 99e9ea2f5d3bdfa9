// The demo server under clients that misbehave: slow ones, oversized requests, sessions left unused.
#include "TransportTestSupport.h"

#include "core/uExceptions.h"
#include "net/uSoapHttp.h"
#include "net/uTransportService.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {
using namespace std::chrono_literals;

class DemoServerEnvironment : public ::testing::Environment
{
public:
    // Loopback never goes through a proxy that the machine running the tests may name.
    void SetUp() override { qputenv("no_proxy", "127.0.0.1,localhost"); }
};
const auto* const cEnvironment = ::testing::AddGlobalTestEnvironment(new DemoServerEnvironment);

/// Clients that connect and send the head of a request a byte at a time, never finishing it.
class TSlowClients
{
public:
    TSlowClients(int APort, int ACount)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(APort));
        for (int i = 0; i < ACount; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
                ::close(client);
                ADD_FAILURE() << "slow client " << i << " could not connect";
                continue;
            }
            FClients.push_back(client);
        }
        FTrickle = std::thread([this] {
            static const char head[] = "POST /soap/ITavAppWebService HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
            for (size_t sent = 0; !FStop; ++sent) {
                const char byte = sent < sizeof(head) - 1 ? head[sent] : 'x';
                for (const int client : FClients)
                    (void)::send(client, &byte, 1, MSG_NOSIGNAL);
                std::unique_lock lock(FLock);
                FWake.wait_for(lock, 500ms, [this] { return FStop.load(); });
            }
        });
    }
    ~TSlowClients()
    {
        {
            const std::lock_guard lock(FLock);
            FStop = true;
        }
        FWake.notify_all();
        FTrickle.join();
        for (const int client : FClients)
            ::close(client);
    }
    TSlowClients(const TSlowClients&) = delete;
    TSlowClients& operator=(const TSlowClients&) = delete;

    [[nodiscard]] size_t Count() const { return FClients.size(); }

private:
    std::vector<int> FClients;
    std::atomic<bool> FStop{false};
    std::mutex FLock;
    std::condition_variable FWake;
    std::thread FTrickle;
};

TEST(DemoServer, ServesANormalClientWhileTwoHundredSlowOnesAreConnected)
{
    TDemoServerProcess server;
    TSlowClients slow(server.Port(), 200);
    ASSERT_EQ(slow.Count(), 200U);

    // A normal client with a short limit: a server whose workers are all taken would let it time out.
    TSoapHttpOptions options;
    options.TotalTimeoutMs = 3000;
    const TConnectionSettings settings = server.Settings();
    for (int i = 0; i < 3; ++i) {
        const TSoapAnswer login =
            ReadSoapAnswer(QStringLiteral("Login"),
                           SoapHttpPost(TTransportService(settings).Endpoint(),
                                        BuildLoginMessage(settings.Username, settings.Password, QString()), options));
        EXPECT_FALSE(login.Values.value(QStringLiteral("aSessionID")).isEmpty());
    }
    EXPECT_EQ(DemoCounter(server, QStringLiteral("logins")), 3);
    // The slow clients are still connected and must not hold up the stop.
    EXPECT_EQ(server.Stop(), 0);
}

TEST(DemoServer, RefusesAnOversizedRequestBody)
{
    TDemoServerProcess server;
    TSoapHttpMessage huge;
    huge.Headers.append(TMimeHeader{"Content-Type", "text/xml; charset=utf-8"});
    huge.Body = QByteArray(17 * 1024 * 1024, 'x');
    const TRawAnswer answer =
        RawHttp(QStringLiteral("http://127.0.0.1:%1/soap/ITavAppWebService").arg(server.Port()), &huge);
    EXPECT_EQ(answer.Status, 413) << answer.Error.toStdString();
    EXPECT_EQ(DemoCounter(server, QStringLiteral("requests")), 0);
}

TEST(DemoServer, ForgetsSessionsLeftUnused)
{
    TDemoServerProcess server({QStringLiteral("--session-idle"), QStringLiteral("1")});
    TTransportService transport(server.Settings());
    transport.Login();
    EXPECT_EQ(DemoCounter(server, QStringLiteral("sessions")), 1);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (DemoCounter(server, QStringLiteral("sessions")) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(DemoCounter(server, QStringLiteral("sessions")), 0) << "the unused session is still held";

    // The client finds its session gone and logs in again.
    QByteArray answer;
    transport.RequestBlob(6, QString(), answer);
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_EQ(DemoCounter(server, QStringLiteral("logins")), 2);
}
} // namespace
