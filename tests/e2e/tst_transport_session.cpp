// The session shared by many threads, aborting requests, and the limits every request runs under.
#include "TransportTestSupport.h"

#include "core/uExceptions.h"
#include "net/uSoapHttp.h"
#include "net/uTransportService.h"

#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSet>

#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <semaphore>

namespace {
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Registered below through AddGlobalTestEnvironment, so gtest runs SetUp once before the first
// test of the binary, and every TTransportService built by any test here already sees the
// variable.
class SessionEnvironment : public ::testing::Environment
{
public:
    // Loopback never goes through a proxy that the machine running the tests may name.
    void SetUp() override { qputenv("no_proxy", "127.0.0.1,localhost"); }
};
// The pointer is kept only so that the registration runs during static initialization; gtest takes
// ownership of the environment object.
const auto* const cEnvironment = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

// Sixteen threads use one TTransportService for five seconds against a demo server whose sessions
// last one second. No request may fail while sessions end under them, re-logins must not multiply
// per thread, and the final logout must leave no session open.
TEST(TransportSession, SixteenThreadsShareOneSessionThroughExpiries)
{
    constexpr int cThreads = 16;
    // With a one-second lifetime, five seconds of load must see several expiries; the test expects
    // at least three.
    TDemoServerProcess server({QStringLiteral("--session-lifetime"), QStringLiteral("1")});
    TTransportService transport(server.Settings());
    // Every thread blocks in arrive_and_wait until all sixteen have started, so they reach the
    // service together rather than one by one as they are created.
    std::latch start(cThreads);
    std::mutex lock;
    // QStringList has no locking of its own, so every append goes through the mutex below.
    QStringList failures;
    // Atomic because all threads increment it; it counts only non-empty answers.
    std::atomic<int> answers{0};
    // One deadline, fixed before any thread starts, so every thread stops at the same moment
    // however late it was scheduled.
    const TClock::time_point end = TClock::now() + 5s;
    std::vector<std::thread> threads;
    for (int i = 0; i < cThreads; ++i)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            while (TClock::now() < end) {
                // Any Exception, a failed re-login after an expiry included, is recorded instead
                // of ending the thread, so one failure does not hide the others.
                try {
                    QByteArray answer;
                    transport.RequestBlob(6, QString(), answer);
                    if (!answer.isEmpty())
                        ++answers;
                } catch (const Exception& e) {
                    const std::lock_guard guard(lock);
                    failures.append(e.Message());
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    // value(0) yields an empty string on an empty list, so the message can be built even when the
    // check passes.
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " failed, first: " << failures.value(0).toStdString();
    EXPECT_EQ(DemoCounter(server, QStringLiteral("requests")) > 0, true);
    const int logins = DemoCounter(server, QStringLiteral("logins"));
    const int expired = DemoCounter(server, QStringLiteral("expired"));
    EXPECT_GE(expired, 3) << "sessions of one second must have ended during five";
    // One initial login plus one per ended session: with 4 expiries at most 5 logins are allowed,
    // so threads that meet the same expired session must share one re-login instead of each
    // logging in.
    EXPECT_LE(logins, expired + 1) << "one login per ended session";
    // More answers than threads shows that requests went on past each thread's first one.
    EXPECT_GT(answers.load(), cThreads);

    // A single logout after all threads are joined; the counters must show exactly one and no
    // session left.
    transport.Logout();
    EXPECT_EQ(DemoCounter(server, QStringLiteral("logouts")), 1);
    EXPECT_EQ(DemoCounter(server, QStringLiteral("sessions")), 0) << "no session left open";
}

/// A loopback port that takes connections (the kernel completes them) and never answers.
class TSilentServer
{
public:
    // The zeroed address has port 0, so bind lets the kernel pick a free port, which getsockname
    // reads back into FPort. Failures are reported with EXPECT, so construction still completes.
    TSilentServer()
        : FSocket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        EXPECT_EQ(::bind(FSocket, reinterpret_cast<sockaddr*>(&address), length), 0);
        // With a backlog of 16 the kernel completes the handshake of queued clients without
        // accept, so the client's connect succeeds and its request then waits for an answer that
        // never comes.
        EXPECT_EQ(::listen(FSocket, 16), 0);
        EXPECT_EQ(::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length), 0);
        FPort = ntohs(address.sin_port);
    }
    // Closes the accepted clients first, then the listening socket.
    ~TSilentServer()
    {
        for (const int client : FClients)
            ::close(client);
        ::close(FSocket);
    }
    // Copies would close the same descriptors twice, so copying is deleted.
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;

    // Credentials are filled in so that the service starts with a login, which is the request this
    // server then swallows.
    [[nodiscard]] TConnectionSettings Settings() const
    {
        TConnectionSettings settings;
        settings.Server = QStringLiteral("http://127.0.0.1");
        settings.Port = FPort;
        settings.Username = QStringLiteral("demo");
        settings.Password = QStringLiteral("demo");
        return settings;
    }

    /// Waits for the next client and for the first bytes of its request, so that it is surely under way.
    void AwaitRequest()
    {
        // accept blocks until the client connects. An ASSERT failure in a void helper returns only
        // from this method, not from the calling test.
        const int client = ::accept(FSocket, nullptr, nullptr);
        ASSERT_GE(client, 0);
        // Kept open until destruction, so the client sees no close, only silence.
        FClients.push_back(client);
        char buffer[64];
        // One recv of up to 64 bytes; any positive count proves the client has begun sending, and
        // the rest stays unread.
        EXPECT_GT(::recv(client, buffer, sizeof(buffer), 0), 0);
    }

private:
    int FSocket;
    int FPort = 0;
    std::vector<int> FClients;
};

/// Runs the call on a thread of its own and returns its failure message ("" when it passed).
std::future<QString> RunAsync(std::function<void()> ACall)
{
    // std::launch::async forces a new thread, so wait_for in the tests measures a call already
    // running instead of one deferred until get. Only Exception is turned into a message; anything
    // else is stored in the future and rethrown by get.
    return std::async(std::launch::async, [call = std::move(ACall)] {
        try {
            call();
            return QString();
        } catch (const Exception& e) {
            return e.Message();
        }
    });
}

// The service's first call, a login, meets a server that never answers; Abort must end it within a
// second with the aborted message.
TEST(TransportAbort, EndsALoginToAServerThatNeverAnswers)
{
    TSilentServer server;
    TTransportService transport(server.Settings());
    std::future<QString> request = RunAsync([&transport] {
        QByteArray answer;
        transport.RequestBlob(6, QString(), answer);
    });
    // Aborts only after the server has received bytes, so Abort meets a request already blocked on
    // its answer rather than one not yet begun.
    server.AwaitRequest();
    const TClock::time_point aborted = TClock::now();
    transport.Abort();
    // The five-second bound only keeps the test from waiting forever; the promise under test is
    // the one-second check after Abort.
    ASSERT_EQ(request.wait_for(5s), std::future_status::ready) << "the request still waits for the server";
    EXPECT_LT(TClock::now() - aborted, 1s);
    EXPECT_EQ(request.get(), QString::fromUtf8(cRequestAbortedMessage));
}

/// A stub that logs in and then holds the request (or the logout) until the test lets it go.
class THoldingStub
{
public:
    // FStub is declared last, so it is built after FHeld, the semaphore, the lock and the flag
    // that its handler reaches through this.
    explicit THoldingStub(QString AHeldOperation)
        : FHeld(std::move(AHeldOperation))
        , FStub([this](const httplib::Request& ARequest, httplib::Response& AResponse) { Handle(ARequest, AResponse); })
    {}
    // The destructor body runs before any member is destroyed, so a handler still held is woken
    // before FStub shuts its server down.
    ~THoldingStub() { Release(); }
    THoldingStub(const THoldingStub&) = delete;
    THoldingStub& operator=(const THoldingStub&) = delete;

    [[nodiscard]] TConnectionSettings Settings() const { return FStub.Settings(); }
    // Blocks until a handler has reached the held operation; the binary semaphore is released once
    // per arrival.
    void AwaitHeld() { FArrived.acquire(); }
    // The flag is set under the lock so a handler that tests the predicate cannot miss the wakeup.
    // FReleased is never reset, so after Release any later held request passes straight through,
    // and a second call changes nothing.
    void Release()
    {
        const std::lock_guard guard(FLock);
        FReleased = true;
        FWake.notify_all();
    }

private:
    // Every operation gets an empty return and session S1, so logins pass; only the element named
    // by FHeld waits before answering.
    void Handle(const httplib::Request& ARequest, httplib::Response& AResponse)
    {
        const TSoapBody body = ReadStubRequest(ARequest);
        if (body.Element == FHeld) {
            // Signals before waiting, so the test learns that the request has arrived while the
            // handler still holds back the answer.
            FArrived.release();
            std::unique_lock guard(FLock);
            // The predicate form copes with spurious wakeups and with a Release that ran before
            // this wait began.
            FWake.wait(guard, [this] { return FReleased; });
        }
        AnswerStub(AResponse, body.Element,
                   {{QStringLiteral("return"), TSoapValueKind::svkString, QString()},
                    {QStringLiteral("aSessionID"), TSoapValueKind::svkString, QStringLiteral("S1")}});
    }

    const QString FHeld;
    std::binary_semaphore FArrived{0};
    std::mutex FLock;
    std::condition_variable FWake;
    bool FReleased = false;
    TStubServer FStub;
};

// After a login that passes, the stub holds the Request itself; Abort must end the client's wait
// within a second with the aborted message.
TEST(TransportAbort, EndsARequestUnderWay)
{
    THoldingStub stub(QStringLiteral("Request"));
    TTransportService transport(stub.Settings());
    // Logging in first makes the held element the Request itself rather than the login that would
    // precede it.
    transport.Login();
    std::future<QString> request = RunAsync([&transport] {
        QByteArray answer;
        transport.RequestBlob(6, QString(), answer);
    });
    stub.AwaitHeld();
    const TClock::time_point aborted = TClock::now();
    transport.Abort();
    ASSERT_EQ(request.wait_for(5s), std::future_status::ready) << "the request still waits for the server";
    EXPECT_LT(TClock::now() - aborted, 1s);
    EXPECT_EQ(request.get(), QString::fromUtf8(cRequestAbortedMessage));
    // Lets the stub handler answer and finish; the destructor would do the same.
    stub.Release();
}

// After Abort every further call except Logout is refused with the aborted message before reaching
// the server, while Logout still ends the session there.
TEST(TransportAbort, RefusesLaterCallsButStillLogsOut)
{
    TDemoServerProcess server;
    TTransportService transport(server.Settings());
    transport.Login();
    transport.Abort();
    // Starts non-empty so the check below shows that the refused call clears the output.
    QByteArray answer("stale");
    EXPECT_THROW_MSG(transport.RequestBlob(6, QString(), answer), ESOAPHTTPException,
                     QString::fromUtf8(cRequestAbortedMessage));
    EXPECT_TRUE(answer.isEmpty());
    transport.Logout();
    EXPECT_THROW_MSG(transport.Login(), ESOAPHTTPException, QString::fromUtf8(cRequestAbortedMessage));
    EXPECT_THROW_MSG((void)transport.ClientVersion(), ESOAPHTTPException, QString::fromUtf8(cRequestAbortedMessage));
    // One login, one logout and no request: the refused RequestBlob never reached the server.
    EXPECT_EQ(DemoStatistics(server), QStringLiteral("logins=1 requests=0 logouts=1"));
    EXPECT_EQ(DemoCounter(server, QStringLiteral("sessions")), 0);
    EXPECT_EQ(transport.CachedClientVersion(), -1);
}

// The stub holds the Logout until the destructor releases it; after Abort the Logout must give up
// within cTransportLogoutTimeoutMs plus one second of slack.
TEST(TransportAbort, LogoutAfterAbortEndsSoonWhenTheServerHangs)
{
    THoldingStub stub(QStringLiteral("Logout"));
    TTransportService transport(stub.Settings());
    transport.Login();
    transport.Abort();
    const TClock::time_point start = TClock::now();
    // Unlike the passing Logout in the test above, this one throws because the stub never answers
    // within the timeout.
    EXPECT_THROW(transport.Logout(), ESOAPHTTPException);
    EXPECT_LT(TClock::now() - start, std::chrono::milliseconds(cTransportLogoutTimeoutMs) + 1s);
}

// A stub that trickles one space every 20 ms without end; with TotalTimeoutMs at 300 the post must
// fail with a timeout after roughly fifteen bytes instead of running forever.
TEST(TransportLimits, TotalTimeLimitEndsAnAnswerThatTrickles)
{
    std::atomic<bool> stop{false};
    TStubServer stub([&stop](const httplib::Request&, httplib::Response& AResponse) {
        // A byte every 20 ms never trips the stall limit.
        AResponse.set_chunked_content_provider("text/xml", [&stop](size_t, httplib::DataSink& ASink) {
            std::this_thread::sleep_for(20ms);
            // Returning false ends the provider, either once stop is set or when the write fails.
            return !stop && ASink.write(" ", 1);
        });
    });
    TSoapHttpOptions options;
    options.TotalTimeoutMs = 300;
    const TConnectionSettings settings = stub.Settings();
    try {
        (void)SoapHttpPost(TTransportService(settings).Endpoint(), BuildLogoutMessage(QStringLiteral("S1")), options);
        ADD_FAILURE() << "the answer never ends";
    } catch (const ESOAPHTTPException& e) {
        // startsWith allows more text after the prefix; e.what() prints the whole message when the
        // check fails.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Operation timed out"))) << e.what();
    }
    // Lets the stub's provider stop writing; stop is declared before the stub, so it is still
    // alive while the stub shuts down.
    stop = true;
}

/// A stub whose logins pass and whose Request answer carries an attachment of AAttachmentSize bytes, sent with
/// its Content-Length or in chunks. It counts the bytes it managed to send.
class TLargeAnswerStub
{
public:
    // Builds a real packed message with a short marker as attachment content, then splits its body
    // at the marker. The answer served is the prefix, FAttachmentSize bytes of 'x', then the
    // suffix, so a large body never has to exist in memory.
    TLargeAnswerStub(int64_t AAttachmentSize, bool AWithLength)
        : FAttachmentSize(AAttachmentSize)
        , FWithLength(AWithLength)
        , FStub([this](const httplib::Request& ARequest, httplib::Response& AResponse) { Handle(ARequest, AResponse); })
    {
        // The answer around a marker, so that the attachment itself never has to be held in memory.
        const QByteArray marker("@@ATTACHMENT@@");
        TSoapAttachment attachment;
        attachment.ContentId = "answer-part";
        attachment.Content = marker;
        const TSoapHttpMessage message =
            PackSoapMessage({},
                            WriteSoapEnvelope(QStringLiteral("RequestResponse"),
                                              {{QStringLiteral("return"), TSoapValueKind::svkString, QString()},
                                               {QStringLiteral("aDataSet"), TSoapValueKind::svkHref,
                                                QStringLiteral("cid:answer-part")}}),
                            {attachment});
        // at is the marker's position; the prefix is everything before it, the suffix everything
        // after it.
        const qsizetype at = message.Body.indexOf(marker);
        FPrefix = message.Body.left(at);
        FSuffix = message.Body.mid(at + marker.size());
        // Keeps the header the packed message was made with, since the served body follows that
        // message's layout.
        FContentType = message.Header("Content-Type").toStdString();
    }

    [[nodiscard]] TConnectionSettings Settings() const { return FStub.Settings(); }
    // For a 64 MB attachment Total is 67108864 plus the sizes of the prefix and the suffix.
    [[nodiscard]] int64_t Total() const { return FPrefix.size() + FAttachmentSize + FSuffix.size(); }
    // FSent is written by the server thread and read by the test thread, hence atomic.
    [[nodiscard]] int64_t Sent() const { return FSent; }

private:
    /// Writes the piece of the answer that starts at AOffset.
    bool WritePiece(int64_t AOffset, httplib::DataSink& ASink)
    {
        // One static 1 MB buffer shared by every call; large attachments are sent from it again
        // and again instead of being allocated.
        static const std::string zeros(1 << 20, 'x');
        const int64_t zerosEnd = FPrefix.size() + FAttachmentSize;
        bool written = false;
        if (AOffset < FPrefix.size()) {
            written = ASink.write(FPrefix.constData() + AOffset, static_cast<size_t>(FPrefix.size() - AOffset));
            FSent += FPrefix.size() - AOffset;
        } else if (AOffset < zerosEnd) {
            // The count is the smaller of the filler still due and the 1 MB buffer.
            const auto count = static_cast<size_t>(std::min<int64_t>(zerosEnd - AOffset, zeros.size()));
            written = ASink.write(zeros.data(), count);
            FSent += static_cast<int64_t>(count);
        } else {
            written = ASink.write(FSuffix.constData() + (AOffset - zerosEnd), static_cast<size_t>(Total() - AOffset));
            FSent += Total() - AOffset;
        }
        return written;
    }

    // Login and any other operation get an ordinary answer with session S1; only Request gets the
    // large answer.
    void Handle(const httplib::Request& ARequest, httplib::Response& AResponse)
    {
        const TSoapBody body = ReadStubRequest(ARequest);
        if (body.Element != QLatin1String("Request")) {
            AnswerStub(AResponse, body.Element,
                       {{QStringLiteral("return"), TSoapValueKind::svkString, QString()},
                        {QStringLiteral("aSessionID"), TSoapValueKind::svkString, QStringLiteral("S1")}});
            return;
        }
        // With a length the client learns the full size from Content-Length before any body
        // arrives; in chunks it learns the size only as bytes come in.
        if (FWithLength) {
            AResponse.set_content_provider(static_cast<size_t>(Total()), FContentType,
                                           [this](size_t AOffset, size_t, httplib::DataSink& ASink) {
                                               return WritePiece(static_cast<int64_t>(AOffset), ASink);
                                           });
        } else {
            AResponse.set_chunked_content_provider(FContentType, [this](size_t AOffset, httplib::DataSink& ASink) {
                // A chunked provider has no length, so it has to call done itself once the offset
                // reaches Total.
                if (static_cast<int64_t>(AOffset) >= Total()) {
                    ASink.done();
                    return true;
                }
                return WritePiece(static_cast<int64_t>(AOffset), ASink);
            });
        }
    }

    const int64_t FAttachmentSize;
    const bool FWithLength;
    QByteArray FPrefix;
    QByteArray FSuffix;
    std::string FContentType;
    std::atomic<int64_t> FSent{0};
    TStubServer FStub;
};

constexpr int64_t cMB = 1024 * 1024;

struct TCapCase
{
    const char* name;
    int64_t attachment;
    bool withLength;
    const char* failure; // empty when the answer is taken
};

class TransportAnswerCap : public ::testing::TestWithParam<TCapCase>
{
};

// With the cap at 1 MB, half-MB answers are taken whole and 64 MB answers are refused with the cap
// message. The stub must have sent less than half of the answer, proving the refusal comes while
// it streams in.
TEST_P(TransportAnswerCap, RefusesLargerAnswersWhileTheyStreamIn)
{
    TLargeAnswerStub stub(GetParam().attachment, GetParam().withLength);
    TConnectionSettings settings = stub.Settings();
    settings.MaxAnswerBytes = cMB;
    TTransportService transport(settings);
    QByteArray answer;
    try {
        transport.RequestBlob(6, QString(), answer);
        // Comparing the expected failure with "" reports the case when a request that should have
        // been refused passes.
        EXPECT_STREQ(GetParam().failure, "");
        EXPECT_EQ(answer.size(), GetParam().attachment);
    } catch (const ESOAPHTTPException& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(GetParam().failure));
        // For 64 MB this means fewer than about 32 MB had been handed out when the client stopped.
        EXPECT_LT(stub.Sent(), stub.Total() / 2) << "the answer was read to its end before it was refused";
    }
}

// The name field becomes the suffix of each generated test name.
INSTANTIATE_TEST_SUITE_P(
    Transport, TransportAnswerCap,
    ::testing::Values(TCapCase{"below_with_length", cMB / 2, true, ""}, TCapCase{"below_chunked", cMB / 2, false, ""},
                      TCapCase{"above_with_length", 64 * cMB, true, "Die Antwort des Servers ist größer als 1 MB."},
                      TCapCase{"above_chunked", 64 * cMB, false, "Die Antwort des Servers ist größer als 1 MB."}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

struct THugeCase
{
    const char* name;
    int64_t attachment;
    int64_t cap;
    // Either the exact message the child reports or "taken" followed by the answer size.
    const char* failure;
};

class TransportHugeAnswer : public ::testing::TestWithParam<THugeCase>
{
};

// A huge answer in a process limited to 1.5 GB of address space is taken or fails with a message, but never
// ends the program. The request runs in a forked child that sets the limit; the stub serves from this process.
TEST_P(TransportHugeAnswer, EndsWithoutAbortUnderAnAddressSpaceLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#endif
    // 1536 * 1024 * 1024 = 1610612736 bytes, that is 1.5 GB.
    constexpr rlim_t cLimit = rlim_t{1536} * 1024 * 1024;
    // The stub runs in this process; fork copies only the calling thread, so the child has no live
    // server of its own and reaches this one over loopback. Served with a length, the size is
    // known before the transfer.
    TLargeAnswerStub stub(GetParam().attachment, true);
    TConnectionSettings settings = stub.Settings();
    settings.MaxAnswerBytes = GetParam().cap;

    // The pipe carries the child's report to the parent, which reads it until end of file.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        // Soft and hard limit alike, so the child cannot raise it again; allocations past it fail
        // instead of succeeding.
        const rlimit limit{cLimit, cLimit};
        // When setrlimit fails the report carries that text, the worker returns at once, and the
        // parent's comparison fails showing it.
        QByteArray report = ::setrlimit(RLIMIT_AS, &limit) == 0 ? QByteArray() : QByteArray("setrlimit failed");
        // A fresh thread, so that nothing of the parent's HTTP handles is used.
        std::thread worker([&report, &settings] {
            if (!report.isEmpty())
                return;
            try {
                TTransportService transport(settings);
                QByteArray answer;
                transport.RequestBlob(6, QString(), answer);
                report = "taken " + QByteArray::number(answer.size());
            } catch (const Exception& e) {
                report = e.Message().toUtf8();
            }
        });
        // After the join the report is written in one call; _exit skips the exit handlers and
        // static destructors inherited from the parent, such as those of gtest.
        worker.join();
        (void)!::write(channel[1], report.constData(), static_cast<size_t>(report.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[512];
    // Reads until end of file or an error; a child killed by a signal yields a partial or empty
    // report, which the WIFEXITED check below catches.
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof(buffer))) > 0;)
        report.append(buffer, count);
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An abort, for example from an exception that escaped, would show here as its signal number.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(QString::fromUtf8(report), QString::fromUtf8(GetParam().failure));
}

// The body of the answer becomes the attachment without a second copy, so 1 GB fits under the limit once the
// cap allows it; 2 GB cannot, and the request fails before the transfer.
INSTANTIATE_TEST_SUITE_P(Transport, TransportHugeAnswer,
                         ::testing::Values(THugeCase{"default_cap", 1024 * cMB, cDefaultMaxAnswerBytes,
                                                     "Die Antwort des Servers ist größer als 512 MB."},
                                           THugeCase{"cap_raised_taken_in_place", 1024 * cMB, 4096 * cMB,
                                                     "taken 1073741824"},
                                           THugeCase{"cap_raised_memory_runs_out", 2048 * cMB, 4096 * cMB,
                                                     "Nicht genug Speicher für die Antwort des Servers."}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// A request that meets a lost session must not throw away the session another thread has made meanwhile.
TEST(TransportSession, ALateLostSessionKeepsTheNewerSession)
{
    // State shared with the stub handler: lock, wake and released hold the first request on S1,
    // held tells the test it has arrived, and logins numbers the sessions S1, S2 and so on.
    std::mutex lock;
    std::condition_variable wake;
    bool released = false;
    std::binary_semaphore held{0};
    std::atomic<int> logins{0};
    std::atomic<int> firstSessionRequests{0};
    // Logins answer with S followed by the login count; a request on S1 gets the lost-session text
    // as its return, and requests on any other session succeed with an attachment.
    TStubServer stub([&](const httplib::Request& ARequest, httplib::Response& AResponse) {
        const TSoapBody body = ReadStubRequest(ARequest);
        if (body.Element == QLatin1String("Login")) {
            const int login = ++logins;
            AnswerStub(AResponse, body.Element,
                       {{QStringLiteral("return"), TSoapValueKind::svkString, QString()},
                        {QStringLiteral("aSessionID"), TSoapValueKind::svkString, QStringLiteral("S%1").arg(login)}});
            return;
        }
        QString result;
        if (body.Find({QStringLiteral("aSessionID")})->Text == QLatin1String("S1")) {
            // The first request on S1 is held until the second has ended S1 and a new session exists.
            if (++firstSessionRequests == 1) {
                held.release();
                std::unique_lock guard(lock);
                wake.wait(guard, [&released] { return released; });
            }
            result = QStringLiteral("Fehler: Keine Session");
        }
        TSoapAttachment attachment;
        attachment.ContentId = "answer-part";
        attachment.Content = "bytes";
        AnswerStub(AResponse, body.Element,
                   {{QStringLiteral("return"), TSoapValueKind::svkString, result},
                    {QStringLiteral("aDataSet"), TSoapValueKind::svkHref, QStringLiteral("cid:answer-part")}},
                   {attachment});
    });
    TTransportService transport(stub.Settings());
    transport.Login();
    // The late request runs on its own thread on S1; held.acquire below waits until the stub is
    // holding it.
    std::future<QString> late = RunAsync([&transport] {
        QByteArray answer;
        transport.RequestBlob(6, QString(), answer);
    });
    held.acquire();
    QByteArray answer;
    transport.RequestBlob(6, QString(), answer); // meets the lost S1 and logs in to S2
    // Two logins: the initial S1 and the one re-login that made S2.
    EXPECT_EQ(logins.load(), 2);
    {
        const std::lock_guard guard(lock);
        released = true;
    }
    // The flag was set under the lock, so the held handler sees it once woken.
    wake.notify_all();
    // Released, the late request meets the lost S1; it must see that the service has already moved
    // to S2 and repeat there without a further login, hence the count stays at 2.
    EXPECT_EQ(late.get(), QString()) << "the late request repeats on S2";
    EXPECT_EQ(logins.load(), 2) << "the late lost session threw away S2";
}

// The stub records the remote port of every request. Two threads run three requests each, one
// after the other; each thread must keep one connection, and the two threads must use different
// ones.
TEST(TransportConnection, EachThreadKeepsItsConnection)
{
    std::mutex lock;
    QList<int> ports;
    TStubServer stub(
        [&](const httplib::Request& ARequest, httplib::Response& AResponse) {
            {
                const std::lock_guard guard(lock);
                ports.append(ARequest.remote_port);
            }
            const TSoapBody body = ReadStubRequest(ARequest);
            TSoapAttachment attachment;
            attachment.ContentId = "answer-part";
            attachment.Content = "bytes";
            AnswerStub(AResponse, body.Element,
                       {{QStringLiteral("return"), TSoapValueKind::svkString, QString()},
                        {QStringLiteral("aSessionID"), TSoapValueKind::svkString, QStringLiteral("S1")},
                        {QStringLiteral("aDataSet"), TSoapValueKind::svkHref, QStringLiteral("cid:answer-part")}},
                       {attachment});
        },
        true);
    TTransportService transport(stub.Settings());
    const auto run = [&transport] {
        for (int i = 0; i < 3; ++i) {
            QByteArray answer;
            transport.RequestBlob(6, QStringLiteral("%1").arg(i), answer);
            EXPECT_EQ(answer, QByteArray("bytes"));
        }
    };
    // The threads run in turn, not together, so the port list holds the first thread's four
    // entries followed by the second thread's three.
    std::thread(run).join();
    std::thread(run).join();
    const std::lock_guard guard(lock);
    // Seven entries: the first thread's login and three requests, then three requests from the
    // second thread, which reuses the session without logging in again.
    ASSERT_EQ(ports.size(), 7) << "one login and three requests, then three more requests";
    EXPECT_EQ(QSet<int>(ports.begin(), ports.begin() + 4).size(), 1) << "the first thread opened a second connection";
    EXPECT_EQ(QSet<int>(ports.begin() + 4, ports.end()).size(), 1) << "the second thread opened a second connection";
    // Different ports at the two ends show that the second thread used a connection of its own.
    EXPECT_NE(ports.first(), ports.last()) << "the threads shared one connection";
}
} // namespace
