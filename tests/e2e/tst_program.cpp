// The quenor program itself, started as users start it: its command line, and the first start on a new data
// folder (named through XDG_DATA_HOME), with a second start that only hands over to the first.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int cWaitMs = 20000;

struct TCommandLineCase
{
    const char* Name;
    QStringList Arguments;
    int ExitCode;
    QString Output;
};

class ProgramCommandLine : public testing::TestWithParam<TCommandLineCase>
{
};

TEST_P(ProgramCommandLine, AnswersWithoutADisplay)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No window system at all: these answers must not need one.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUENOR_PROGRAM), GetParam().Arguments);
    ASSERT_TRUE(process.waitForFinished(cWaitMs));
    const QString output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), GetParam().ExitCode) << output.toStdString();
    EXPECT_TRUE(output.contains(GetParam().Output)) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramCommandLine,
    testing::Values(TCommandLineCase{"Version", {QStringLiteral("--version")}, 0, QStringLiteral("Quenor 0.1.0.0")},
                    TCommandLineCase{"Help", {QStringLiteral("--help")}, 0, QStringLiteral("localdata")},
                    TCommandLineCase{"HelpAfterLocalData",
                                     {QStringLiteral("-localdata"), QStringLiteral("-h")},
                                     0,
                                     QStringLiteral("--version")},
                    TCommandLineCase{"VersionAfterLocalDataInCapitals",
                                     {QStringLiteral("-LOCALDATA"), QStringLiteral("--version")},
                                     0,
                                     QStringLiteral("Quenor 0.1.0.0")},
                    TCommandLineCase{"HelpAfterAnUnknownOption",
                                     {QStringLiteral("--bogus"), QStringLiteral("--help")},
                                     0,
                                     QStringLiteral("-h")}),
    [](const testing::TestParamInfo<TCommandLineCase>& AInfo) { return std::string(AInfo.param.Name); });

/// A user's environment of the test's own: data, runtime and screenshot folders.
class ProgramStart : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        ASSERT_TRUE(QDir().mkpath(Runtime()));
        ASSERT_TRUE(QDir().mkpath(WorkingDirectory()));
        QFile::setPermissions(Runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        FEnvironment = QProcessEnvironment::systemEnvironment();
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        FEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), FRoot.path() + QStringLiteral("/data"));
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime());
        FEnvironment.insert(QStringLiteral("QUENOR_SCREENSHOT_DIR"), Shots());
    }

    void Start(QProcess& AProcess, const QStringList& AArguments = {})
    {
        AProcess.setProcessEnvironment(FEnvironment);
        AProcess.setProcessChannelMode(QProcess::MergedChannels);
        AProcess.setWorkingDirectory(WorkingDirectory());
        AProcess.start(QStringLiteral(QUENOR_PROGRAM), AArguments);
    }

    static void Stop(QProcess& AProcess)
    {
        AProcess.terminate();
        if (!AProcess.waitForFinished(cWaitMs))
            AProcess.kill();
        AProcess.waitForFinished(cWaitMs);
    }

    [[nodiscard]] QString Runtime() const { return FRoot.path() + QStringLiteral("/run"); }
    [[nodiscard]] QString WorkingDirectory() const { return FRoot.path() + QStringLiteral("/work/"); }
    [[nodiscard]] QString Shots() const { return FRoot.path() + QStringLiteral("/shots"); }
    [[nodiscard]] QString DataFolder() const { return FRoot.path() + QStringLiteral("/data/Tav/Quenor/"); }

    QTemporaryDir FRoot;
    QProcessEnvironment FEnvironment;
};

TEST_F(ProgramStart, FirstStartShowsThePasswordWindowASecondStartEndsAtOnceAndTermEndsIt)
{
    QProcess first;
    Start(first);
    const QString picture = Shots() + QStringLiteral("/password-create-Default.png");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(picture) || first.state() == QProcess::NotRunning; }, cWaitMs))
        << first.readAll().toStdString();
    EXPECT_TRUE(QFile::exists(picture));
    EXPECT_FALSE(QFile::exists(Shots() + QStringLiteral("/login-Default.png")));
    EXPECT_TRUE(QFile::exists(DataFolder() + QStringLiteral("quenormeta.fdb")));
    EXPECT_FALSE(QFile::exists(DataFolder() + QStringLiteral("quenor.fdb")));

    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(cWaitMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // The end of the desktop session: the program ends normally, although the engine takes the signal.
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(cWaitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    Stop(first);
}

struct TDataFolderCase
{
    const char* Name;
    QStringList Arguments;
    /// The data stays in the working directory; else it goes to the user's data folder.
    bool InWorkingDirectory;
};

class ProgramDataFolder : public ProgramStart, public testing::WithParamInterface<TDataFolderCase>
{
};

TEST_P(ProgramDataFolder, StartsAndKeepsTheDataWhereTheFirstArgumentSays)
{
    const TDataFolderCase& c = GetParam();
    QProcess program;
    Start(program, c.Arguments);
    const QString expected = c.InWorkingDirectory ? WorkingDirectory() : DataFolder();
    const QString other = c.InWorkingDirectory ? DataFolder() : WorkingDirectory();
    const QString picture = Shots() + QStringLiteral("/password-create-Default.png");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(picture) || program.state() == QProcess::NotRunning; }, cWaitMs));
    EXPECT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();
    EXPECT_TRUE(QFile::exists(expected + QStringLiteral("quenormeta.fdb")));
    EXPECT_FALSE(QFile::exists(other + QStringLiteral("quenormeta.fdb")));
    Stop(program);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ProgramDataFolder,
    testing::Values(TDataFolderCase{"LocalData", {QStringLiteral("localdata")}, true},
                    TDataFolderCase{"DashLocalData", {QStringLiteral("-localdata"), QStringLiteral("x")}, true},
                    // Another letter case is no switch; the program starts with the data in the user's folder.
                    TDataFolderCase{"DashLocalDataInCapitals", {QStringLiteral("-LOCALDATA")}, false},
                    TDataFolderCase{
                        "LocalDataInMixedCaseWithMore", {QStringLiteral("LocalData"), QStringLiteral("x")}, false},
                    TDataFolderCase{"LocalDataSecond", {QStringLiteral("x"), QStringLiteral("-localdata")}, false},
                    TDataFolderCase{"UnknownOption", {QStringLiteral("--bogus")}, false}),
    [](const testing::TestParamInfo<TDataFolderCase>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
