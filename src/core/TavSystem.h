#pragma once

#include "uExceptions.h"

#include <QString>

class QProcess;

/// Waiting for a started process failed.
class EExecuteFileWAIT_FAILED : public Exception
{
public:
    using Exception::Exception;
};

/// The started process did not end within the given time.
class EExecuteFileWAIT_TIMEOUT : public Exception
{
public:
    using Exception::Exception;
};

/// The exit code reported for a process that is still running.
inline constexpr int cStillActive = 259;

enum class TWaitResult
{
    wrSignaled,
    wrTimeout,
    wrFailed,
};

/// Carries out the verb on the file: "open" (or empty) with the desktop's handler, "print" through CUPS
/// (`lp`, parameters are further lp options), "printto" through CUPS on the printer named by the
/// parameters. False with AExitCode = the system error code when it could not be started. With a time-out
/// other than 0 it waits that long and raises EExecuteFileWAIT_TIMEOUT when the process is still running
/// (which goes on by itself); with 0 it returns at once and AExitCode is cStillActive.
bool ExecuteFileAndWaitShellExecuteEx(const QString& AFileName, const QString& AVerb, const QString& AParameters,
                                      int AShowMode, int ATimeoutMs, int& AExitCode);

/// Waits for the process while repaint requests of the calling (main) thread go through; other events
/// stay queued.
[[nodiscard]] TWaitResult WaitWithMessages(QProcess& AProcess, int ATimeoutMs);
