#include "uQuenorModules.h"

#include "app/dMain.h"
#include "app/uSession.h"
#include "device/uAddressBookSyncTimer.h"
#include "device/uAutoLock.h"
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
    TOpeners(const TWindowServices& AServices, const std::unique_ptr<TLoginFlow>& ALoginFlow)
        : TDialogOpeners(AServices)
        , FLoginFlow(ALoginFlow)
    {}

    void LockApp() override { FLoginFlow->ShowLockDialog(); }
    void ChangePassword() override { FLoginFlow->ShowPasswordChangeDialog(TLoginResetMode::ChangePassword); }

private:
    const std::unique_ptr<TLoginFlow>& FLoginFlow;
};

TQuenorModules::TQuenorModules(std::unique_ptr<TdmDatabase> ADatabase)
    : FDatabase(std::move(ADatabase))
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
{
    QObject::connect(FDispatcher.get(), &TdmMain::ErrorReported, FErrorDisplay.get(), &TErrorDisplay::Report);
    QObject::connect(FAutoLock.get(), &TAutoLock::LockRequested, FLoginFlow.get(), &TLoginFlow::ShowLockDialog);
    // The sync's notices stand in the main window's status bar, once there is one.
    QObject::connect(FLoginFlow.get(), &TLoginFlow::MainWindowCreated, FAddressBookSync.get(),
                     [this](TfrmMain* AWindow) {
                         QObject::connect(FAddressBookSync.get(), &TAddressBookSyncTimer::StatusNotice, AWindow,
                                          &TfrmMain::ShowStatusNotice);
                     });
}

TQuenorModules::~TQuenorModules()
{
    CloseWindows();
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
    if (!FLoginFlow)
        return;
    FOpeners->CloseAllDialogs();
    FLoginFlow->CloseWindows();
}

void TQuenorModules::ReleaseDatabasesAtExit()
{
    FDispatcher.reset();
    FDatabase.reset();
}
