#include "core/uSupportPlatform.h"

#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {
constexpr int cWaitMs = 10000;

/// Starts the first instance in a private runtime folder and lets a real second process start beside it.
class SingleInstance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRuntime.isValid());
        FEnvironment = QProcessEnvironment::systemEnvironment();
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.path());
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    void StartFirst(const QStringList& AArguments = {})
    {
        FFirst.setProcessEnvironment(FEnvironment);
        FFirst.start(QStringLiteral(QUENOR_SINGLE_INSTANCE_HOST), AArguments);
        ASSERT_TRUE(FFirst.waitForStarted(cWaitMs));
        ASSERT_TRUE(FFirst.waitForReadyRead(cWaitMs));
        ASSERT_EQ(FFirst.readLine().trimmed(), QByteArray("READY"));
    }

    /// Runs the real program as second instance; it must end on its own.
    int RunSecond()
    {
        QProcess second;
        second.setProcessEnvironment(FEnvironment);
        second.start(QStringLiteral(QUENOR_PROGRAM), {});
        EXPECT_TRUE(second.waitForFinished(cWaitMs));
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    QTemporaryDir FRuntime;
    QProcessEnvironment FEnvironment;
    QProcess FFirst;
};

TEST_F(SingleInstance, SecondStartAsksTheFirstToComeForwardAndEnds)
{
    StartFirst();
    EXPECT_EQ(RunSecond(), 0);
    ASSERT_TRUE(FFirst.waitForFinished(cWaitMs));
    EXPECT_EQ(FFirst.readAllStandardOutput().trimmed(), QByteArray("ACTIVATE TfrmMain"));
}

TEST_F(SingleInstance, SecondStartEndsAlsoWhenNoWindowIsFound)
{
    StartFirst({QStringLiteral("--no-window")});
    EXPECT_EQ(RunSecond(), 0);
    ASSERT_TRUE(FFirst.waitForReadyRead(cWaitMs));
    // Not found under its own name, the class is tried with the toolkit prefix.
    EXPECT_EQ(FFirst.readAllStandardOutput().trimmed(), QByteArray("ACTIVATE TfrmMain\nACTIVATE FMTfrmMain"));
    FFirst.kill();
    FFirst.waitForFinished(cWaitMs);
}

TEST_F(SingleInstance, TheFirstStartWinsAndALeftOverLockIsTakenOver)
{
    StartFirst();
    FFirst.kill();
    ASSERT_TRUE(FFirst.waitForFinished(cWaitMs));
    // The killed instance left its lock file behind; a new first instance takes over.
    StartFirst();
    FFirst.kill();
    FFirst.waitForFinished(cWaitMs);
}
} // namespace
