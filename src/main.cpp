#include "app/dMain.h"
#include "core/uExceptions.h"
#include "core/uProcessProtection.h"
#include "core/uProgramEnd.h"
#include "core/uSupport.h"
#include "core/uSupportPlatform.h"
#include "device/uFileActions.h"
#include "root/uQuenorModules.h"
#include "secure/dDatabase.h"
#include "secure/uFBCryptPlugIn.h"
#include "ui/dialogs/fDialogSettings.h"
#include "ui/login/uLoginFlow.h"
#include "widgets/uLocalization.h"
#include "widgets/uMessageDialogs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>

#include <chrono>
#include <memory>

namespace {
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

// Ends the program with the help text or the version. Nothing on the command line is refused: besides these
// two only the first argument means anything (the local-data switch, which GetLocalDataPath reads), and an
// argument the program does not know is left alone, here as at a normal start.
[[noreturn]] void AnswerInformationRequest()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Quenor: Client für das Dokumentenmanagement.\n\n"
                       "Als erster Parameter hält \"localdata\" (oder \"-localdata\", gleich in welcher "
                       "Schreibweise) die lokalen Daten im aktuellen Ordner statt im Datenordner des Benutzers."));
    parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("localdata"), QStringLiteral("Lokale Daten im aktuellen Ordner."),
                                 QStringLiteral("[localdata]"));
    // An unknown option is no error here: the parser still notes the ones it knows.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(version))
        parser.showVersion();
    parser.showHelp(0);
}

// A second start asks this instance to come forward: the main window, or while locked or not yet logged in
// the login or password window in front.
bool ActivateWindow(const TLoginFlow& ALoginFlow, const QString& AWindowClassName)
{
    if (AWindowClassName != QLatin1String(cMainWindowClassName))
        return false;
    QWidget* window = ALoginFlow.WindowInFront();
    if (!window)
        return false;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    return true;
}

// Everything is stored and committed on the way out, which takes moments; should anything still hang (the
// engine once spun for ever in closing a database over a stale errno), the program ends after this anyway
// rather than keep running without a window.
constexpr std::chrono::seconds cExitLimit(5);

void CloseAllWindows(TQuenorModules& AModules)
{
    AModules.CloseWindows();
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
    ProtectProcess();
    if (AsksForInformationOnly(argc, argv)) {
        QCoreApplication core(argc, argv);
        SetApplicationNames();
        InstallGermanTranslations(core);
        AnswerInformationRequest();
    }
    QApplication app(argc, argv);
    SetApplicationNames();
    QApplication::setDesktopFileName(QStringLiteral("org.quenor.Quenor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quenor.svg")));
    InstallGermanTranslations(app);
    SetGermanLocale();

    // A second start only brings the running instance forward.
    TSingleInstance instance;
    if (instance.IsAlreadyRunning()) {
        ActivateRunningInstance();
        return 0;
    }
    // Plaintext copies of a run that crashed or was killed; no other instance can be using them now.
    DiscardTempData();

    int result = 0;
    {
        TQuenorModules modules(std::make_unique<TdmDatabase>());
        TdmMain& dispatcher = modules.Dispatcher();
        instance.SetActivationHandler([&modules](const QString& AWindowClassName) {
            return ActivateWindow(modules.LoginFlow(), AWindowClassName);
        });
        // The desktop's life-cycle signals stand in for the application-event service of mobile platforms.
        QObject::connect(&app, &QGuiApplication::applicationStateChanged, &dispatcher,
                         [&dispatcher](Qt::ApplicationState AState) {
                             switch (AState) {
                             case Qt::ApplicationActive:
                                 dispatcher.HandleAppEvent(TApplicationEvent::aeBecameActive);
                                 break;
                             case Qt::ApplicationInactive:
                                 dispatcher.HandleAppEvent(TApplicationEvent::aeWillBecomeInactive);
                                 break;
                             case Qt::ApplicationHidden:
                             case Qt::ApplicationSuspended:
                                 dispatcher.HandleAppEvent(TApplicationEvent::aeEnteredBackground);
                                 break;
                             }
                         });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &dispatcher,
                         [&dispatcher] { dispatcher.HandleAppEvent(TApplicationEvent::aeWillTerminate); });
        // When the desktop session ends, the X server may go before the program: Qt then ends the process with
        // exit(1) from inside the event loop, and the end of this block is never reached. The data modules that
        // hold the databases are released here instead, before the engine's own exit handler, which would
        // detach them with whatever errno the event loop left behind (EINTR from a SIGTERM of the same logout
        // makes it spin for ever). The windows stay: nothing draws any more.
        SetWindowSystemLostHandler([&modules, &instance] {
            BeginProgramEnd(cExitLimit, 1);
            Log(QStringLiteral("main: the connection to the window system broke, the program ends"));
            instance.SetActivationHandler({});
            modules.ReleaseDatabasesAtExit();
            FinalizeFBCryptPlugIn();
            Log(QStringLiteral("main: the databases are closed"));
        });

        try {
            modules.LoginFlow().CreateForms();
            QuitOnTerminationSignals(&app);
            result = QApplication::exec();
        } catch (const Exception& e) {
            TMessageDialogs::Error(e.Message());
            result = 1;
        }
        // No event is taken from here on, so the window system's end can no longer cut this way short.
        SetWindowSystemLostHandler({});
        BeginProgramEnd(cExitLimit, result);
        CloseAllWindows(modules);
        // A connection test still under way was aborted with its window; it ends within moments.
        if (!WaitForConnectionTests(1000))
            Log(QStringLiteral("main: a connection test did not end"));
        instance.SetActivationHandler({});
    }
    FinalizeFBCryptPlugIn();
    Log(QStringLiteral("main: the databases are closed"));
    return result;
}
