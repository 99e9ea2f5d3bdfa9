// The settings dialog: the server address as the user types and leaves it, the HTTPS switch, what leaving
// the dialog dispatches, the connection test on its own thread (also when the dialog goes while it runs), the
// log of this run and the info list.
#include "TestDialogs.h"

#include "core/uAppComServerCmdConsts.h"
#include "ui/dialogs/fDialogSettings.h"
#include "widgets/uShareButton.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>

#include <thread>

namespace {
// The failure message of a connection test must end with this; the two CRLFs set it apart as its
// own paragraph.
const QString cTestFailedHint =
    QStringLiteral("\r\n\r\nPrüfen Sie die Verbindungsdaten und ggf. die Proxy-Einstellungen");

/// Records the style changes the dispatcher announces.
class TStyleListener : public QObject
{
public:
    // Subscribes OnStyleChanged through FluxSubscribe; each event's Data() is appended to Seen in
    // arrival order.
    void Watch(TdmMain& AMain) { AMain.FluxSubscribe(this, &TStyleListener::OnStyleChanged); }
    void OnStyleChanged(std::unique_ptr<TStoreStyleChangedEvent> AEvent) { Seen << AEvent->Data(); }
    QList<bool> Seen;
};

// Puts known settings and a known connection into the dispatcher before each test, so what the
// dialog dispatches can be compared with FSettings and FConnection.
class SettingsDialog : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Subscribed before SetUp dispatches anything.
        FStyles.Watch(FMain);
        // What the dispatcher holds before the dialog opens.
        FSettings.LockAppTimeout = 10;
        FSettings.UseStyle = true;
        FSettings.SyncIntervalEnabled = true;
        FSettings.SyncInterval = 15;
        FSettings.SyncOnLogin = true;
        FSettings.InboxCheckInterval = 5;
        FSettings.LastBrowsingDir = QStringLiteral("/home/anwender/Dokumente");
        // The connection points at the demo server on this machine with the demo login, so a
        // connection test with these values succeeds.
        FConnection.Server = QStringLiteral("http://127.0.0.1");
        FConnection.Port = FServer.Port();
        FConnection.Username = QStringLiteral("demo");
        FConnection.Password = QStringLiteral("demo");
        // Both records go through the dispatcher; processEvents lets them be handled before a test
        // opens the dialog.
        FMain.FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionSettings, FSettings));
        FMain.FluxDispatch(std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, FConnection));
        QCoreApplication::processEvents();
        FListener.Seen.clear();
    }

    void TearDown() override
    {
        // Connection tests still running are awaited so that none runs on past this test's
        // teardown.
        EXPECT_TRUE(WaitForConnectionTests(cDialogWaitMs));
        DialogTest::TearDown();
    }

public:
    // Waits until the dialog is exposed and active, since the key clicks and focus checks of the
    // tests need an active window.
    TfrmDialogSettings* Open()
    {
        auto* dialog = TfrmDialogBase::Show<TfrmDialogSettings>(Services(), nullptr, QStringLiteral("Einstellungen"));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        return dialog;
    }

    // A missing child adds a failure naming it and still returns null; callers use the pointer
    // without checking.
    template <typename TWidget = QWidget> static TWidget* Find(QWidget* ADialog, const char* AName)
    {
        auto* widget = ADialog->findChild<TWidget*>(QString::fromLatin1(AName));
        EXPECT_NE(widget, nullptr) << AName;
        return widget;
    }

    // Switches tcSettings to the page named ATab; processEvents lets the page lay out and show
    // before the test touches its widgets.
    static void ShowTab(QWidget* ADialog, const char* ATab)
    {
        auto* tabs = Find<QTabWidget>(ADialog, "tcSettings");
        tabs->setCurrentWidget(Find(ADialog, ATab));
        QCoreApplication::processEvents();
    }

    /// Replaces the text of the edit or spin box as the user does: select all, then type.
    static void TypeInto(QWidget* AField, const QString& AText)
    {
        // Focus first, so that Ctrl+A selects all of this field; an empty text becomes a Delete of
        // the selection, as typing nothing would leave the old text.
        AField->setFocus();
        QTest::keyClick(AField, Qt::Key_A, Qt::ControlModifier);
        if (AText.isEmpty())
            QTest::keyClick(AField, Qt::Key_Delete);
        else
            QTest::keyClicks(AField, AText);
    }

    // Clicks the centre of the indicator rectangle the style computes, so the click lands on the
    // switch itself.
    static void ClickSwitch(QCheckBox* ASwitch)
    {
        QStyleOptionButton option;
        option.initFrom(ASwitch);
        const QRect indicator = ASwitch->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, ASwitch);
        QTest::mouseClick(ASwitch, Qt::LeftButton, {}, indicator.center());
    }

    static void Click(QAbstractButton* AButton) { QTest::mouseClick(AButton, Qt::LeftButton); }

    // Item texts in list order.
    static QStringList Texts(const QListWidget* AList)
    {
        QStringList texts;
        for (int row = 0; row < AList->count(); ++row)
            texts << AList->item(row)->text();
        return texts;
    }

    /// The lines of the log tab without their times; a line without a time stays whole and so matches nothing.
    static QStringList LogTexts(const QListWidget* AList)
    {
        // Two digits, colon, two digits, colon, two digits and two spaces at the line's start;
        // static, so it is built once.
        static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  "));
        QStringList texts;
        for (const QString& text : Texts(AList)) {
            const QRegularExpressionMatch match = time.match(text);
            // E.g. "12:03:45  Alte Zeile" gives "Alte Zeile".
            texts << (match.hasMatch() ? text.mid(match.capturedLength()) : text);
        }
        return texts;
    }

    // What SetUp dispatched; tests compare the dialog's results with these.
    TSettings FSettings;
    TConnectionSettings FConnection;
    TStyleListener FStyles;
};

// ---------------------------------------------------------------------------------------------------------------
// The server address

struct TTypingCase
{
    // What is typed, the text expected in the edit afterwards, and the expected state of the HTTPS
    // switch and of validity.
    const char* Label;
    QString Typed;
    QString Shown;
    bool Https;
    bool Valid;
};

class SettingsDialogTyping : public SettingsDialog, public testing::WithParamInterface<TTypingCase>
{
};

TEST_P(SettingsDialogTyping, TheAddressIsCleanedUpAndCheckedWhileTyping)
{
    const TTypingCase& c = GetParam();
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsInstances");
    auto* edit = Find<QLineEdit>(dialog, "editServerURL");
    TypeInto(edit, c.Typed);
    EXPECT_EQ(edit->text(), c.Shown);
    EXPECT_EQ(Find<QCheckBox>(dialog, "switchHttps")->isChecked(), c.Https);
    // Validity is read from the dynamic property urlValid, the red colour from the style sheet.
    EXPECT_EQ(edit->property("urlValid").toBool(), c.Valid);
    EXPECT_EQ(edit->styleSheet().contains(QStringLiteral("#FF0000")), !c.Valid) << "invalid addresses show red";
    // Only the connection counts as changed; the general settings do not.
    EXPECT_TRUE(dialog->ConnectionChanged());
    EXPECT_FALSE(dialog->SettingsChanged());
}

// A blank in the host is invalid and kept as typed; a bare host is invalid while typing, though it
// is lowercased.
INSTANTIATE_TEST_SUITE_P(
    Addresses, SettingsDialogTyping,
    testing::Values(
        TTypingCase{"Capitals", QStringLiteral("HTTP://Server.Example.COM"),
                    QStringLiteral("http://server.example.com"), false, true},
        TTypingCase{"Backslashes", QStringLiteral("https:\\\\dms.firma.de\\tav"),
                    QStringLiteral("https://dms.firma.de/tav"), true, true},
        TTypingCase{"SecureSchemeInCapitals", QStringLiteral("HTTPS://X"), QStringLiteral("https://x"), true, true},
        TTypingCase{"BlankIsInvalid", QStringLiteral("http://a b"), QStringLiteral("http://a b"), false, false},
        TTypingCase{"NoSchemeIsInvalidWhileTyping", QStringLiteral("Server"), QStringLiteral("server"), false, false}),
    [](const testing::TestParamInfo<TTypingCase>& AInfo) { return std::string(AInfo.param.Label); });

struct TClearTextCase
{
    const char* Label;
    QString Typed;
    // Whether the row warning of unencrypted transfer is expected to be visible for the typed
    // address.
    bool Warned;
};

class SettingsDialogClearText : public SettingsDialog, public testing::WithParamInterface<TClearTextCase>
{
};

TEST_P(SettingsDialogClearText, PlainHttpToAnotherMachineIsWarnedOfBesideTheAddress)
{
    const TClearTextCase& c = GetParam();
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsInstances");
    TypeInto(Find<QLineEdit>(dialog, "editServerURL"), c.Typed);
    // The label's text is checked whatever its visibility; whether the warning shows is decided by
    // its list item.
    EXPECT_TRUE(Find<QLabel>(dialog, "lblServerClearText")->text().contains(QStringLiteral("unverschlüsselt")));
    // The row of the warning, shown or hidden in its list.
    const auto warningRow = [dialog]() -> QListWidgetItem* {
        for (QListWidget* list : dialog->findChildren<QListWidget*>())
            for (int i = 0; i < list->count(); ++i)
                if (QWidget* row = list->itemWidget(list->item(i));
                    row && row->objectName() == QLatin1String("lbiServerClearText"))
                    return list->item(i);
        return nullptr;
    };
    ASSERT_NE(warningRow(), nullptr);
    EXPECT_EQ(!warningRow()->isHidden(), c.Warned);
    // The switch makes the same address secure, and the warning goes.
    if (c.Warned) {
        // A plain click here, not ClickSwitch; it must still turn the switch on and hide the
        // warning.
        QTest::mouseClick(Find<QCheckBox>(dialog, "switchHttps"), Qt::LeftButton);
        EXPECT_TRUE(warningRow()->isHidden());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SettingsDialogClearText,
    testing::Values(TClearTextCase{"PlainToAnotherMachine", QStringLiteral("http://dms.firma.de"), true},
                    TClearTextCase{"PlainToAnAddressOfTheNetwork", QStringLiteral("http://192.0.2.7"), true},
                    TClearTextCase{"PlainToThisMachine", QStringLiteral("http://127.0.0.1"), false},
                    TClearTextCase{"PlainToLocalhost", QStringLiteral("http://localhost"), false},
                    TClearTextCase{"Secure", QStringLiteral("https://dms.firma.de"), false}),
    [](const testing::TestParamInfo<TClearTextCase>& AInfo) { return std::string(AInfo.param.Label); });

struct TLeavingCase
{
    const char* Label;
    QString Typed;
    QString Shown;
    bool Https;
};

class SettingsDialogLeaving : public SettingsDialog, public testing::WithParamInterface<TLeavingCase>
{
};

TEST_P(SettingsDialogLeaving, LeavingTheAddressPutsTheSecureSchemeInFrontOfABareHost)
{
    const TLeavingCase& c = GetParam();
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsInstances");
    auto* edit = Find<QLineEdit>(dialog, "editServerURL");
    TypeInto(edit, c.Typed);
    // Clicking the user name field moves the focus; the wait makes sure the focus-out was handled
    // before the text is read.
    QTest::mouseClick(Find(dialog, "editUsername"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->hasFocus(); }, cDialogWaitMs));
    EXPECT_EQ(edit->text(), c.Shown);
    EXPECT_EQ(Find<QCheckBox>(dialog, "switchHttps")->isChecked(), c.Https);
}

INSTANTIATE_TEST_SUITE_P(Addresses, SettingsDialogLeaving,
                         testing::Values(TLeavingCase{"BareHost", QStringLiteral("server.local"),
                                                      QStringLiteral("https://server.local"), true},
                                         TLeavingCase{"BareHostWithCapitalsAndBackslash", QStringLiteral("DMS\\Tav"),
                                                      QStringLiteral("https://dms/tav"), true},
                                         TLeavingCase{"PlainSchemeKept", QStringLiteral("http://server"),
                                                      QStringLiteral("http://server"), false},
                                         TLeavingCase{"EmptyStaysEmpty", QString(), QString(), false}),
                         [](const testing::TestParamInfo<TLeavingCase>& AInfo) {
                             return std::string(AInfo.param.Label);
                         });

struct TSwitchCase
{
    const char* Label;
    QString Start;
    bool StartChecked;
    QString AfterFirstClick;
    QString AfterSecondClick;
};

class SettingsDialogHttpsSwitch : public SettingsDialog, public testing::WithParamInterface<TSwitchCase>
{
};

// Each click flips the scheme in the text; an address without a scheme is left as it is while the
// switch still toggles.
TEST_P(SettingsDialogHttpsSwitch, TogglingTheSwitchChangesTheScheme)
{
    const TSwitchCase& c = GetParam();
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsInstances");
    auto* edit = Find<QLineEdit>(dialog, "editServerURL");
    auto* https = Find<QCheckBox>(dialog, "switchHttps");
    // Set directly, without typing, to start from a given text and switch state.
    edit->setText(c.Start);
    https->setChecked(c.StartChecked);
    ClickSwitch(https);
    EXPECT_EQ(https->isChecked(), !c.StartChecked);
    EXPECT_EQ(edit->text(), c.AfterFirstClick);
    ClickSwitch(https);
    EXPECT_EQ(https->isChecked(), c.StartChecked);
    EXPECT_EQ(edit->text(), c.AfterSecondClick);
    EXPECT_TRUE(dialog->ConnectionChanged());
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SettingsDialogHttpsSwitch,
    testing::Values(TSwitchCase{"SecureOffAndOn", QStringLiteral("https://host"), true, QStringLiteral("http://host"),
                                QStringLiteral("https://host")},
                    TSwitchCase{"PlainOnAndOff", QStringLiteral("HTTP://Host/Pfad"), false,
                                QStringLiteral("https://host/pfad"), QStringLiteral("http://host/pfad")},
                    TSwitchCase{"NoSchemeUntouched", QStringLiteral("host"), false, QStringLiteral("host"),
                                QStringLiteral("host")}),
    [](const testing::TestParamInfo<TSwitchCase>& AInfo) { return std::string(AInfo.param.Label); });

// Return moves on from the address to the user name and from the user name to the password, and
// from the port back to the user name; Return in the password starts the test, and the dialog
// stays open throughout.
TEST_F(SettingsDialog, EnterStepsThroughTheServerFieldsAndTheLastStartsTheTest)
{
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsInstances");
    auto* edit = Find<QLineEdit>(dialog, "editServerURL");
    TypeInto(edit, QStringLiteral("HTTP://127.0.0.1"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(Find(dialog, "editUsername")->hasFocus());
    QTest::keyClick(Find(dialog, "editUsername"), Qt::Key_Return);
    EXPECT_TRUE(Find(dialog, "editPassword")->hasFocus());
    EXPECT_TRUE(dialog->isVisible()) << "Enter in the fields does not close the dialog";
    QTest::keyClick(Find(dialog, "spinServerPort"), Qt::Key_Return);
    EXPECT_TRUE(Find(dialog, "editUsername")->hasFocus());
    QTest::keyClick(Find(dialog, "editPassword"), Qt::Key_Return);
    // The thread exists right after the key click, before any answer.
    EXPECT_NE(dialog->TestConnectionThread(), nullptr);
    // The success message comes only once the thread has finished, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([] { return !TMessageDialogs::ShownMessages().isEmpty(); }, cDialogWaitMs));
    EXPECT_EQ(TMessageDialogs::ShownMessages(), QStringList{QStringLiteral("Verbindung erfolgreich.")});
    EXPECT_TRUE(dialog->isVisible());
}

// In tab order the HTTPS switch directly follows the address, both ways.
TEST_F(SettingsDialog, TabGoesFromTheAddressToItsHttpsSwitch)
{
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsInstances");
    auto* edit = Find<QLineEdit>(dialog, "editServerURL");
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(Find(dialog, "switchHttps")->hasFocus());
    QTest::keyClick(Find(dialog, "switchHttps"), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(edit->hasFocus());
}

// The show button flips the echo mode on each click; clearing the password counts as a change of
// the connection.
TEST_F(SettingsDialog, PasswordButtonsClearAndUnmask)
{
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsInstances");
    auto* password = Find<QLineEdit>(dialog, "editPassword");
    // "demo" comes from FConnection as dispatched in SetUp.
    EXPECT_EQ(password->text(), QStringLiteral("demo"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    Click(Find<QToolButton>(dialog, "btnShowPassword"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    Click(Find<QToolButton>(dialog, "btnShowPassword"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    Click(Find<QToolButton>(dialog, "btnClearPassword"));
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_TRUE(dialog->ConnectionChanged());
}

// ---------------------------------------------------------------------------------------------------------------
// Leaving the dialog

struct TLeaveCase
{
    // Change edits the dialog and Close leaves it; Answers are queued for the message boxes; Asks
    // says whether the save question must appear; the Dispatches fields say whether FMain's
    // settings, resp. connection, must afterwards differ from what SetUp dispatched.
    const char* Label;
    std::function<void(TfrmDialogSettings*)> Change;
    std::function<void(TfrmDialogSettings*)> Close;
    QList<int> Answers;
    bool Asks;
    bool Dispatches1000;
    bool Dispatches1001;
};

class SettingsDialogLeave : public SettingsDialog, public testing::WithParamInterface<TLeaveCase>
{
};

TEST_P(SettingsDialogLeave, DispatchesWhatChangedAndAsksOnlyWhenSomethingDid)
{
    const TLeaveCase& c = GetParam();
    TMessageDialogs::SetNextAnswers(c.Answers);
    // A QPointer, because the dialog is deleted after closing and the checks below must not touch
    // a deleted object.
    QPointer<TfrmDialogSettings> dialog(Open());
    c.Change(dialog);
    c.Close(dialog);
    // Hidden at once; the wait then sees it deleted.
    EXPECT_FALSE(dialog && dialog->isVisible()) << "the dialog closes at once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, cDialogWaitMs));
    // Delivers what the closing still queued before the dispatcher is read.
    QCoreApplication::processEvents();

    EXPECT_EQ(TMessageDialogs::ShownMessages(),
              c.Asks ? QStringList{QStringLiteral("Sollen die Einstellungen gespeichert werden?")} : QStringList());
    if (c.Dispatches1000) {
        TSettings expected = FSettings;
        // SwitchUseStyle starts on (SetUp sets UseStyle), so one click makes the dispatched value
        // false.
        expected.UseStyle = false;
        // What the dialog does not show starts empty in the record it dispatches.
        expected.LastBrowsingDir.clear();
        EXPECT_EQ(FMain.Settings(), expected);
        // 1002 after 1000: the announced style is the new one.
        EXPECT_EQ(FStyles.Seen, QList<bool>{false});
    } else {
        EXPECT_EQ(FMain.Settings(), FSettings);
        EXPECT_TRUE(FStyles.Seen.isEmpty());
    }
    if (c.Dispatches1001) {
        TConnectionSettings expected = FConnection;
        // The port cChangePort types.
        expected.Port = 55002;
        EXPECT_EQ(FMain.ConnectionSettings(), expected);
        // A dispatched connection also brings cActionDisconnected; without one there must be none.
        EXPECT_TRUE(FListener.HasSeen({cActionDisconnected, QString(), QString()}));
    } else {
        EXPECT_EQ(FMain.ConnectionSettings(), FConnection);
        EXPECT_FALSE(FListener.HasSeen({cActionDisconnected, QString(), QString()}));
    }
}

// Shared Change and Close steps for the cases below; they reach the fixture's helpers as static
// members.
const auto cNoChange = [](TfrmDialogSettings*) {};
const auto cChangePort = [](TfrmDialogSettings* ADialog) {
    SettingsDialog::ShowTab(ADialog, "tabSettingsInstances");
    SettingsDialog::TypeInto(ADialog->findChild<QSpinBox*>(QStringLiteral("spinServerPort")), QStringLiteral("55002"));
};
const auto cChangeStyle = [](TfrmDialogSettings* ADialog) {
    SettingsDialog::ShowTab(ADialog, "tabSettingsGeneral");
    SettingsDialog::ClickSwitch(ADialog->findChild<QCheckBox*>(QStringLiteral("SwitchUseStyle")));
};
const auto cChangeBoth = [](TfrmDialogSettings* ADialog) {
    cChangeStyle(ADialog);
    cChangePort(ADialog);
};
const auto cCancel = [](TfrmDialogSettings* ADialog) { SettingsDialog::Click(ADialog->ButtonCancel()); };
const auto cDone = [](TfrmDialogSettings* ADialog) { SettingsDialog::Click(ADialog->ButtonDone()); };
// close() acts as the title bar's close box: in BothChangedCloseBox it drops both changes without
// asking.
const auto cCloseBox = [](TfrmDialogSettings* ADialog) { ADialog->close(); };

// Cancel after a change asks and saves only on Yes; Done saves without asking; the close box drops
// everything without asking; with no change nothing is asked or dispatched.
INSTANTIATE_TEST_SUITE_P(
    Ways, SettingsDialogLeave,
    testing::Values(TLeaveCase{"CancelWithoutChange", cNoChange, cCancel, {}, false, false, false},
                    TLeaveCase{"DoneWithoutChange", cNoChange, cDone, {}, false, false, false},
                    TLeaveCase{"PortChangedCancelYes", cChangePort, cCancel, {mrYes}, true, false, true},
                    TLeaveCase{"PortChangedCancelNo", cChangePort, cCancel, {mrNo}, true, false, false},
                    TLeaveCase{"StyleChangedDone", cChangeStyle, cDone, {}, false, true, false},
                    TLeaveCase{"BothChangedDone", cChangeBoth, cDone, {}, false, true, true},
                    TLeaveCase{"BothChangedCloseBox", cChangeBoth, cCloseBox, {}, false, false, false}),
    [](const testing::TestParamInfo<TLeaveCase>& AInfo) { return std::string(AInfo.param.Label); });

struct TRangeCase
{
    const char* Label;
    const char* Tab;
    const char* Spin;
    QString Typed;
    // Reads the saved number from the dispatcher after the dialog is gone.
    std::function<int(const TdmMain&)> Saved;
    int Minimum;
    int Maximum;
};

class SettingsDialogRanges : public SettingsDialog, public testing::WithParamInterface<TRangeCase>
{
};

// A typed value, once Tab leaves the spin box and Done saves, must be stored within
// Minimum..Maximum.
TEST_P(SettingsDialogRanges, SavedNumbersStayInTheirRange)
{
    const TRangeCase& c = GetParam();
    QPointer<TfrmDialogSettings> dialog(Open());
    ShowTab(dialog, c.Tab);
    TypeInto(Find(dialog, c.Spin), c.Typed);
    // Tab leaves the spin box, so the typed text is taken before Done.
    QTest::keyClick(Find(dialog, c.Spin), Qt::Key_Tab);
    Click(dialog->ButtonDone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, cDialogWaitMs));
    const int saved = c.Saved(FMain);
    EXPECT_GE(saved, c.Minimum);
    EXPECT_LE(saved, c.Maximum);
}

// Port 0 and 99999 both end within 1..65535; a sync interval of 0 ends at 1 or more; an inbox
// interval of 0 stays 0, 12 stays 12, 99999 ends within 0..1440.
INSTANTIATE_TEST_SUITE_P(
    Numbers, SettingsDialogRanges,
    testing::Values(TRangeCase{"PortAboveTheLargest", "tabSettingsInstances", "spinServerPort", QStringLiteral("99999"),
                               [](const TdmMain& AMain) { return AMain.ConnectionSettings().Port; }, 1, 65535},
                    TRangeCase{"PortZero", "tabSettingsInstances", "spinServerPort", QStringLiteral("0"),
                               [](const TdmMain& AMain) { return AMain.ConnectionSettings().Port; }, 1, 65535},
                    TRangeCase{"SyncIntervalZero", "tabSettingsGeneral", "spinSyncInterval", QStringLiteral("0"),
                               [](const TdmMain& AMain) { return AMain.Settings().SyncInterval; }, 1, 1440},
                    TRangeCase{"InboxIntervalZeroSwitchesOff", "tabSettingsGeneral", "spinInboxCheckInterval",
                               QStringLiteral("0"),
                               [](const TdmMain& AMain) { return AMain.Settings().InboxCheckInterval; }, 0, 0},
                    TRangeCase{"InboxIntervalTyped", "tabSettingsGeneral", "spinInboxCheckInterval",
                               QStringLiteral("12"),
                               [](const TdmMain& AMain) { return AMain.Settings().InboxCheckInterval; }, 12, 12},
                    TRangeCase{"InboxIntervalAboveTheLargest", "tabSettingsGeneral", "spinInboxCheckInterval",
                               QStringLiteral("99999"),
                               [](const TdmMain& AMain) { return AMain.Settings().InboxCheckInterval; }, 0, 1440}),
    [](const testing::TestParamInfo<TRangeCase>& AInfo) { return std::string(AInfo.param.Label); });

// ---------------------------------------------------------------------------------------------------------------
// The connection test

struct TConnectionCase
{
    const char* Label;
    bool ClosedPort;
    QString Password;
    bool Succeeds;
};

class SettingsDialogConnectionTest : public SettingsDialog, public testing::WithParamInterface<TConnectionCase>
{
};

TEST_P(SettingsDialogConnectionTest, RunsOnItsOwnThreadAndReportsTheOutcome)
{
    const TConnectionCase& c = GetParam();
    int port = FServer.Port();
    // probe takes a free local port and is destroyed at the end of this block, so the test
    // connects to a port nobody listens on any more.
    if (c.ClosedPort) {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsInstances");
    TypeInto(Find(dialog, "spinServerPort"), QString::number(port));
    TypeInto(Find(dialog, "editPassword"), c.Password);
    // Kept to show at the end that the test left the program's own transport service in place.
    const ITransportServicePtr ownService = FMain.TransportService();
    Click(Find<QPushButton>(dialog, "btnTestServerConnection"));

    ASSERT_NE(dialog->TestConnectionThread(), nullptr);
    // While the test runs, Done and the actions of both log buttons are disabled.
    for (QAction* action : {dialog->ActionDone(), Find<QToolButton>(dialog, "btnSettingsLogClear")->defaultAction(),
                            Find<QToolButton>(dialog, "btnSettingsLogToEnd")->defaultAction()})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    // The way out stays open while the test runs.
    EXPECT_TRUE(dialog->ActionCancel()->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(dialog, "btnTestServerConnection")->isEnabled());

    // The outcome arrives as exactly one message.
    ASSERT_TRUE(QTest::qWaitFor([] { return !TMessageDialogs::ShownMessages().isEmpty(); }, cDialogWaitMs));
    ASSERT_EQ(TMessageDialogs::ShownMessages().size(), 1);
    const QString shown = TMessageDialogs::ShownMessages().front();
    if (c.Succeeds) {
        EXPECT_EQ(shown, QStringLiteral("Verbindung erfolgreich."));
    } else {
        // A failure reads "Fehler: " once, never twice, then the error, then the hint; the size
        // check makes sure the error between them is not empty.
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Fehler: "))) << shown.toStdString();
        EXPECT_FALSE(shown.startsWith(QStringLiteral("Fehler: Fehler: "))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(cTestFailedHint)) << shown.toStdString();
        EXPECT_GT(shown.size(), QStringLiteral("Fehler: ").size() + cTestFailedHint.size());
    }
    // After the message the thread is gone and the controls are enabled again.
    EXPECT_EQ(dialog->TestConnectionThread(), nullptr);
    EXPECT_TRUE(dialog->ActionDone()->isEnabled());
    EXPECT_TRUE(dialog->ActionCancel()->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(dialog, "btnTestServerConnection")->isEnabled());
    // The test changes neither the stored connection nor the program's own service.
    EXPECT_EQ(FMain.ConnectionSettings(), FConnection);
    EXPECT_EQ(FMain.TransportService(), ownService);
}

// Success with the demo login; failure both from a wrong password and from a port nobody listens
// on.
INSTANTIATE_TEST_SUITE_P(Servers, SettingsDialogConnectionTest,
                         testing::Values(TConnectionCase{"DemoServer", false, QStringLiteral("demo"), true},
                                         TConnectionCase{"WrongPassword", false, QStringLiteral("falsch"), false},
                                         TConnectionCase{"ClosedPort", true, QStringLiteral("demo"), false}),
                         [](const testing::TestParamInfo<TConnectionCase>& AInfo) {
                             return std::string(AInfo.param.Label);
                         });

struct TClearTextTestCase
{
    const char* Label;
    int Answer;
    const char* Outcome;
};

class SettingsDialogClearTextTest : public SettingsDialog, public testing::WithParamInterface<TClearTextTestCase>
{
};

// 0.0.0.0 reaches the demo server on this machine, yet counts as another machine: the test asks before the
// password goes out unencrypted, and without a yes it sends nothing.
TEST_P(SettingsDialogClearTextTest, AsksBeforeThePasswordGoesOutUnencrypted)
{
    // The address is typed before the answer is queued; the queued answer is the one for the
    // warning that comes when Test is clicked.
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsInstances");
    TypeInto(Find(dialog, "editServerURL"), QStringLiteral("http://0.0.0.0"));
    TMessageDialogs::SetNextAnswers({GetParam().Answer});
    Click(Find<QPushButton>(dialog, "btnTestServerConnection"));

    // Two messages: the warning first, then the outcome.
    ASSERT_TRUE(QTest::qWaitFor([] { return TMessageDialogs::ShownMessages().size() >= 2; }, cDialogWaitMs));
    const QStringList shown = TMessageDialogs::ShownMessages();
    EXPECT_TRUE(shown.front().startsWith(QStringLiteral("Das Kennwort wird unverschlüsselt übertragen")))
        << shown.front().toStdString();
    // The case's outcome text is searched in the last message.
    EXPECT_TRUE(shown.back().contains(QString::fromUtf8(GetParam().Outcome))) << shown.back().toStdString();
    EXPECT_EQ(shown.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Answers, SettingsDialogClearTextTest,
                         testing::Values(TClearTextTestCase{"No", mrNo, "Die Anmeldung wurde nicht gesendet"},
                                         TClearTextTestCase{"Yes", mrYes, "Verbindung erfolgreich."}),
                         [](const testing::TestParamInfo<TClearTextTestCase>& AInfo) {
                             return std::string(AInfo.param.Label);
                         });

TEST_F(SettingsDialog, AnAddressStillInvalidAfterThePrefixStartsNoTest)
{
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsInstances");
    auto* edit = Find<QLineEdit>(dialog, "editServerURL");
    TypeInto(edit, QStringLiteral("mein server"));
    Click(Find<QPushButton>(dialog, "btnTestServerConnection"));
    EXPECT_EQ(TMessageDialogs::ShownMessages(),
              QStringList{QStringLiteral("\"https://mein server\" ist keine gültige URL.")});
    EXPECT_EQ(dialog->TestConnectionThread(), nullptr);
    EXPECT_TRUE(dialog->ActionDone()->isEnabled());
    EXPECT_TRUE(edit->hasFocus());
}

struct TGoneCase
{
    const char* Label;
    // Ends the dialog one way while its test waits on a server that never answers.
    std::function<void(TfrmDialogSettings*)> Close;
};

class SettingsDialogGoneDuringTest : public SettingsDialog, public testing::WithParamInterface<TGoneCase>
{
};

TEST_P(SettingsDialogGoneDuringTest, TheTestIsAbortedAndItsResultDropped)
{
    // A server that takes the connection and never answers.
    QTcpServer silent;
    // Listens on a free local port but never accepts or answers.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QPointer<TfrmDialogSettings> dialog(Open());
    ShowTab(dialog, "tabSettingsInstances");
    TypeInto(Find(dialog, "spinServerPort"), QString::number(silent.serverPort()));
    Click(Find<QPushButton>(dialog, "btnTestServerConnection"));
    ASSERT_NE(dialog->TestConnectionThread(), nullptr);
    // A pending connection shows the test thread has connected and is waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, cDialogWaitMs))
        << "the test reached the server";

    // Each way of ending must abort the waiting test rather than wait for its time limit.
    GetParam().Close(dialog);
    EXPECT_FALSE(dialog && dialog->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, cDialogWaitMs));
    // Far below the test's own time limit.
    EXPECT_TRUE(WaitForConnectionTests(cDialogWaitMs));
    // 50 more ms let any queued result still arrive, so an empty message list shows the result was
    // dropped.
    QTest::qWait(50);
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty()) << TMessageDialogs::ShownMessages().join('|').toStdString();
    // The stored connection is unchanged in every case, including Cancel answered with "Nein".
    EXPECT_EQ(FMain.ConnectionSettings(), FConnection);
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingsDialogGoneDuringTest,
                         testing::Values(TGoneCase{"CancelButton",
                                                   [](TfrmDialogSettings* ADialog) {
                                                       // The port typed for the test is a change: "Nein" drops it.
                                                       TMessageDialogs::SetNextAnswers({mrNo});
                                                       QTest::mouseClick(ADialog->ButtonCancel(), Qt::LeftButton);
                                                       EXPECT_EQ(TMessageDialogs::ShownMessages(),
                                                                 QStringList{QStringLiteral(
                                                                     "Sollen die Einstellungen gespeichert werden?")});
                                                       // What the test itself would show must not come after it.
                                                       TMessageDialogs::ResetTestSeam();
                                                       TMessageDialogs::SetNextAnswers({});
                                                   }},
                                         TGoneCase{"CloseBox", [](TfrmDialogSettings* ADialog) { ADialog->close(); }},
                                         TGoneCase{"ProgramEnds", [](TfrmDialogSettings* ADialog) { delete ADialog; }},
                                         TGoneCase{"Reset", [](TfrmDialogSettings*) { CloseAllDialogs(); }}),
                         [](const testing::TestParamInfo<TGoneCase>& AInfo) { return std::string(AInfo.param.Label); });

// The password used for a test is saved with Done and a request then runs; no log line from the
// test or from the request may contain it.
TEST_F(SettingsDialog, ThePasswordIsNeverLogged)
{
    const QString secret = QStringLiteral("Geheim-4711!");
    QPointer<TfrmDialogSettings> dialog(Open());
    ShowTab(dialog, "tabSettingsInstances");
    TypeInto(Find(dialog, "editPassword"), secret);
    Click(Find<QPushButton>(dialog, "btnTestServerConnection"));
    ASSERT_TRUE(QTest::qWaitFor([] { return !TMessageDialogs::ShownMessages().isEmpty(); }, cDialogWaitMs));
    Click(dialog->ButtonDone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, cDialogWaitMs));
    ASSERT_EQ(FMain.ConnectionSettings().Password, secret);
    // A request through FMain, awaited with WaitForJobs, adds its own log lines.
    FMain.Request(std::make_unique<TFluxAction>(NewGuidString(), cCmdWorkflowInbox, QString()), &FMain, {}, {});
    ASSERT_TRUE(FMain.WaitForJobs(cDialogWaitMs));
    QCoreApplication::processEvents();
    // Makes sure the loop below has lines to check.
    EXPECT_FALSE(LoggedLines().isEmpty());
    for (const QString& line : LoggedLines())
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

// ---------------------------------------------------------------------------------------------------------------
// Log and info

TEST_F(SettingsDialog, TheLogTabShowsWhatThisRunLogged)
{
    // Logged before the dialog exists; the log tab must still show it.
    Log(QStringLiteral("Zeile vor dem Öffnen"));
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsLog");
    auto* log = Find<QListWidget>(dialog, "lvSettingsLog");
    EXPECT_TRUE(LogTexts(log).contains(QStringLiteral("Zeile vor dem Öffnen"))) << Texts(log).join('|').toStdString();
    // join makes sure the line was logged before the wait; the wait allows for the list showing it
    // later.
    std::thread worker([] { Log(QStringLiteral("Zeile aus einem anderen Thread")); });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return LogTexts(log).contains(QStringLiteral("Zeile aus einem anderen Thread")); }, cDialogWaitMs));
    // Every line says when it was logged, those from before the dialog opened and those after.
    EXPECT_EQ(LogTexts(log).size(), Texts(log).size());
    // Every line starts with the time and two spaces followed by a character that is not a space.
    EXPECT_EQ(Texts(log).filter(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  \\S"))).size(), log->count());
}

struct TLogClearCase
{
    const char* Label;
    int Answer;
    bool Cleared;
};

class SettingsDialogLogClear : public SettingsDialog, public testing::WithParamInterface<TLogClearCase>
{
};

// The clear button asks first; Yes empties both the list and the run's logged lines, No keeps
// them, and in both cases new lines still show afterwards.
TEST_P(SettingsDialogLogClear, ClearingAsksFirst)
{
    const TLogClearCase& c = GetParam();
    Log(QStringLiteral("Alte Zeile"));
    // Queued before Open, so the question asked by the clear button finds it.
    TMessageDialogs::SetNextAnswers({c.Answer});
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsLog");
    auto* log = Find<QListWidget>(dialog, "lvSettingsLog");
    Click(Find<QToolButton>(dialog, "btnSettingsLogClear"));
    // Lets the question and the clearing run before the checks.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(TMessageDialogs::ShownMessages(), QStringList{QStringLiteral("Soll das Protokoll geleert werden?")});
    EXPECT_EQ(log->count() == 0, c.Cleared) << Texts(log).join('|').toStdString();
    // LoggedLines is the run's log itself, apart from the list widget.
    EXPECT_EQ(LoggedLines().contains(QStringLiteral("Alte Zeile")), !c.Cleared);
    Log(QStringLiteral("Neue Zeile"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return LogTexts(log).contains(QStringLiteral("Neue Zeile")); }, cDialogWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Answers, SettingsDialogLogClear,
                         testing::Values(TLogClearCase{"Yes", mrYes, true}, TLogClearCase{"No", mrNo, false}),
                         [](const testing::TestParamInfo<TLogClearCase>& AInfo) {
                             return std::string(AInfo.param.Label);
                         });

TEST_F(SettingsDialog, ToTheEndOfTheLogAndOutAsATextFile)
{
    // 200 lines, so the list has something to scroll.
    for (int i = 0; i < 200; ++i)
        Log(QStringLiteral("Protokollzeile %1").arg(i));
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsLog");
    auto* log = Find<QListWidget>(dialog, "lvSettingsLog");
    log->scrollToTop();
    Click(Find<QToolButton>(dialog, "btnSettingsLogToEnd"));
    QCoreApplication::processEvents();
    EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
    // A maximum above 0 shows there was something to scroll.
    EXPECT_GT(log->verticalScrollBar()->maximum(), 0);
    // The last item's rectangle lies in the visible area.
    EXPECT_TRUE(log->viewport()->rect().intersects(log->visualItemRect(log->item(log->count() - 1))));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("protokoll.txt"));
    // The file name choice is replaced by the temporary path, so the save goes there.
    dialog->ShareButton()->SetSaveFileNameProc([&](const QString&, const QString&) { return target; });
    dialog->ShareButton()->actSave()->trigger();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    // The last line, with its newline.
    EXPECT_TRUE(text.contains(QStringLiteral("Protokollzeile 199\n")));
    // The only message is the saved confirmation with the path.
    EXPECT_EQ(TMessageDialogs::ShownMessages(),
              QStringList{QStringLiteral("Die Datei wurde unter %1 gespeichert.").arg(target)});
}

TEST_F(SettingsDialog, TheInfoListNamesDeviceSystemAndVersions)
{
    TfrmDialogSettings* dialog = Open();
    ShowTab(dialog, "tabSettingsInfo");
    const QStringList texts = Texts(Find<QListWidget>(dialog, "lvSettingsInfo"));
    // Fourteen entries in pairs: even indexes are headers, each followed by its value.
    ASSERT_EQ(texts.size(), 14);
    const QStringList headers = {texts[0], texts[2], texts[4], texts[6], texts[8], texts[10], texts[12]};
    EXPECT_EQ(headers,
              (QStringList{QStringLiteral("Geräteinformationen"), QStringLiteral("Betriebssystem"),
                           QStringLiteral("Plattform-Architektur"), QStringLiteral("App-Version"),
                           QStringLiteral("Kompatible Server-Versionen"), QStringLiteral("Verwendetes Bildmaterial"),
                           QStringLiteral("Rechtliche Hinweise")}));
    // Compared with GetProcessorName called here in the test.
    EXPECT_EQ(texts[1], GetProcessorName());
    // The operating system's text is only checked to be non-empty.
    EXPECT_FALSE(texts[3].isEmpty());
    EXPECT_EQ(texts[5], GetPlatformArchitecture());
    // The file version with " (64 Bit)" appended.
    EXPECT_EQ(texts[7], GetFileVersion() + QStringLiteral(" (64 Bit)"));
    EXPECT_EQ(texts[9], QStringLiteral("R44 bis R45"));
}

// Takes a screenshot of each tab at 900 by 600, then checks the layout wide and narrow.
TEST_F(SettingsDialog, EachListIsLaidOutForItsOwnWidth)
{
    TfrmDialogSettings* dialog = Open();
    dialog->resize(900, 600);
    for (const char* tab : {"tabSettingsGeneral", "tabSettingsInstances", "tabSettingsLog", "tabSettingsInfo"}) {
        ShowTab(dialog, tab);
        ShootDialog(Style(), dialog, QStringLiteral("DialogSettings-") + QString::fromLatin1(tab));
    }
    // Wide: the edits start right of the texts. The list was laid out while it was hidden behind another tab.
    auto* address = Find<QLineEdit>(dialog, "editServerURL");
    // Wide means the list is at least 640; then the address edit's left margin is 300.
    ASSERT_GE(Find<QListWidget>(dialog, "lbSettingsServer")->width(), 640);
    EXPECT_EQ(address->contentsMargins().left(), 300);
    auto* style = Find<QCheckBox>(dialog, "SwitchUseStyle");
    // The switch's position relative to the dialog lies in its right half.
    EXPECT_GT(style->mapTo(dialog, QPoint()).x(), dialog->width() / 2) << "switches keep to the right";

    // Narrow: the controls go below the texts, at the left.
    dialog->resize(520, 700);
    ShowTab(dialog, "tabSettingsInstances");
    ASSERT_LT(Find<QListWidget>(dialog, "lbSettingsServer")->width(), 640);
    // Narrow means the list is below 640; the margin falls to 10.
    EXPECT_EQ(address->contentsMargins().left(), 10);
    ShootDialog(Style(), dialog, QStringLiteral("DialogSettings-narrow"));
    ShowTab(dialog, "tabSettingsGeneral");
    // In the narrow layout the switch is in the left half.
    EXPECT_LT(style->mapTo(dialog, QPoint()).x(), dialog->width() / 2);
}
} // namespace
