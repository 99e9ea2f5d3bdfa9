// The quenor program itself, started as users start it: its command line, the first start on a new data
// folder (named through XDG_DATA_HOME) with a second start that only hands over to the first, and the end of
// the desktop session it runs in.
#include "TestDesktop.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/syscall.h>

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

TEST_F(ProgramStart, CopiesLeftByAKilledRunAreWipedAtStartButNotByASecondStart)
{
    const QString temp = Runtime() + QStringLiteral("/Quenor/");
    ASSERT_TRUE(QDir().mkpath(temp + QStringLiteral("Unterordner")));
    const QStringList leftovers = {QStringLiteral("docpreview.html"), QStringLiteral("Rechnung 2024-117.pdf"),
                                   QStringLiteral(".versteckt"), QStringLiteral("Unterordner/Angebot.pdf")};
    for (const QString& name : leftovers) {
        QFile file(temp + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Inhalt des Dokuments");
    }
    QProcess first;
    Start(first);
    const QString picture = Shots() + QStringLiteral("/password-create-Default.png");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(picture) || first.state() == QProcess::NotRunning; }, cWaitMs))
        << first.readAll().toStdString();
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // A copy of the running instance: a second start only hands over and leaves it alone.
    const QString inUse = temp + QStringLiteral("geöffnet.pdf");
    QFile copy(inUse);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("in Gebrauch");
    copy.close();
    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(cWaitMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(QFileInfo(inUse).size(), 11);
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

/// What the system tells of the system call the process's main thread is in: its number and arguments,
/// "running", or nothing where the system does not tell.
QByteArray MainThreadSyscall(qint64 APid)
{
    QFile file(QStringLiteral("/proc/%1/syscall").arg(APid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Whether the main thread of the process waits in poll for its next event.
bool WaitsForEvents(qint64 APid)
{
    bool isNumber = false;
    const long call = MainThreadSyscall(APid).split(' ').value(0).toLong(&isNumber);
    if (!isNumber)
        return false;
#ifdef SYS_poll
    if (call == SYS_poll)
        return true;
#endif
    return call == SYS_ppoll;
}

bool AddressBookSyncEnded(const QString& ALog)
{
    return ALog.contains(QLatin1String("Adressbuch-Synchronisierung ist fehlgeschlagen")) ||
           ALog.contains(QLatin1String("Kontakte synchronisiert")) ||
           ALog.contains(QLatin1String("has no address book sync")) ||
           ALog.contains(QLatin1String("no automatic sync"));
}

enum class TSessionEvent
{
    BusEnds,
    Term,
    XServerEnds,
    // SIGTERM and the X server's end at the same moment, as a logout sends them.
    TermWithXServerEnd,
};

struct TSessionEndCase
{
    const char* Name;
    QList<TSessionEvent> Events;
};

/// Logged in on a desktop of its own (X server and session bus), the program sees the session end.
class ProgramSessionEnd : public ProgramStart, public testing::WithParamInterface<TSessionEndCase>
{
protected:
    static inline const QString cPassword = QStringLiteral("Kx7#qWm2!vLp9");

    [[nodiscard]] QString Log() const { return FRoot.path() + QStringLiteral("/quenor.log"); }
    [[nodiscard]] QString LogText() const
    {
        QFile log(Log());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    void StartOn(const TTestDesktop& ADesktop, QProcess& AProcess)
    {
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        FEnvironment.insert(QStringLiteral("DISPLAY"), ADesktop.Display());
        FEnvironment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        FEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), ADesktop.BusAddress());
        FEnvironment.insert(QStringLiteral("HOME"), FRoot.path());
        FEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), FRoot.path() + QStringLiteral("/config"));
        FEnvironment.insert(QStringLiteral("XDG_CACHE_HOME"), FRoot.path() + QStringLiteral("/cache"));
        FEnvironment.insert(QStringLiteral("QUENOR_LOG"), Log());
        Start(AProcess);
    }

    /// Whether the file shows up before the program ends or the wait runs out.
    [[nodiscard]] static bool WaitFor(const QString& AFile, const QProcess& AProcess)
    {
        return QTest::qWaitFor([&] { return QFile::exists(AFile) || AProcess.state() == QProcess::NotRunning; },
                               60000) &&
               QFile::exists(AFile);
    }
};

TEST_P(ProgramSessionEnd, EndsWithinMomentsAndClosesItsDatabases)
{
    if (const QString unavailable = TTestDesktop::Unavailable(); !unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    TTestDesktop desktop;
    const QString notStarted = desktop.Start();
    ASSERT_TRUE(notStarted.isEmpty()) << notStarted.toStdString();
    QProcess program;
    StartOn(desktop, program);

    // The first start asks for a new app password twice, then the login window for it once.
    QString failed = desktop.Type(QStringLiteral("Quenor: Passwort vergeben"),
                                  {cPassword, QStringLiteral("Return"), cPassword, QStringLiteral("Return")});
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString() << program.readAll().toStdString();
    failed = desktop.Type(QStringLiteral("Quenor: Login"), {cPassword, QStringLiteral("Return")});
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString() << program.readAll().toStdString();
    ASSERT_TRUE(WaitFor(Shots() + QStringLiteral("/frmMain-Default.png"), program)) << program.readAll().toStdString();
    // A user logs out from a program that waits for input: the address book sync of the login has ended or was not
    // allowed, and the program sits in its event loop, where a signal interrupts its poll.
    ASSERT_TRUE(QTest::qWaitFor([&] { return AddressBookSyncEnded(LogText()); }, 60000)) << LogText().toStdString();
    if (!MainThreadSyscall(program.processId()).isEmpty()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return WaitsForEvents(program.processId()); }, 60000));
    }

    for (const TSessionEvent event : GetParam().Events) {
        switch (event) {
        case TSessionEvent::BusEnds:
            desktop.EndBus();
            break;
        case TSessionEvent::Term:
            program.terminate();
            break;
        case TSessionEvent::XServerEnds:
            desktop.EndXServer();
            desktop.WaitForXServerEnd();
            break;
        case TSessionEvent::TermWithXServerEnd:
            program.terminate();
            desktop.EndXServer();
            desktop.WaitForXServerEnd();
            break;
        }
    }

    ASSERT_TRUE(program.waitForFinished(cWaitMs)) << "the program kept running after its session ended";
    const QString output = QString::fromUtf8(program.readAll());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_FALSE(output.contains(QLatin1String("did not end in time"))) << output.toStdString();
    // Settings stored and the databases closed by the program itself, not cut off by its exit limit.
    const QString lines = LogText();
    EXPECT_TRUE(lines.contains(QLatin1String("TdmMain.DataModuleDestroy end"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QLatin1String("main: the databases are closed"))) << lines.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ProgramSessionEnd,
    testing::Values(
        TSessionEndCase{"BusThenTermWithXServer", {TSessionEvent::BusEnds, TSessionEvent::TermWithXServerEnd}},
        TSessionEndCase{"BusTermXServer", {TSessionEvent::BusEnds, TSessionEvent::Term, TSessionEvent::XServerEnds}},
        TSessionEndCase{"BusXServerTerm", {TSessionEvent::BusEnds, TSessionEvent::XServerEnds, TSessionEvent::Term}},
        TSessionEndCase{"TermBusXServer", {TSessionEvent::Term, TSessionEvent::BusEnds, TSessionEvent::XServerEnds}},
        TSessionEndCase{"TermXServerBus", {TSessionEvent::Term, TSessionEvent::XServerEnds, TSessionEvent::BusEnds}},
        TSessionEndCase{"XServerBusTerm", {TSessionEvent::XServerEnds, TSessionEvent::BusEnds, TSessionEvent::Term}},
        TSessionEndCase{"XServerTermBus", {TSessionEvent::XServerEnds, TSessionEvent::Term, TSessionEvent::BusEnds}}),
    [](const testing::TestParamInfo<TSessionEndCase>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
