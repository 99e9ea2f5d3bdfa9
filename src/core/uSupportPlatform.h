#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

/// The lock name of the single-instance guard.
inline constexpr auto cSingleInstanceLockName = "Local\\{BF32E5A4-0951-4F66-9A4B-0C0DEAA7B732}";
inline constexpr auto cMainWindowClassName = "TfrmMain";

/// Asks the running instance to raise its window of that class (or "FM" + class). False when there is no
/// running instance or it has no such window.
bool ActivateRunningInstance(const QString& AWindowClassName = QString::fromLatin1(cMainWindowClassName),
                             const QString& ALockName = QString::fromLatin1(cSingleInstanceLockName));

/// Brings a window class forward in the first instance; runs on the main thread and says whether it found a
/// window.
using TActivationHandler = std::function<bool(const QString& AWindowClassName)>;

/// The first instance's side of the single-instance guard: the per-user lock and the local socket on which a
/// second start asks this one to come forward. main() owns it for the whole run.
class TSingleInstance
{
public:
    explicit TSingleInstance(QString ALockName = QString::fromLatin1(cSingleInstanceLockName));
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    /// Takes the lock named after the lock name. True when another process of this user holds it; once taken,
    /// the lock is kept while this object lives, and requests to come forward are answered.
    [[nodiscard]] bool IsAlreadyRunning();
    /// How a request to come forward is answered from now on; without a handler the answer is "no window".
    void SetActivationHandler(TActivationHandler AHandler);

private:
    void AnswerActivation(QLocalSocket* ASocket);

    QString FLockName;
    std::unique_ptr<QLockFile> FLock;
    std::unique_ptr<QLocalServer> FServer;
    TActivationHandler FActivationHandler;
};
