// quenor-cli takes the server password from a file, the environment or a prompt on the terminal, and still from
// --password, with a warning; each against the real demo server.
#include "TestDemoServer.h"
#include "core/uAppComServerCmdConsts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <poll.h>

namespace {

// Looked for in standard error; only cases that pass --password expect it.
constexpr auto cWarning = "warning: --password puts the password on the command line";

struct TCliRun
{
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

// One row of the parameterized test: the sources to give the CLI and what must come back.
struct TSourceCase
{
    const char* Name;
    /// Arguments after the connection's; "@FILE" stands for the password file.
    QStringList Arguments;
    /// The environment variable QUENOR_PASSWORD; null: unset.
    QString Variable;
    /// The password file's content; null: no file.
    QByteArray File;
    // Expected exit code: 0 on success, 1 when the password or file fails, 2 when the options
    // clash.
    int ExitCode;
    bool Warns;
    // A text standard error must contain, or null when none is checked.
    const char* ErrorPart;
};

class CliPassword : public testing::TestWithParam<TSourceCase>
{
protected:
    // The arguments every case starts with; the case's own arguments and the command number
    // follow.
    QStringList Connection() const
    {
        return {QStringLiteral("request"), QStringLiteral("--server"),      QStringLiteral("http://127.0.0.1"),
                QStringLiteral("--port"),  QString::number(FServer.Port()), QStringLiteral("--user"),
                QStringLiteral("demo")};
    }

    // Each test gets its own demo server and temporary folder, which removes the password file
    // afterwards.
    TDemoServerProcess FServer;
    QTemporaryDir FFolder;
};

TEST_P(CliPassword, ComesFromItsSource)
{
    const TSourceCase& c = GetParam();
    ASSERT_TRUE(FServer.Running());
    const QString file = FFolder.filePath(QStringLiteral("kennwort"));
    // A null File leaves the file uncreated, so "@FILE" names a path that does not exist;
    // MissingFile expects that name in the error.
    if (!c.File.isNull()) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.File);
    }
    QStringList arguments = Connection();
    for (const QString& argument : c.Arguments)
        arguments << (argument == QLatin1String("@FILE") ? file : argument);
    arguments << QString::number(cCmdFolderObjectsFavorites);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inherited values are removed first so only the case decides whether the variable is set.
    environment.remove(QStringLiteral("QUENOR_PASSWORD"));
    if (!c.Variable.isNull())
        environment.insert(QStringLiteral("QUENOR_PASSWORD"), c.Variable);
    process.setProcessEnvironment(environment);
    // No terminal to ask on: a missing password is never waited for.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(QUENOR_CLI), arguments);
    // Bounds the run so a CLI that waits for input fails the test instead of hanging it.
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());

    EXPECT_EQ(process.exitCode(), c.ExitCode) << errors.toStdString();
    EXPECT_EQ(errors.contains(QLatin1String(cWarning)), c.Warns) << errors.toStdString();
    if (c.ErrorPart) {
        EXPECT_TRUE(errors.contains(QString::fromUtf8(c.ErrorPart))) << errors.toStdString();
    }
    // Only a successful run must print the answer.
    if (c.ExitCode == 0) {
        EXPECT_FALSE(process.readAllStandardOutput().isEmpty());
    }
}

// Each row becomes a test named by Name, e.g. Sources/CliPassword.ComesFromItsSource/File.
// FileBeforeVariable sets the variable to "falsch" and the file to "demo" and expects exit 0, so
// the file must win.
INSTANTIATE_TEST_SUITE_P(
    Sources, CliPassword,
    testing::Values(TSourceCase{"Variable", {}, QStringLiteral("demo"), QByteArray(), 0, false, nullptr},
                    TSourceCase{"File",
                                {QStringLiteral("--password-file"), QStringLiteral("@FILE")},
                                QString(),
                                "demo\n",
                                0,
                                false,
                                nullptr},
                    TSourceCase{"FileWithWindowsLineEnd",
                                {QStringLiteral("--password-file"), QStringLiteral("@FILE")},
                                QString(),
                                "demo\r\nzweite Zeile\r\n",
                                0,
                                false,
                                nullptr},
                    TSourceCase{"FileBeforeVariable",
                                {QStringLiteral("--password-file"), QStringLiteral("@FILE")},
                                QStringLiteral("falsch"),
                                "demo",
                                0,
                                false,
                                nullptr},
                    TSourceCase{"WrongPasswordInFile",
                                {QStringLiteral("--password-file"), QStringLiteral("@FILE")},
                                QString(),
                                "falsch\n",
                                1,
                                false,
                                nullptr},
                    TSourceCase{"MissingFile",
                                {QStringLiteral("--password-file"), QStringLiteral("@FILE")},
                                QStringLiteral("demo"),
                                QByteArray(),
                                1,
                                false,
                                "kennwort"},
                    TSourceCase{"CommandLineWarns",
                                {QStringLiteral("--password"), QStringLiteral("demo")},
                                QString(),
                                QByteArray(),
                                0,
                                true,
                                nullptr},
                    TSourceCase{"CommandLineAndFileExcludeEachOther",
                                {QStringLiteral("--password"), QStringLiteral("demo"),
                                 QStringLiteral("--password-file"), QStringLiteral("@FILE")},
                                QString(),
                                "demo",
                                2,
                                false,
                                "exclude each other"}),
    [](const testing::TestParamInfo<TSourceCase>& AInfo) { return std::string(AInfo.param.Name); });

/// Reads from the terminal's master side until the text appears or the child has ended; what was read.
QByteArray ReadUntil(int AMaster, const QByteArray& AText, QByteArray& ASeen)
{
    // Polls in 100 ms slices until the text shows or 30 seconds pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ASeen.contains(AText) && std::chrono::steady_clock::now() < deadline) {
        pollfd wait{AMaster, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = ::read(AMaster, buffer, sizeof(buffer));
        // Read returns 0 or an error once the terminal's other side is closed, as after the child
        // ends; the loop then stops.
        if (got <= 0)
            break;
        // Appends to ASeen, so text from earlier calls stays and counts toward the match.
        ASeen.append(buffer, got);
    }
    return ASeen;
}

TEST(CliPasswordPrompt, AsksOnTheTerminalWithoutEcho)
{
    TDemoServerProcess server;
    ASSERT_TRUE(server.Running());
    const QByteArray program = QByteArrayLiteral(QUENOR_CLI);
    const QByteArray port = QByteArray::number(server.Port());
    const QByteArray command = QByteArray::number(cCmdFolderObjectsFavorites);
    int master = -1;
    // forkpty gives the child a terminal of its own, so the CLI has a terminal to prompt on;
    // master is the test's side of it.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0) << "forkpty: " << errno;
    if (child == 0) {
        ::unsetenv("QUENOR_PASSWORD");
        ::execl(program.constData(), program.constData(), "request", "--server", "http://127.0.0.1", "--port",
                port.constData(), "--user", "demo", command.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    QByteArray seen;
    ReadUntil(master, "Password: ", seen);
    ASSERT_TRUE(seen.contains("Password: ")) << seen.toStdString();
    const char typed[] = "demo\n";
    // Writing to the master side is what a user typing on that terminal does.
    ASSERT_EQ(::write(master, typed, sizeof(typed) - 1), ssize_t(sizeof(typed) - 1));
    // The answer of command 10 is a table of favourites: its header line ends the wait.
    ReadUntil(master, "\n", seen);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    QByteArray rest;
    // Drains what is left until the read fails after the child's side has closed, the deadline
    // passes, or that byte shows up.
    ReadUntil(master, "\x04", rest);
    seen += rest;
    ::close(master);

    // A child that did not exit normally, or exited with a code other than 0, fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen.toStdString();
    // Only the prompt, never the typed password, comes back on the terminal.
    EXPECT_FALSE(seen.contains("Password: demo")) << seen.toStdString();
}

} // namespace
