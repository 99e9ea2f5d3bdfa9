#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

/// The lock name of the single-instance guard.
inline constexpr auto cSingleInstanceLockName = "Local\\{BF32E5A4-0951-4F66-9A4B-0C0DEAA7B732}";
inline constexpr auto cMainWindowClassName = "TfrmMain";

/// Takes the per-user lock named after ALockName. True when another process of this user holds it; the
/// lock of the first instance is kept until the process ends, together with a local socket on which a
/// second start can ask it to come forward.
[[nodiscard]] bool IsAlreadyRunning(const QString& ALockName = QString::fromLatin1(cSingleInstanceLockName));

/// Asks the running instance to raise its window of that class (or "FM" + class). False when there is no
/// running instance or it has no such window.
bool ActivateRunningInstance(const QString& AWindowClassName = QString::fromLatin1(cMainWindowClassName),
                             const QString& ALockName = QString::fromLatin1(cSingleInstanceLockName));

/// The first instance's side: the main window registers how to bring a window class forward.
/// The handler runs on the main thread and says whether it found a window.
using TActivationHandler = std::function<bool(const QString& AWindowClassName)>;
void SetActivationHandler(TActivationHandler AHandler);
