// The running program keeps what it holds to itself: it is not dumpable, a crash leaves no core file, and after
// the login its keys lie in locked memory. Seen from outside, through /proc, as another process of the user sees
// it.
#include "TestDesktop.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int cWaitMs = 60000;
// An ordinary user for the program when the tests run as root: root may read any process's memory anyway.
constexpr uid_t cOrdinaryUser = 65534;
constexpr gid_t cOrdinaryGroup = 65534;

/// The value of a line "<AName>:<value>" of /proc/<pid>/status, trimmed; empty when there is none.
QString StatusField(qint64 APid, const QString& AName)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(APid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    const QString prefix = AName + QLatin1Char(':');
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QString text = QString::fromLatin1(line);
        if (text.startsWith(prefix))
            return text.mid(prefix.size()).trimmed();
    }
    return {};
}

/// The soft and hard core file size limits of the process, as /proc/<pid>/limits shows them.
QStringList CoreLimits(qint64 APid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(APid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : limits.readAll().split('\n'))
        if (line.startsWith("Max core file size"))
            return QString::fromLatin1(line.mid(18)).split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 2);
    return {};
}

/// The owner of a file under /proc/<pid>; the system gives them to root while the process is not dumpable.
uid_t ProcOwner(qint64 APid, const char* AFile)
{
    struct stat info = {};
    const QByteArray path = QStringLiteral("/proc/%1/%2").arg(APid).arg(QLatin1String(AFile)).toLocal8Bit();
    return ::stat(path.constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

/// The core files a crash left in AFolder (the system's core_pattern "core" or "core.<pid>" writes them there).
QStringList CoreFiles(const QString& AFolder)
{
    return QDir(AFolder).entryList({QStringLiteral("core*")}, QDir::Files);
}

/// A user's environment of the test's own, with core files allowed as far as the system lets this test allow
/// them, so that only the program's own protection keeps them away.
class ProgramProtection : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        for (const QString& folder : {Runtime(), WorkingDirectory(), Shots(), FRoot.path() + QStringLiteral("/data")})
            ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(Runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        rlimit core = {};
        ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
        core.rlim_cur = core.rlim_max;
        ASSERT_EQ(setrlimit(RLIMIT_CORE, &core), 0);
        FEnvironment = QProcessEnvironment::systemEnvironment();
        // In a sanitizer build its own handler would catch the SIGSEGV and write a report and abort instead of the
        // crash this test is about.
        const QString sanitizer = FEnvironment.value(QStringLiteral("ASAN_OPTIONS"));
        FEnvironment.insert(QStringLiteral("ASAN_OPTIONS"),
                            (sanitizer.isEmpty() ? QString() : sanitizer + QLatin1Char(':')) +
                                QStringLiteral("handle_segv=0"));
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        FEnvironment.insert(QStringLiteral("HOME"), FRoot.path());
        FEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), FRoot.path() + QStringLiteral("/data"));
        FEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), FRoot.path() + QStringLiteral("/config"));
        FEnvironment.insert(QStringLiteral("XDG_CACHE_HOME"), FRoot.path() + QStringLiteral("/cache"));
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime());
        FEnvironment.insert(QStringLiteral("QUENOR_SCREENSHOT_DIR"), Shots());
    }

    void TearDown() override
    {
        if (FProgram.state() != QProcess::NotRunning) {
            FProgram.kill();
            FProgram.waitForFinished(cWaitMs);
        }
    }

    /// Starts the program; as root, as the ordinary user nobody, to whom the test's folder is handed first.
    void Start()
    {
        if (geteuid() == 0) {
            QDirIterator entries(FRoot.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                 QDirIterator::Subdirectories);
            QStringList paths{FRoot.path()};
            while (entries.hasNext())
                paths.append(entries.next());
            for (const QString& path : paths)
                ASSERT_EQ(::chown(path.toLocal8Bit().constData(), cOrdinaryUser, cOrdinaryGroup), 0);
            FProgram.setChildProcessModifier([] {
                // Only async-signal-safe calls between fork and exec; a failure ends the child at once.
                if (setgroups(0, nullptr) != 0 || setgid(cOrdinaryGroup) != 0 || setuid(cOrdinaryUser) != 0)
                    _exit(127);
            });
        }
        FProgram.setProcessEnvironment(FEnvironment);
        FProgram.setProcessChannelMode(QProcess::MergedChannels);
        FProgram.setWorkingDirectory(WorkingDirectory());
        FProgram.start(QStringLiteral(QUENOR_PROGRAM));
    }

    /// Whether the file shows up before the program ends or the wait runs out.
    [[nodiscard]] bool WaitFor(const QString& AFile)
    {
        return QTest::qWaitFor([&] { return QFile::exists(AFile) || FProgram.state() == QProcess::NotRunning; },
                               cWaitMs) &&
               QFile::exists(AFile);
    }

    /// Sends SIGSEGV, as a crash would raise it, and waits for the end.
    void Crash()
    {
        ASSERT_EQ(::kill(pid_t(FProgram.processId()), SIGSEGV), 0);
        ASSERT_TRUE(FProgram.waitForFinished(cWaitMs));
        EXPECT_EQ(FProgram.exitStatus(), QProcess::CrashExit);
    }

    [[nodiscard]] QString Runtime() const { return FRoot.path() + QStringLiteral("/run"); }
    [[nodiscard]] QString WorkingDirectory() const { return FRoot.path() + QStringLiteral("/work"); }
    [[nodiscard]] QString Shots() const { return FRoot.path() + QStringLiteral("/shots"); }

    QTemporaryDir FRoot;
    QProcessEnvironment FEnvironment;
    QProcess FProgram;
};

TEST_F(ProgramProtection, AnOrdinaryUsersProgramIsNotDumpableAndACrashLeavesNoCoreFile)
{
    Start();
    ASSERT_TRUE(WaitFor(Shots() + QStringLiteral("/password-create-Default.png"))) << FProgram.readAll().toStdString();
    const qint64 pid = FProgram.processId();

    const QStringList ids = StatusField(pid, QStringLiteral("Uid")).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    ASSERT_FALSE(ids.isEmpty());
    const uid_t user = ids.first().toUInt();
    ASSERT_NE(user, 0u) << "the program must run as an ordinary user for its /proc files to tell";
    // A dumpable process's files belong to its user, who may read its memory through them; these belong to root.
    EXPECT_EQ(ProcOwner(pid, "status"), 0u);
    EXPECT_EQ(ProcOwner(pid, "mem"), 0u);
    EXPECT_EQ(ProcOwner(pid, "environ"), 0u);
    EXPECT_EQ(CoreLimits(pid), QStringList({QStringLiteral("0"), QStringLiteral("0")}));

    Crash();
    EXPECT_EQ(CoreFiles(WorkingDirectory()), QStringList());
}

TEST_F(ProgramProtection, AfterTheLoginTheKeysLieInLockedMemoryAndACrashLeavesNoCoreFile)
{
    if (const QString unavailable = TTestDesktop::Unavailable(); !unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    TTestDesktop desktop;
    const QString notStarted = desktop.Start();
    ASSERT_TRUE(notStarted.isEmpty()) << notStarted.toStdString();
    FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    FEnvironment.insert(QStringLiteral("DISPLAY"), desktop.Display());
    FEnvironment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    FEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), desktop.BusAddress());
    // The desktop's X server and bus belong to the test's user; the program runs as that user here.
    FProgram.setWorkingDirectory(WorkingDirectory());
    FProgram.setProcessEnvironment(FEnvironment);
    FProgram.setProcessChannelMode(QProcess::MergedChannels);
    FProgram.start(QStringLiteral(QUENOR_PROGRAM));

    const QString password = QStringLiteral("Kx7#qWm2!vLp9");
    QString failed = desktop.Type(QStringLiteral("Quenor: Passwort vergeben"),
                                  {password, QStringLiteral("Return"), password, QStringLiteral("Return")});
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString() << FProgram.readAll().toStdString();
    failed = desktop.Type(QStringLiteral("Quenor: Login"), {password, QStringLiteral("Return")});
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString() << FProgram.readAll().toStdString();
    ASSERT_TRUE(WaitFor(Shots() + QStringLiteral("/frmMain-Default.png"))) << FProgram.readAll().toStdString();
    const qint64 pid = FProgram.processId();

    const QString locked = StatusField(pid, QStringLiteral("VmLck"));
    ASSERT_TRUE(locked.endsWith(QLatin1String(" kB"))) << locked.toStdString();
    EXPECT_GT(locked.chopped(3).toLongLong(), 0) << locked.toStdString();
    EXPECT_EQ(CoreLimits(pid), QStringList({QStringLiteral("0"), QStringLiteral("0")}));

    Crash();
    EXPECT_EQ(CoreFiles(WorkingDirectory()), QStringList());
}

} // namespace
