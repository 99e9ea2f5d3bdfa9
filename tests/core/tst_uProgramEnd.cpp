// The end of the program: termination signals end the event loop and are ignored once the end has begun, a
// limit ends the process even when an exit handler hangs, and Qt's report of a broken X server connection runs
// the program's last-chance handler. The process-wide parts run in child processes (death tests).
#include "core/uProgramEnd.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class ProgramEnd : public testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProgramEnd, TerminationSignalEndsTheEventLoop)
{
    EXPECT_EXIT(
        {
            QObject owner;
            QuitOnTerminationSignals(&owner);
            QTimer::singleShot(0, [] { std::raise(SIGTERM); });
            // Only reached as a failure: the event loop did not end.
            QTimer::singleShot(20000, [] { std::_Exit(2); });
            std::_Exit(QCoreApplication::exec() == 0 ? 6 : 7);
        },
        testing::ExitedWithCode(6), "");
}

TEST_F(ProgramEnd, OnceTheEndBeganTerminationSignalsAreIgnored)
{
    EXPECT_EXIT(
        {
            BeginProgramEnd(60s, 2);
            std::raise(SIGTERM);
            std::raise(SIGINT);
            std::_Exit(5);
        },
        testing::ExitedWithCode(5), "");
}

TEST_F(ProgramEnd, TheLimitEndsAProcessWhoseExitHandlerHangs)
{
    EXPECT_EXIT(
        {
            // Only a failure waits for the alarm.
            ::alarm(30);
            BeginProgramEnd(50ms, 3);
            std::atexit([] {
                for (;;)
                    ::pause();
            });
            std::exit(0);
        },
        testing::ExitedWithCode(3), "did not end in time");
}

TEST_F(ProgramEnd, OnlyTheFirstLimitCounts)
{
    EXPECT_EXIT(
        {
            ::alarm(30);
            BeginProgramEnd(50ms, 3);
            BeginProgramEnd(60s, 4);
            for (;;)
                ::pause();
        },
        testing::ExitedWithCode(3), "");
}

struct TMessageCase
{
    const char* Name;
    const char* Message;
    bool FromWorkerThread;
    bool RunsHandler;
};

QStringList& Messages()
{
    static QStringList messages;
    return messages;
}

/// Takes the messages instead of the terminal; installed before any test installs the program's hook, which
/// passes every message on to the handler it found.
class TMessageRecorder : public testing::Environment
{
public:
    void SetUp() override
    {
        qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& AMessage) { Messages() << AMessage; });
    }
};

[[maybe_unused]] testing::Environment* const cRecorder = testing::AddGlobalTestEnvironment(new TMessageRecorder);

class WindowSystemLost : public testing::TestWithParam<TMessageCase>
{
};

TEST_P(WindowSystemLost, ReportOfTheBrokenConnectionRunsTheHandlerOnce)
{
    Messages().clear();
    int runs = 0;
    SetWindowSystemLostHandler([&runs] { ++runs; });
    const char* message = GetParam().Message;
    const auto warn = [message] { qWarning("%s", message); };

    for (int i = 0; i < 2; ++i) {
        if (GetParam().FromWorkerThread)
            std::thread(warn).join();
        else
            warn();
    }

    EXPECT_EQ(runs, GetParam().RunsHandler ? 1 : 0);
    EXPECT_EQ(Messages(), QStringList({QString::fromUtf8(message), QString::fromUtf8(message)}));
    SetWindowSystemLostHandler({});
}

INSTANTIATE_TEST_SUITE_P(
    Reports, WindowSystemLost,
    testing::Values(
        TMessageCase{"XcbNoticed", "The X11 connection broke (error 1). Did the X11 server die?", false, true},
        TMessageCase{"XlibIOError", "The X11 connection broke: I/O error (code 1)", false, true},
        TMessageCase{"OtherWarning", "QXcbConnection: XCB error: 3 (BadWindow)", false, false},
        TMessageCase{"FromAnotherThread", "The X11 connection broke (error 1). Did the X11 server die?", true, false}),
    [](const testing::TestParamInfo<TMessageCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(WindowSystemLostHandler, AnEmptyHandlerStopsWatching)
{
    Messages().clear();
    int runs = 0;
    SetWindowSystemLostHandler([&runs] { ++runs; });
    SetWindowSystemLostHandler({});

    qWarning("The X11 connection broke (error 1). Did the X11 server die?");

    EXPECT_EQ(runs, 0);
    EXPECT_EQ(Messages().size(), 1);
}

} // namespace
