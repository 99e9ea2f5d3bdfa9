/*
 * Builds the program's object graph in one constructor and wires it with Qt signal connections.
 * The database module is handed in. The dispatcher, session, error display, style, openers, window
 * services and login flow are built in member order, each from references to the ones before it.
 * The auto-lock, address-book sync, inbox checker and notifier are connected to the login flow and
 * the dispatcher. Signals that need the main window are connected only when the login flow emits
 * MainWindowCreated. The destructor closes windows first and then destroys the signal sources
 * before the objects their lambdas reach.
 */
#include "uQuenorModules.h"

#include "app/dMain.h"
#include "app/uAnswerCache.h"
#include "app/uSession.h"
#include "device/uAddressBookSyncTimer.h"
#include "device/uAutoLock.h"
#include "device/uDesktopNotifications.h"
#include "device/uInboxChecker.h"
#include "device/uDesktopOpener.h"
#include "secure/dDatabase.h"
#include "ui/dialogs/uDialogOpeners.h"
#include "ui/login/uErrorDisplay.h"
#include "ui/login/uLoginFlow.h"
#include "ui/navigation/fMain.h"
#include "widgets/dStyle.h"

/// The dialogs' openers, and the lock and password windows of the login flow.
class TQuenorModules::TOpeners final : public TDialogOpeners
{
public:
    // ALoginFlow is the owner's own unique_ptr, taken by reference because the login flow is built
    // after the openers: it needs the services, and the services need the openers. The pointer is
    // read only when a method runs.
    TOpeners(const TWindowServices& AServices, const std::unique_ptr<TLoginFlow>& ALoginFlow)
        : TDialogOpeners(AServices)
        , FLoginFlow(ALoginFlow)
    {}

    // Forwards at call time, so it must not run before FLoginFlow is set or after the destructor
    // resets it; the same holds for ChangePassword.
    void LockApp() override { FLoginFlow->ShowLockDialog(); }
    void ChangePassword() override { FLoginFlow->ShowPasswordChangeDialog(TLoginResetMode::ChangePassword); }

private:
    const std::unique_ptr<TLoginFlow>& FLoginFlow;
};

TQuenorModules::TQuenorModules(std::unique_ptr<TdmDatabase> ADatabase)
    : FDatabase(std::move(ADatabase))
    , FAnswerCache(std::make_unique<TDataDBAnswerCache>(*FDatabase))
    , FDispatcher(std::make_unique<TdmMain>(FDatabase.get()))
    , FSession(std::make_unique<TSession>(*FDatabase, *FDispatcher))
    // From here on an error that comes while the app is locked waits for the unlock.
    , FErrorDisplay(std::make_unique<TErrorDisplay>(*FSession))
    , FStyle(std::make_unique<TdmStyle>())
    , FDesktop(std::make_unique<TDesktopOpener>())
    , FOpeners(std::make_unique<TOpeners>(FServices, FLoginFlow))
    , FServices{*FDispatcher, FSession->UiState(), *FStyle, *FOpeners, *FDesktop}
    , FLoginFlow(std::make_unique<TLoginFlow>(*FSession, FServices))
    , FAutoLock(std::make_unique<TAutoLock>(*FDispatcher))
    , FAddressBookSync(std::make_unique<TAddressBookSyncTimer>(*FDispatcher, FSession->UiState()))
    , FInboxChecker(std::make_unique<TInboxChecker>(*FDispatcher))
    , FNotifier(std::make_unique<TDesktopNotifier>())
{
    FDispatcher->SetAnswerCache(FAnswerCache.get());
    // Errors the dispatcher reports go to the error display, which is built on the session.
    QObject::connect(FDispatcher.get(), &TdmMain::ErrorReported, FErrorDisplay.get(), &TErrorDisplay::Report);
    QObject::connect(FAutoLock.get(), &TAutoLock::LockRequested, FLoginFlow.get(), &TLoginFlow::ShowLockDialog);
    // The sync's notices stand in the main window's status bar, once there is one.
    QObject::connect(FLoginFlow.get(), &TLoginFlow::MainWindowCreated, FAddressBookSync.get(),
                     [this](TfrmMain* AWindow) {
                         // The outer connection's context is the sync timer, so it ends with it.
                         // The inner one has the window as receiver and ends when that window is
                         // destroyed, so each main window that is created gets a connection of its
                         // own.
                         QObject::connect(FAddressBookSync.get(), &TAddressBookSyncTimer::StatusNotice, AWindow,
                                          &TfrmMain::ShowStatusNotice);
                     });
    // So do those of printing.
    QObject::connect(FLoginFlow.get(), &TLoginFlow::MainWindowCreated, FDispatcher.get(), [this](TfrmMain* AWindow) {
        QObject::connect(FDispatcher.get(), &TdmMain::StatusNotice, AWindow, &TfrmMain::ShowStatusNotice);
    });
    WireInboxChecker();
}

void TQuenorModules::WireInboxChecker()
{
    QObject::connect(FInboxChecker.get(), &TInboxChecker::NewItemsArrived, FNotifier.get(),
                     &TDesktopNotifier::NotifyNewInboxItems);
    QObject::connect(FLoginFlow.get(), &TLoginFlow::MainWindowCreated, FInboxChecker.get(), [this](TfrmMain* AWindow) {
        // The badge starts at the count already reached, since the connection made next carries
        // only later NewCountChanged emissions.
        AWindow->SetInboxBadge(FInboxChecker->NewCount());
        QObject::connect(FInboxChecker.get(), &TInboxChecker::NewCountChanged, AWindow, &TfrmMain::SetInboxBadge);
        QObject::connect(AWindow, &TfrmMain::InboxOpened, FInboxChecker.get(), &TInboxChecker::InboxOpened);
    });
    // A notification still on the desktop may be clicked while the app is locked: the lock window stays.
    QObject::connect(FNotifier.get(), &TDesktopNotifier::Activated, FInboxChecker.get(), [this] {
        // In any other app state, or without a main window, the click does nothing.
        if (FDispatcher->AppState() == TAppState::asLoggedIn && FLoginFlow->MainWindow())
            FLoginFlow->MainWindow()->ShowInbox();
    });
}

TQuenorModules::~TQuenorModules()
{
    // Dialogs and windows close while everything they use still exists. The explicit resets then
    // destroy the signal senders and context objects of the lambdas that capture this before the
    // earlier-declared members those lambdas reach.
    CloseWindows();
    FNotifier.reset();
    FInboxChecker.reset();
    FAddressBookSync.reset();
    FAutoLock.reset();
    FLoginFlow.reset();
}

IUIListener& TQuenorModules::Openers() const
{
    return *FOpeners;
}

void TQuenorModules::CloseWindows()
{
    // Does nothing once the login flow has been reset.
    if (!FLoginFlow)
        return;
    FOpeners->CloseAllDialogs();
    FLoginFlow->CloseWindows();
}

void TQuenorModules::ReleaseDatabasesAtExit()
{
    // The dispatcher was built with a pointer to the database module, so it is destroyed first.
    FDispatcher.reset();
    FDatabase.reset();
}
