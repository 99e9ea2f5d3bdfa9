/*
 * Tests connection data by logging in and out on a worker thread, with a transport service of the
 * thread's own, and turns any failure into a text for the user. A dialog that closes while a test
 * runs hands the thread to DetachTestConnection. That function aborts the test, unparents the
 * thread, has it deleted once it finishes, and keeps a guarded pointer to it in a static list.
 * When the program ends, WaitForConnectionTests waits for the threads in that list under one
 * shared deadline.
 */
#include "uTestConnection.h"

#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "net/uNetworkErrors.h"
#include "net/uTransportService.h"

#include <QDeadlineTimer>
#include <QList>
#include <QPointer>

namespace {
const QString cTestFailedHint = QStringLiteral("Prüfen Sie die Verbindungsdaten und ggf. die Proxy-Einstellungen");
/// Connection tests of closed dialogs, aborted and still ending.
QList<QPointer<TTestConnectionThread>>& DetachedTests()
{
    static QList<QPointer<TTestConnectionThread>> tests;
    return tests;
}
} // namespace

TTestConnectionThread::TTestConnectionThread(const TConnectionSettings& ASettings, QObject* AOwner)
    : QThread(AOwner)
    , FSettings(ASettings)
    , FService(std::make_shared<TTransportService>(FSettings, nullptr))
{}

TTestConnectionThread::~TTestConnectionThread()
{
    // Only a finished thread is released; the owner makes sure of that.
    wait();
}

void TTestConnectionThread::Abort()
{
    FService->Abort();
}

void TTestConnectionThread::run()
{
    const auto failed = [](const QString& AMessage) {
        // Errors of the server already carry the prefix; it is shown once.
        const QString prefix = QString::fromLatin1(cServerErrorPrefix);
        // A message that starts with the prefix loses it, so that the prefix appears once:
        // "<prefix>timeout" becomes "<prefix>timeout", a blank line, and then the hint.
        const QString message = AMessage.startsWith(prefix) ? AMessage.mid(prefix.size()) : AMessage;
        return prefix + message + QStringLiteral("\r\n\r\n") + cTestFailedHint;
    };
    try {
        FService->Login();
        FService->Logout();
        // An empty result marks success.
        FResultText.clear();
    } catch (const ESOAPHTTPException& e) {
        // The user reads what happened and what to do; the library's words go to the log.
        Log(QStringLiteral("TTestConnectionThread: ") + e.Message());
        FResultText =
            failed(NetworkFailure(e.CurlCode(), e.HttpStatus(), ServerOfUrl(FService->Endpoint()), e.Message()).Text);
    } catch (const Exception& e) {
        FResultText = failed(e.Message());
    } catch (const std::exception& e) {
        FResultText = failed(QString::fromUtf8(e.what()));
    } catch (...) {
        FResultText = failed(QStringLiteral("Unbekannter Fehler"));
    }
}

void DetachTestConnection(TTestConnectionThread* AThread)
{
    if (!AThread)
        return;
    AThread->Abort();
    // A thread that still had its dialog as parent would be destroyed along with it while running,
    // so it is unparented.
    AThread->setParent(nullptr);
    QObject::connect(AThread, &QThread::finished, AThread, &QObject::deleteLater);
    // A thread that has already finished will not emit finished again, so it is deleted directly.
    if (AThread->isFinished())
        AThread->deleteLater();
    // Pointers of threads already deleted have become null and are pruned, so the list does not
    // grow.
    DetachedTests().removeAll(QPointer<TTestConnectionThread>());
    DetachedTests().append(QPointer<TTestConnectionThread>(AThread));
}

bool WaitForConnectionTests(int ATimeoutMs)
{
    // One deadline serves all threads, so the whole wait is bounded by ATimeoutMs rather than once
    // per thread.
    const QDeadlineTimer deadline(ATimeoutMs);
    bool ended = true;
    for (const QPointer<TTestConnectionThread>& thread : std::as_const(DetachedTests())) {
        // A deleted thread shows as null and is skipped.
        if (thread && !thread->wait(deadline))
            ended = false;
    }
    return ended;
}
