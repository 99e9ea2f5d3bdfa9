// SIGTERM and SIGINT stay the program's after the engine's first attach of the process: the engine would take
// them and shut every attachment down before the program has stored its settings. One case per process: the
// engine takes the signals only once.
#include "secure/dDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> gReceived{0};

void Receive(int ASignal)
{
    gReceived = ASignal;
}

class EngineSignals : public testing::TestWithParam<int>
{
};

TEST_P(EngineSignals, StayTheProgramsAndTheAttachmentsLive)
{
    const int signal = GetParam();
    struct sigaction ours = {};
    ours.sa_handler = Receive;
    sigemptyset(&ours.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &ours, nullptr), 0);
    ASSERT_EQ(::sigaction(SIGINT, &ours, nullptr), 0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TDatabaseConfig config = DefaultDatabaseConfig();
    config.DataFolder = folder.path() + QLatin1Char('/');
    TdmDatabase database(config);
    database.MetaDB().CreateDatabase();
    database.MetaDB().Connect();

    struct sigaction now = {};
    ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, &Receive);
    std::raise(signal);
    EXPECT_EQ(gReceived, signal);
    // The attachment was not shut down under the program: it still answers and takes a write.
    database.MetaDB().SetMetaFieldValue(QStringLiteral("LASTTAB"), int32_t(2));
    EXPECT_EQ(database.MetaDB().GetMetaFieldValueAsInt(QStringLiteral("LASTTAB"), 0), 2);
    database.MetaDB().Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Signals, EngineSignals, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& AInfo) {
                             return std::string(AInfo.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

} // namespace
