// The settings dialog as the user reaches it: from the main menu, a new server with its own user, a connection
// test, saving, and the next request going to the new server.
#include "MainWindowFixture.h"

#include "core/uAppComServerCmdConsts.h"
#include "ui/dialogs/fDialogSettings.h"
#include "ui/dialogs/uDialogOpeners.h"
#include "ui/navigation/fContextWorkflow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Adds a second demo server, started with an extra user, and points the app at the first server in
// SetUp, so that every change the dialog makes is seen as a move from FServer to FOtherServer.
class SettingsDialogFlow : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The second server must run before the dialog is used, or the connection test later would
        // fail for a reason that has nothing to do with the dialog.
        ASSERT_TRUE(FOtherServer.Running());
        // The first server's settings go both into the data database and into the dispatcher, the
        // two places the test's closing checks compare against the new server.
        Data().SaveConnectionSettings(DemoConnection(FServer.Port()));
        Dispatcher().FluxDispatch(
            std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, DemoConnection(FServer.Port())));
    }

    void TearDown() override
    {
        // Waits up to cWaitMs for connection tests still pending, and counts a timeout as a
        // failure, before the base fixture tears down.
        EXPECT_TRUE(WaitForConnectionTests(cWaitMs));
        MainWindowTest::TearDown();
    }

    // Ctrl+A selects what the field already holds, so the typed text replaces it instead of being
    // appended; the same call serves line edits and the port spin box.
    static void TypeInto(QWidget* AField, const QString& AText)
    {
        AField->setFocus();
        QTest::keyClick(AField, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(AField, AText);
    }

    // Only the demo server started here knows this user.
    TDemoServerProcess FOtherServer{QStringList{QStringLiteral("--user"), QStringLiteral("kollege:Zweites-Kennwort")}};
};

TEST_F(SettingsDialogFlow, ANewServerTestedAndSavedTakesTheNextRequest)
{
    TfrmMain& window = ShowWindow();
    // The settings entry must be enabled, or the click below would do nothing and the wait would
    // only time out.
    ASSERT_TRUE(window.MainMenuItem(QStringLiteral("lbiMainMenuSettings"))->flags() & Qt::ItemIsEnabled);
    ClickButton(QStringLiteral("btnMainMenu"));
    ClickItem(window.findChild<QListWidget*>(QStringLiteral("ListBoxMainMenu")),
              window.MainMenuItem(QStringLiteral("lbiMainMenuSettings")));
    TfrmDialogSettings* dialog = nullptr;
    // The lambda assigns dialog on each poll, so once the wait succeeds the pointer is set and the
    // dialog is visible.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (dialog = window.findChild<TfrmDialogSettings*>()) != nullptr && dialog->isVisible(); }, cWaitMs));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Einstellungen"));
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    // The guard turns null when the dialog is destroyed; the wait after clicking Done relies on
    // this, and dialog is not dereferenced after that point.
    QPointer<TfrmDialogSettings> guard(dialog);

    auto* tabs = Find<QTabWidget>(QStringLiteral("tcSettings"), dialog);
    tabs->setCurrentWidget(Find(QStringLiteral("tabSettingsInstances"), dialog));
    auto* address = Find<QLineEdit>(QStringLiteral("editServerURL"), dialog);
    auto* https = Find<QCheckBox>(QStringLiteral("switchHttps"), dialog);
    TypeInto(address, QStringLiteral("LOCALHOST"));
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(address->text(), QStringLiteral("https://localhost"));
    EXPECT_TRUE(https->isChecked());
    // The click goes to the centre of the indicator rectangle reported by the check box's style,
    // so it lands on the box itself.
    QStyleOptionButton option;
    option.initFrom(https);
    QTest::mouseClick(https, Qt::LeftButton, {},
                      https->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, https).center());
    EXPECT_EQ(address->text(), QStringLiteral("http://localhost"));
    TypeInto(Find(QStringLiteral("spinServerPort"), dialog), QString::number(FOtherServer.Port()));
    TypeInto(Find(QStringLiteral("editUsername"), dialog), QStringLiteral("kollege"));
    // The password field is cleared first because keyClicks only appends to it.
    QTest::mouseClick(Find<QToolButton>(QStringLiteral("btnClearPassword"), dialog), Qt::LeftButton);
    QTest::keyClicks(Find(QStringLiteral("editPassword"), dialog), QStringLiteral("Zweites-Kennwort"));
    // Return in the password field must start a connection test; exactly one message, the success
    // text, is expected from the second server with its own user.
    QTest::keyClick(Find(QStringLiteral("editPassword"), dialog), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return !TMessageDialogs::ShownMessages().isEmpty(); }, cWaitMs));
    EXPECT_EQ(TMessageDialogs::ShownMessages(), QStringList{QStringLiteral("Verbindung erfolgreich.")});

    // Done must close and destroy the dialog; a merely hidden dialog would leave the guard set.
    QTest::mouseClick(dialog->ButtonDone(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, cWaitMs));

    TConnectionSettings expected;
    expected.Server = QStringLiteral("http://localhost");
    expected.Port = FOtherServer.Port();
    expected.Username = QStringLiteral("kollege");
    expected.Password = QStringLiteral("Zweites-Kennwort");
    expected.UseSSL = false;
    // The saved settings must reach both the live dispatcher and the stored record.
    EXPECT_EQ(Dispatcher().ConnectionSettings(), expected);
    EXPECT_EQ(Data().LoadConnectionSettings(), expected) << "stored in the data database";

    ClickButton(QStringLiteral("btnMainWorkflow"));
    ClickItem(QStringLiteral("tabWorkflow"), QStringLiteral("lbiInbox"));
    ASSERT_TRUE(WaitForRows(window.ContextWorkflow()->Lists().front()));
    // The endpoint and the client version are read from the concrete TTransportService; any other
    // implementation fails the cast.
    auto* service = dynamic_cast<TTransportService*>(Dispatcher().TransportService().get());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->Endpoint(),
              QStringLiteral("http://localhost:%1/soap/ITavAppWebService").arg(FOtherServer.Port()));
    // A client version of at least 0 is taken as proof that the inbox request logged in at the new
    // server.
    EXPECT_GE(service->CachedClientVersion(), 0) << "the request logged in at the new server";
    // The list still holds only the connection-test message, so loading the inbox raised no error.
    EXPECT_EQ(TMessageDialogs::ShownMessages(), QStringList{QStringLiteral("Verbindung erfolgreich.")})
        << "no error on the way";
}
} // namespace
