#pragma once

#include <chrono>
#include <functional>

class QObject;

/// SIGTERM and SIGINT end the event loop (QCoreApplication::quit) instead of the process, so that the way out
/// stores the settings and closes the databases. AOwner owns the notifier. The database engine would take both
/// signals for itself at its first attach; the connections put the program's handlers back (uFirebird).
void QuitOnTerminationSignals(QObject* AOwner);

/// The program is on its way out: from here on SIGTERM and SIGINT are ignored, since one more could only
/// interrupt the closing of the databases, and the process ends with AExitCode ALimit from now, whatever still
/// hangs then. The limit is never taken back, so it also covers the exit handlers of the libraries that run
/// after main has returned. Only the first call sets the limit.
void BeginProgramEnd(std::chrono::milliseconds ALimit, int AExitCode);

/// AHandler runs once, on the main thread, when Qt reports that its connection to the X server broke. Qt ends
/// the process right afterwards with exit(1) from inside the event loop, so nothing after the event loop runs:
/// the handler is the last chance to close what must be closed. An empty handler stops watching.
void SetWindowSystemLostHandler(std::function<void()> AHandler);
