/*
 * Carries out a file verb with an external program: open goes to xdg-open, print and printto go to
 * lp. ExecuteFileAndWaitShellExecuteEx maps the verb, then either starts the program detached
 * (time-out 0) or starts it on a heap process and polls it through WaitWithMessages. The polling
 * runs in short slices that let only repaint requests through. A program still running at the
 * deadline is handed to KeepUntilFinished, which holds its process object until the program ends
 * and then deletes it.
 */
#include "TavSystem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <cerrno>

namespace {
// Upper bound of each wait step, so repaints are handled at least this often while waiting.
constexpr int cWaitSliceMs = 20;

struct TCommand
{
    QString Program;
    QStringList Arguments;
};

bool CommandForVerb(const QString& AFileName, const QString& AVerb, const QString& AParameters, TCommand& ACommand)
{
    const QString verb = AVerb.toLower();
    if (verb.isEmpty() || verb == QLatin1String("open")) {
        ACommand = {QStringLiteral("xdg-open"), {AFileName}};
        return true;
    }
    if (verb == QLatin1String("print")) {
        // The parameters are split shell-style into extra lp options; "--" stops a file name that
        // starts with a dash from being read as an option. Example: parameters "-n 2" give lp -n 2
        // -- file.
        ACommand = {QStringLiteral("lp"), QProcess::splitCommand(AParameters) << QStringLiteral("--") << AFileName};
        return true;
    }
    if (verb == QLatin1String("printto")) {
        ACommand = {QStringLiteral("lp"),
                    {QStringLiteral("-d"), AParameters.trimmed(), QStringLiteral("--"), AFileName}};
        return true;
    }
    // Any other verb is unknown; the caller reports it as EINVAL.
    return false;
}

// A program that outlived its wait keeps running, and its process object lives until it ends. The objects are
// listed here meanwhile, so that they stay reachable (a leak check at exit sees them as kept, not lost); the list
// is never destroyed, since destroying a process object would kill its program.
void KeepUntilFinished(QProcess* AProcess)
{
    static auto* mutex = new QMutex;
    static auto* running = new QSet<QProcess*>;
    {
        const QMutexLocker lock(mutex);
        running->insert(AProcess);
    }
    // The handler runs in the process object's own context and removes the entry under the lock
    // before scheduling deletion, so the set drops the pointer before the object goes.
    QObject::connect(AProcess, &QProcess::finished, AProcess, [AProcess] {
        {
            const QMutexLocker lock(mutex);
            running->remove(AProcess);
        }
        AProcess->deleteLater();
    });
}
} // namespace

TWaitResult WaitWithMessages(QProcess& AProcess, int ATimeoutMs)
{
    // A process that has already ended counts as signaled, unless it never started, which is
    // reported as a failure.
    if (AProcess.state() == QProcess::NotRunning)
        return AProcess.error() == QProcess::FailedToStart ? TWaitResult::wrFailed : TWaitResult::wrSignaled;
    const bool onMainThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    const QDeadlineTimer deadline(ATimeoutMs);
    while (true) {
        // Each slice is at most 20 ms and never negative: with 50 ms left it waits 20, 20, then
        // 10.
        const int slice = static_cast<int>(qMin<qint64>(cWaitSliceMs, qMax<qint64>(0, deadline.remainingTime())));
        // The state check also catches a process that ended while waitForFinished still reported
        // false.
        if (AProcess.waitForFinished(slice) || AProcess.state() == QProcess::NotRunning)
            return TWaitResult::wrSignaled;
        if (deadline.hasExpired())
            return TWaitResult::wrTimeout;
        // Let windows repaint while we wait, nothing else.
        if (onMainThread)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}

bool ExecuteFileAndWaitShellExecuteEx(const QString& AFileName, const QString& AVerb, const QString& AParameters,
                                      int AShowMode, int ATimeoutMs, int& AExitCode)
{
    Q_UNUSED(AShowMode);
    TCommand command;
    if (!CommandForVerb(AFileName, AVerb, AParameters, command)) {
        // EINVAL reports an unknown verb; ENOENT below reports a program that could not be
        // started.
        AExitCode = EINVAL;
        return false;
    }

    if (ATimeoutMs == 0) {
        if (!QProcess::startDetached(command.Program, command.Arguments)) {
            AExitCode = ENOENT;
            return false;
        }
        // A detached start leaves nothing to wait for, so the exit code is cStillActive.
        AExitCode = cStillActive;
        return true;
    }

    // On the heap: a process still running after the time-out must not be killed with its object.
    auto* process = new QProcess();
    process->setProgram(command.Program);
    process->setArguments(command.Arguments);
    process->start();
    if (!process->waitForStarted()) {
        AExitCode = ENOENT;
        delete process;
        return false;
    }

    // The file, verb and parameters go into the exception text; trimmed drops the trailing space
    // when the parameters are empty.
    const QString detail =
        (QStringLiteral("\"") + AFileName + QStringLiteral("\" ") + AVerb + QLatin1Char(' ') + AParameters).trimmed();
    switch (WaitWithMessages(*process, ATimeoutMs)) {
    case TWaitResult::wrSignaled:
        // A crashed program has no usable exit code, so -1 is reported.
        AExitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        delete process;
        return true;
    case TWaitResult::wrTimeout:
        AExitCode = cStillActive;
        // Ownership passes to KeepUntilFinished here; the object must not be deleted on this path.
        KeepUntilFinished(process);
        throw EExecuteFileWAIT_TIMEOUT(QStringLiteral("ExecuteFileAndWaitShellExecuteEx: Wait Timeout ") + detail);
    case TWaitResult::wrFailed:
        break;
    }
    delete process;
    throw EExecuteFileWAIT_FAILED(QStringLiteral("ExecuteFileAndWaitShellExecuteEx: Wait Failed ") + detail);
}
