/*
 * Implements the single-instance guard. The first start takes a per-user lock file and listens on
 * a local socket. A later start connects to that socket, sends one line "ACTIVATE " plus a window
 * class and reads back "1" or "0". The server exists only after IsAlreadyRunning has taken the
 * lock, so no request is answered before that call. Each answer asks the handler set at that
 * moment. Lock file and socket get their names from the same lock name through InstancePath, so
 * both sides find each other.
 */
#include "uSupportPlatform.h"

#include "uSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

namespace {
constexpr int cActivationTimeoutMs = 3000;

// Both lock file and socket sit in the per-user runtime folder, which only the user can enter.
QString InstancePath(const QString& ALockName, const char* ASuffix)
{
    QString name = ALockName;
    // Only ASCII letters, digits and hyphens are kept, so the backslash and braces of the lock
    // name never reach the file name.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QString());
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/quenor-") + name + QLatin1String(ASuffix);
}
} // namespace

TSingleInstance::TSingleInstance(QString ALockName)
    : FLockName(std::move(ALockName))
{}

TSingleInstance::~TSingleInstance() = default;

void TSingleInstance::AnswerActivation(QLocalSocket* ASocket)
{
    // Only a whole line is answered. A partial one waits for the next readyRead, which calls this
    // again.
    if (!ASocket->canReadLine())
        return;
    const QByteArray line = ASocket->readLine().trimmed();
    bool activated = false;
    if (line.startsWith("ACTIVATE ")) {
        // 9 is the length of "ACTIVATE ".
        const QString windowClass = QString::fromUtf8(line.mid(9));
        if (FActivationHandler)
            activated = FActivationHandler(windowClass) || FActivationHandler(QStringLiteral("FM") + windowClass);
    }
    ASocket->write(activated ? "1\n" : "0\n");
    // One answer per connection; the disconnect then lets deleteLater free the socket.
    ASocket->disconnectFromServer();
}

bool TSingleInstance::IsAlreadyRunning()
{
    // Once the lock is held, a later call reports no other instance and does not lock again.
    if (FLock)
        return false;

    auto candidate = std::make_unique<QLockFile>(InstancePath(FLockName, ".lock"));
    // A lock left by a crashed instance is recognised by its dead process and taken over.
    candidate->setStaleLockTime(0);
    // With a wait of 0 the call does not block. Only LockFailedError means another process holds
    // the lock; any other error gives false, and the program starts as the first instance.
    if (!candidate->tryLock(0))
        return candidate->error() == QLockFile::LockFailedError;
    FLock = std::move(candidate);

    const QString socketPath = InstancePath(FLockName, ".sock");
    // A socket file left behind by a crashed run would make listen fail. Removing it is done only
    // while this process holds the lock.
    QLocalServer::removeServer(socketPath);
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(socketPath)) {
        Log(QStringLiteral("IsAlreadyRunning: ") + FServer->errorString());
        // The lock is kept even when listening fails, but requests to come forward then go
        // unanswered.
        return false;
    }
    QObject::connect(FServer.get(), &QLocalServer::newConnection, FServer.get(), [this] {
        while (QLocalSocket* socket = FServer->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { AnswerActivation(socket); });
            // The line may have arrived before the readyRead connection was made, so it is checked
            // once at once.
            AnswerActivation(socket);
        }
    });
    return false;
}

bool ActivateRunningInstance(const QString& AWindowClassName, const QString& ALockName)
{
    // The second instance has no window and no event loop yet, so the blocking calls are fine here.
    QLocalSocket socket;
    socket.connectToServer(InstancePath(ALockName, ".sock"));
    // Each step waits at most cActivationTimeoutMs (3000 ms); any timeout gives false.
    if (!socket.waitForConnected(cActivationTimeoutMs))
        return false;
    socket.write("ACTIVATE " + AWindowClassName.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(cActivationTimeoutMs))
        return false;
    // Reads until a whole answer line is in.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(cActivationTimeoutMs))
            return false;
    return socket.readLine().trimmed() == "1";
}

void TSingleInstance::SetActivationHandler(TActivationHandler AHandler)
{
    FActivationHandler = std::move(AHandler);
}
