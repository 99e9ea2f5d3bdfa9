// The app locks itself after the minutes of LockAppTimeout without an active window, and when the desktop
// session locks (a private D-Bus session bus stands in for the desktop's).
#include "TestLogin.h"
#include "TestSessionBus.h"

#include "app/uFluxActions.h"
#include "core/uAppComServerCmdConsts.h"
#include "device/uAutoLock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QListWidget>

#include <optional>

namespace {

[[maybe_unused]] testing::Environment* const cBus = testing::AddGlobalTestEnvironment(new TPrivateSessionBus);

class AutoLock : public TLoginFixture
{
protected:
    /// An automatic lock of the test's own, locking through the program's login flow.
    std::unique_ptr<TAutoLock> MakeAutoLock()
    {
        auto autoLock = std::make_unique<TAutoLock>(Dispatcher());
        QObject::connect(autoLock.get(), &TAutoLock::LockRequested, &Flow(), &TLoginFlow::ShowLockDialog);
        return autoLock;
    }

    void SetTimeout(int AMinutes)
    {
        TSettings settings = Dispatcher().Settings();
        settings.LockAppTimeout = AMinutes;
        Dispatcher().FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionSettings, settings));
    }

    bool Locked()
    {
        return Flow().CurrentLoginWindow() && Flow().CurrentLoginWindow()->isVisible() && MainWindow() &&
               !MainWindow()->isVisible();
    }
};

TEST_F(AutoLock, NoActiveWindowForTheTimeoutLocks)
{
    ASSERT_NO_FATAL_FAILURE(CreateAndLogIn());
    SetTimeout(2);
    const std::unique_ptr<TAutoLock> autoLockOwner = MakeAutoLock();
    TAutoLock& autoLock = *autoLockOwner;
    autoLock.SetMinuteMs(50);
    // The platform's own report of the shown main window comes first; then the program goes to the background.
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainWindow()));

    autoLock.ApplicationStateChanged(Qt::ApplicationInactive);

    EXPECT_TRUE(autoLock.TimerActive());
    EXPECT_EVENTUALLY(Locked());
    EXPECT_EQ(Dispatcher().AppState(), TAppState::asLocked);
}

TEST_F(AutoLock, ComingBackInTimeKeepsTheAppOpen)
{
    ASSERT_NO_FATAL_FAILURE(CreateAndLogIn());
    SetTimeout(1);
    const std::unique_ptr<TAutoLock> autoLockOwner = MakeAutoLock();
    TAutoLock& autoLock = *autoLockOwner;

    autoLock.ApplicationStateChanged(Qt::ApplicationHidden);
    EXPECT_TRUE(autoLock.TimerActive());
    autoLock.ApplicationStateChanged(Qt::ApplicationActive);

    EXPECT_FALSE(autoLock.TimerActive());
    EXPECT_TRUE(MainWindow()->isVisible());
}

struct TNoTimerCase
{
    const char* Name;
    int Minutes;
    bool Lock;
};

class AutoLockNotArmed : public AutoLock, public testing::WithParamInterface<TNoTimerCase>
{
};

TEST_P(AutoLockNotArmed, WhenThereIsNothingToLock)
{
    ASSERT_NO_FATAL_FAILURE(CreateAndLogIn());
    SetTimeout(GetParam().Minutes);
    if (GetParam().Lock)
        Flow().ShowLockDialog();
    const std::unique_ptr<TAutoLock> autoLockOwner = MakeAutoLock();
    TAutoLock& autoLock = *autoLockOwner;

    autoLock.ApplicationStateChanged(Qt::ApplicationInactive);

    EXPECT_FALSE(autoLock.TimerActive());
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoLockNotArmed,
                         testing::Values(TNoTimerCase{"TimeoutZero", 0, false},
                                         TNoTimerCase{"AlreadyLocked", 10, true}),
                         [](const testing::TestParamInfo<TNoTimerCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

TEST_F(AutoLock, NotLoggedInNothingLocks)
{
    CreatePassword(cGoodPassword);
    const std::unique_ptr<TAutoLock> autoLockOwner = MakeAutoLock();
    TAutoLock& autoLock = *autoLockOwner;

    autoLock.ApplicationStateChanged(Qt::ApplicationInactive);
    autoLock.Lock();

    EXPECT_FALSE(autoLock.TimerActive());
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_EQ(VisibleLoginWindows(), 1);
}

struct TScreenSaverCase
{
    const char* Name;
    const char* Service;
    const char* Path;
    const char* Interface;
};

class SessionLock : public AutoLock, public testing::WithParamInterface<TScreenSaverCase>
{
};

TEST_P(SessionLock, ScreenSaverActiveLocksTheApp)
{
    ASSERT_FALSE(TPrivateSessionBus::Address.isEmpty()) << "dbus-daemon did not start";
    // The desktop's screen saver is on the bus before the program starts, as on a real desktop: the program then
    // learns its owner when it connects, instead of from a name change that may come after the signal.
    QDBusConnection desktop = QDBusConnection::connectToBus(TPrivateSessionBus::Address, QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.isConnected());
    ASSERT_TRUE(desktop.registerService(QString::fromLatin1(GetParam().Service)));
    // The program starts now, with its one automatic lock.
    StopModules();
    StartModules();
    ASSERT_NO_FATAL_FAILURE(CreateAndLogIn());
    TAutoLock& autoLock = FModules->AutoLock();
    EXPECT_TRUE(autoLock.WatchesSession());
    // The program's match rules go to the bus without waiting for it; a call answered on the same connection
    // comes back only after the bus has taken them, so the desktop's signal cannot overtake them.
    ASSERT_TRUE(QDBusConnection::sessionBus()
                    .interface()
                    ->isServiceRegistered(QString::fromLatin1(GetParam().Service))
                    .value());

    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(GetParam().Path), QString::fromLatin1(GetParam().Interface),
                                   QStringLiteral("ActiveChanged"));
    signal << true;
    ASSERT_TRUE(desktop.send(signal));

    EXPECT_EVENTUALLY(Locked());
    desktop.unregisterService(QString::fromLatin1(GetParam().Service));
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, SessionLock,
    testing::Values(TScreenSaverCase{"Freedesktop", "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                     "org.freedesktop.ScreenSaver"},
                    TScreenSaverCase{"Gnome", "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver",
                                     "org.gnome.ScreenSaver"}),
    [](const testing::TestParamInfo<TScreenSaverCase>& AInfo) { return std::string(AInfo.param.Name); });

enum class TLockWay
{
    Timeout,
    DesktopSessionLock,
};

class ChangeAcrossALock : public AutoLock, public testing::WithParamInterface<TLockWay>
{
};

// The change window was open when the app locked itself; after the unlock it comes back and still changes.
TEST_P(ChangeAcrossALock, TheChangeIsCarriedOutAfterTheUnlock)
{
    ASSERT_FALSE(TPrivateSessionBus::Address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection desktop = QDBusConnection::connectToBus(TPrivateSessionBus::Address, QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.isConnected());
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    // The program starts now, with its one automatic lock.
    StopModules();
    StartModules();
    ASSERT_NO_FATAL_FAILURE(CreateAndLogIn());
    SetTimeout(1);
    TAutoLock* autoLock = &FModules->AutoLock();
    autoLock->SetMinuteMs(50);
    ASSERT_TRUE(QDBusConnection::sessionBus()
                    .interface()
                    ->isServiceRegistered(QStringLiteral("org.freedesktop.ScreenSaver"))
                    .value());
    Click(MainWindow(), "btnMainMenu");
    ASSERT_EVENTUALLY(MainWindow()->PopupMainMenu()->isVisible());
    QListWidgetItem* item = MainWindow()->MainMenuItem(QStringLiteral("lbiMainMenuChangePassword"));
    QTest::mouseClick(item->listWidget()->viewport(), Qt::LeftButton, {},
                      item->listWidget()->visualItemRect(item).center());
    ASSERT_EVENTUALLY(Flow().CurrentPasswordWindow() && Flow().CurrentPasswordWindow()->isVisible());
    QPointer<TfrmPasswordChangeReset> change = Flow().CurrentPasswordWindow();

    if (GetParam() == TLockWay::Timeout) {
        autoLock->ApplicationStateChanged(Qt::ApplicationInactive);
    } else {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                       QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"));
        signal << true;
        ASSERT_TRUE(desktop.send(signal));
    }
    ASSERT_EVENTUALLY(Locked());
    // Nothing locks by itself any more while the test goes on.
    QObject::disconnect(autoLock, &TAutoLock::LockRequested, nullptr, nullptr);
    EXPECT_FALSE(change->isVisible());
    EnterPassword(cGoodPassword);
    ASSERT_EVENTUALLY(MainWindow()->isVisible() && !change.isNull() && change->isVisible());
    // The event loop runs on between the unlock and the user's typing; whatever it deletes meanwhile is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(change.isNull());

    SubmitPasswordWindow(cOtherGoodPassword, cOtherGoodPassword, cGoodPassword);

    EXPECT_EQ(LastMessage(), QStringLiteral("Das Kennwort wurde geändert."));
    ASSERT_EVENTUALLY(Locked());
    EnterPassword(cGoodPassword);
    EXPECT_EQ(LastMessage(), QStringLiteral("Falsches Kennwort. Bitte prüfen Sie die Eingabe."));
    EnterPassword(cOtherGoodPassword);
    EXPECT_EVENTUALLY(MainWindow()->isVisible());
    desktop.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ChangeAcrossALock, testing::Values(TLockWay::Timeout, TLockWay::DesktopSessionLock),
                         [](const testing::TestParamInfo<TLockWay>& AInfo) {
                             return AInfo.param == TLockWay::Timeout ? std::string("Timeout")
                                                                     : std::string("DesktopSessionLock");
                         });

} // namespace
