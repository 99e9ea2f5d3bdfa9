#include "uProgramEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QThread>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int gSignalSocket[2] = {-1, -1};

void QuitSignalHandler(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalSocket[0], &byte, sizeof(byte));
}

void SetTerminationSignalHandler(void (*AHandler)(int), int AFlags)
{
    struct sigaction action = {};
    action.sa_handler = AHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = AFlags;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

std::mutex gWindowSystemLostMutex;
std::function<void()> gWindowSystemLost;
std::atomic<QtMessageHandler> gPreviousMessageHandler = nullptr;

// Qt's xcb platform has no hook of its own for a broken connection: it prints this warning and calls exit(1),
// both where it notices the broken connection itself and in the Xlib I/O error handler it installs.
bool ReportsBrokenWindowSystemConnection(QtMsgType AType, const QString& AMessage)
{
    return AType == QtWarningMsg && AMessage.startsWith(QLatin1String("The X11 connection broke"));
}

void WatchMessages(QtMsgType AType, const QMessageLogContext& AContext, const QString& AMessage)
{
    if (const QtMessageHandler previous = gPreviousMessageHandler.load())
        previous(AType, AContext, AMessage);
    if (!ReportsBrokenWindowSystemConnection(AType, AMessage))
        return;
    // What the handler releases belongs to the main thread, which is also where Qt notices.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    std::function<void()> handler;
    {
        std::lock_guard lock(gWindowSystemLostMutex);
        handler.swap(gWindowSystemLost);
    }
    if (handler)
        handler();
}

} // namespace

void QuitOnTerminationSignals(QObject* AOwner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalSocket) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalSocket[1], QSocketNotifier::Read, AOwner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(gSignalSocket[1], &byte, sizeof(byte));
        QCoreApplication::quit();
    });
    SetTerminationSignalHandler(QuitSignalHandler, SA_RESTART);
}

void BeginProgramEnd(std::chrono::milliseconds ALimit, int AExitCode)
{
    SetTerminationSignalHandler(SIG_IGN, 0);
    static std::once_flag armed;
    std::call_once(armed, [ALimit, AExitCode] {
        const auto deadline = std::chrono::steady_clock::now() + ALimit;
        std::thread([deadline, AExitCode] {
            std::this_thread::sleep_until(deadline);
            // By now the exit handlers may have destroyed what Log needs: only calls that need nothing.
            static constexpr char cMessage[] = "Quenor: the program did not end in time and ends without waiting\n";
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, cMessage, sizeof(cMessage) - 1);
            ::_exit(AExitCode);
        }).detach();
    });
}

void SetWindowSystemLostHandler(std::function<void()> AHandler)
{
    std::lock_guard lock(gWindowSystemLostMutex);
    gWindowSystemLost = std::move(AHandler);
    static std::once_flag installed;
    std::call_once(installed, [] {
        // The handler before ours is known before ours receives the first message, from whichever thread.
        gPreviousMessageHandler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(WatchMessages);
    });
}
