#include "app/dMain.h"
#include "app/uSession.h"
#include "core/uExceptions.h"
#include "core/uProcessProtection.h"
#include "core/uProgramEnd.h"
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
#include "ui/login/uErrorDisplay.h"
#include "ui/navigation/dResources.h"
#include "ui/navigation/dStyle.h"
#include "ui/navigation/eListBase.h"
#include "ui/navigation/eListContacts.h"
#include "ui/navigation/fMain.h"
#include "ui/navigation/uAddressBookSyncTimer.h"
#include "ui/navigation/uLocalization.h"
#include "ui/navigation/uWindowState.h"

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

// Everything is stored and committed on the way out, which takes moments; should anything still hang (the
// engine once spun for ever in closing a database over a stale errno), the program ends after this anyway
// rather than keep running without a window.
constexpr std::chrono::seconds cExitLimit(5);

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
    ProtectProcess();
    if (AsksForInformationOnly(argc, argv)) {
        QCoreApplication core(argc, argv);
        SetApplicationNames();
        InstallGermanTranslations(core);
        AnswerInformationRequest();
    }
    QApplication app(argc, argv);
    SetApplicationNames();
    QApplication::setApplicationDisplayName(QStringLiteral("Quenor"));
    QApplication::setDesktopFileName(QStringLiteral("org.quenor.Quenor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quenor.svg")));
    InstallGermanTranslations(app);
    SetGermanLocale();

    // A second start only brings the running instance forward.
    if (IsAlreadyRunning()) {
        ActivateRunningInstance();
        return 0;
    }

    SetErrorReporter([](const QString& AMessage) { TMessageDialogs::Error(AMessage); });
    SetActivationHandler(ActivateWindow);

    int result = 0;
    {
        // The data modules, in this order; they are released in reverse order at the end of the block.
        auto database = std::make_unique<TdmDatabase>();
        auto main = std::make_unique<TdmMain>(database.get());
        dmMain = main.get();
        TSession session(*database, *main);
        // From here on an error that comes while the app is locked waits for the unlock.
        TErrorDisplay errorDisplay(session);
        // What the list frames need from below, handed in rather than looked up by them.
        TfamListBase::SetSortOrderStore(&session.UiState());
        SetWindowStateStore(&session.UiState());
        TfamListContacts::SetClientVersionSource([] { return dmMain ? dmMain->CachedClientVersion() : -1; });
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
        // When the desktop session ends, the X server may go before the program: Qt then ends the process with
        // exit(1) from inside the event loop, and the end of this block is never reached. The data modules that
        // hold the databases are released here instead, before the engine's own exit handler, which would
        // detach them with whatever errno the event loop left behind (EINTR from a SIGTERM of the same logout
        // makes it spin for ever). The windows stay: nothing draws any more.
        SetWindowSystemLostHandler([&main, &database] {
            BeginProgramEnd(cExitLimit, 1);
            Log(QStringLiteral("main: the connection to the window system broke, the program ends"));
            dmMain = nullptr;
            main.reset();
            database.reset();
            FinalizeFBCryptPlugIn();
            Log(QStringLiteral("main: the databases are closed"));
        });

        try {
            TfrmLogin::CreateForms(session);
            QuitOnTerminationSignals(&app);
            TAutoLock autoLock;
            TAddressBookSyncTimer addressBookSync(session.UiState());
            result = QApplication::exec();
        } catch (const Exception& e) {
            TMessageDialogs::Error(e.Message());
            result = 1;
        }
        // No event is taken from here on, so the window system's end can no longer cut this way short.
        SetWindowSystemLostHandler({});
        BeginProgramEnd(cExitLimit, result);
        CloseAllWindows();
        // A connection test still under way was aborted with its window; it ends within moments.
        if (!WaitForConnectionTests(1000))
            Log(QStringLiteral("main: a connection test did not end"));
        TfamListContacts::SetClientVersionSource({});
        TfamListBase::SetSortOrderStore(nullptr);
        SetWindowStateStore(nullptr);
        dmMain = nullptr;
    }
    SetErrorReporter({});
    FinalizeFBCryptPlugIn();
    Log(QStringLiteral("main: the databases are closed"));
    return result;
}
