#include "app/dMain.h"
#include "app/uAddressBookConsentStore.h"
#include "app/uSortOrderStore.h"
#include "app/uWindowStateStore.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "core/uSupportPlatform.h"
#include "secure/dDatabase.h"
#include "secure/uFBCryptPlugIn.h"
#include "ui/dialogs/fDialogEditDocument.h"
#include "ui/dialogs/fDialogSettings.h"
#include "ui/dialogs/uDialogOpeners.h"
#include "ui/dialogs/uMessageDialogs.h"
#include "ui/login/fLogin.h"
#include "ui/login/uAutoLock.h"
#include "ui/navigation/dResources.h"
#include "ui/navigation/dStyle.h"
#include "ui/navigation/eListBase.h"
#include "ui/navigation/eListContacts.h"
#include "ui/navigation/eListContactsSync.h"
#include "ui/navigation/fMain.h"
#include "ui/navigation/uAddressBookSyncTimer.h"
#include "ui/navigation/uLocalization.h"
#include "ui/navigation/uWindowState.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>
#include <QSocketNotifier>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {
bool IsLocalDataSwitch(const QString& AArgument)
{
    return AArgument == QLatin1String("localdata") || AArgument == QLatin1String("-localdata");
}

void SetApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tav"));
    QCoreApplication::setApplicationName(QStringLiteral("Quenor"));
    QCoreApplication::setApplicationVersion(GetFileVersion());
}

// --help and --version need no display: they are answered before the window system is touched.
bool AsksForInformationOnly(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help" || argument == "-h" || argument == "-?" || argument == "--help-all" ||
            argument == "--version" || argument == "-v")
            return true;
    }
    return false;
}

// --help and --version end the program here, as does an unknown option; the data-folder switch passes through.
void ProcessCommandLine()
{
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1 && IsLocalDataSwitch(arguments.at(1)))
        arguments.removeAt(1);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Quenor: Client für das Dokumentenmanagement.\n\n"
                       "Als erster Parameter hält \"localdata\" (oder \"-localdata\") die lokalen Daten im "
                       "aktuellen Ordner statt im Datenordner des Benutzers."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("localdata"), QStringLiteral("Lokale Daten im aktuellen Ordner."),
                                 QStringLiteral("[localdata]"));
    parser.process(arguments);
}

// A second start asks this instance to come forward: the main window, or while locked or not yet logged in
// the login or password window in front.
bool ActivateWindow(const QString& AWindowClassName)
{
    if (AWindowClassName != QLatin1String(cMainWindowClassName))
        return false;
    QWidget* window = frmMain && frmMain->isVisible() ? static_cast<QWidget*>(frmMain) : nullptr;
    if (!window && TfrmLogin::CurrentPasswordWindow() && TfrmLogin::CurrentPasswordWindow()->isVisible())
        window = TfrmLogin::CurrentPasswordWindow();
    if (!window && TfrmLogin::CurrentLoginWindow() && TfrmLogin::CurrentLoginWindow()->isVisible())
        window = TfrmLogin::CurrentLoginWindow();
    if (!window)
        return false;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    return true;
}

int gSignalSocket[2] = {-1, -1};

void QuitSignalHandler(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalSocket[0], &byte, sizeof(byte));
}

// The database engine takes SIGTERM and SIGINT for itself and then leaves the process running, so a session
// that ends (or Ctrl+C) would not end the program. Both end the event loop instead, which stores the settings
// and closes the databases on the way out. Installed after the engine has loaded.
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
    struct sigaction action = {};
    action.sa_handler = QuitSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Everything is stored and committed before the databases close on the way out. Should the engine still not
// return from closing a database (it once spun for ever over a stale errno), the program ends a few seconds
// later anyway rather than keep running without a window.
class TExitWatchdog
{
public:
    TExitWatchdog(std::chrono::milliseconds ALimit, int AExitCode)
        : FThread([this, ALimit, AExitCode] {
            std::unique_lock lock(FMutex);
            if (FCondition.wait_for(lock, ALimit, [this] { return FDone; }))
                return;
            Log(QStringLiteral("main: the databases did not close in time, the program ends without waiting"));
            std::fflush(nullptr);
            ::_exit(AExitCode);
        })
    {}
    ~TExitWatchdog()
    {
        {
            std::lock_guard lock(FMutex);
            FDone = true;
        }
        FCondition.notify_all();
        FThread.join();
    }
    TExitWatchdog(const TExitWatchdog&) = delete;
    TExitWatchdog& operator=(const TExitWatchdog&) = delete;

private:
    std::mutex FMutex;
    std::condition_variable FCondition;
    bool FDone = false;
    std::thread FThread;
};

void CloseAllWindows()
{
    delete frmMain;
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->parentWidget())
            windows << window;
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}
} // namespace

int main(int argc, char* argv[])
{
    if (AsksForInformationOnly(argc, argv)) {
        QCoreApplication core(argc, argv);
        SetApplicationNames();
        InstallGermanTranslations(core);
        ProcessCommandLine();
        return 0;
    }
    QApplication app(argc, argv);
    SetApplicationNames();
    QApplication::setApplicationDisplayName(QStringLiteral("Quenor"));
    QApplication::setDesktopFileName(QStringLiteral("org.quenor.Quenor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quenor.svg")));
    InstallGermanTranslations(app);
    SetGermanLocale();
    ProcessCommandLine();

    // A second start only brings the running instance forward.
    if (IsAlreadyRunning()) {
        ActivateRunningInstance();
        return 0;
    }

    SetErrorReporter([](const QString& AMessage) { TMessageDialogs::Error(AMessage); });
    SetActivationHandler(ActivateWindow);

    int result = 0;
    std::optional<TExitWatchdog> exitWatchdog;
    {
        // The data modules, in this order; they are released in reverse order at the end of the block.
        auto database = std::make_unique<TdmDatabase>();
        auto main = std::make_unique<TdmMain>();
        dmMain = main.get();
        // What the list frames need from below, handed in rather than looked up by them.
        TDataDBSortOrderStore sortOrders(database.get());
        TfamListBase::SetSortOrderStore(&sortOrders);
        TDataDBWindowStateStore windowStates(database.get());
        SetWindowStateStore(&windowStates);
        TfamListContacts::SetClientVersionSource([] { return dmMain ? dmMain->CachedClientVersion() : -1; });
        TDataDBAddressBookConsentStore addressBookConsent(database.get());
        TfamListContactsSync::SetConsentStore(&addressBookConsent);
        // Every list opens its objects in these dialogs.
        InstallDialogOpeners();
        InstallDocumentDialogOpener();
        auto resources = std::make_unique<TdmResources>();
        auto style = std::make_unique<TdmStyle>();
        // The desktop's life-cycle signals stand in for the application-event service of mobile platforms.
        QObject::connect(&app, &QGuiApplication::applicationStateChanged, main.get(), [](Qt::ApplicationState AState) {
            if (!dmMain)
                return;
            switch (AState) {
            case Qt::ApplicationActive:
                dmMain->HandleAppEvent(TApplicationEvent::aeBecameActive);
                break;
            case Qt::ApplicationInactive:
                dmMain->HandleAppEvent(TApplicationEvent::aeWillBecomeInactive);
                break;
            case Qt::ApplicationHidden:
            case Qt::ApplicationSuspended:
                dmMain->HandleAppEvent(TApplicationEvent::aeEnteredBackground);
                break;
            }
        });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, main.get(),
                         [] { dmMain->HandleAppEvent(TApplicationEvent::aeWillTerminate); });

        try {
            TfrmLogin::CreateForms();
            QuitOnTerminationSignals(&app);
            TAutoLock autoLock;
            TAddressBookSyncTimer addressBookSync(addressBookConsent);
            result = QApplication::exec();
        } catch (const Exception& e) {
            TMessageDialogs::Error(e.Message());
            result = 1;
        }
        CloseAllWindows();
        exitWatchdog.emplace(std::chrono::seconds(5), result);
        // A connection test still under way was aborted with its window; it ends within moments.
        if (!WaitForConnectionTests(1000))
            Log(QStringLiteral("main: a connection test did not end"));
        TfamListContacts::SetClientVersionSource({});
        TfamListContactsSync::SetConsentStore(nullptr);
        TfamListBase::SetSortOrderStore(nullptr);
        SetWindowStateStore(nullptr);
        dmMain = nullptr;
    }
    SetErrorReporter({});
    FinalizeFBCryptPlugIn();
    exitWatchdog.reset();
    return result;
}
