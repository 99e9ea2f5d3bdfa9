// What lists and dialogs show while the server hangs, cannot be reached or has nothing to give.
#include "MainWindowFixture.h"

#include "ui/dialogs/fDialogEditWorkflow.h"
#include "ui/lists/eListContacts.h"
#include "ui/login/uErrorDisplay.h"
#include "ui/navigation/fContextContact.h"
#include "ui/navigation/fContextReference.h"
#include "ui/navigation/fContextWorkflow.h"
#include "widgets/uConnectionNotice.h"
#include "widgets/uStateView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>

namespace {
/// A server that takes every connection and never says a word.
class TSilentServer : public QTcpServer
{
public:
    // Listens on a loopback port the system picks; nothing in this class answers, so a request
    // sent here stays pending until it is cancelled. Callers check isListening because listen can
    // fail.
    TSilentServer() { listen(QHostAddress::LocalHost); }
};

// Starts from the demo settings for the port and replaces only the server address and the SSL
// flag, so every other setting stays as the demo gives it.
TConnectionSettings SettingsOf(const QString& AServer, int APort, bool AUseSSL = false)
{
    TConnectionSettings settings = DemoConnection(APort);
    settings.Server = AServer;
    settings.UseSSL = AUseSSL;
    // These tests are about what the network does; the question before a login in the clear is answered.
    settings.ClearTextAllowed = true;
    return settings;
}

// The probe binds a free loopback port and its destructor closes it on return, so a connection to
// the returned port is refused. EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros
// need a void function; if listen failed, serverPort gives 0.
int ClosedPort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    return probe.serverPort();
}

class States : public MainWindowTest
{
protected:
    void UseServer(const TConnectionSettings& ASettings)
    {
        Dispatcher().SetTransportService(std::make_shared<TTransportService>(ASettings));
    }
    // Waits up to cWaitMs for the dispatcher to count no request under way, then processes pending
    // events once so the widgets' reactions to the last answer are applied before the checks; a
    // timeout returns false, which callers must assert.
    [[nodiscard]] bool WaitUntilAllAnswered()
    {
        const bool done = QTest::qWaitFor([this] { return Dispatcher().RequestsUnderWay() == 0; }, cWaitMs);
        QCoreApplication::processEvents();
        return done;
    }
    // Takes the first list of the workflow context; both the inbox and the work-in-progress
    // headings are checked through this one list.
    TfamListBase* WorkflowList() { return FWindow->ContextWorkflow()->Lists().front(); }
};

// The three ways the hung-server test cancels its pending request; each value is one run of the
// parameterized test.
enum class TCancelWay
{
    StateButton,
    StatusBarButton,
    EscapeKey,
};

class StatesHungServer : public States, public testing::WithParamInterface<TCancelWay>
{
};

TEST_P(StatesHungServer, TheListSaysItLoadsThatTheServerIsSilentAndCancels)
{
    ShowWindow();
    ClickButton(QStringLiteral("btnMainWorkflow"));
    ClickItem(QStringLiteral("tabWorkflow"), QStringLiteral("lbiInbox"));
    TfamListBase* list = WorkflowList();
    // The inbox is loaded from the demo server first so that there are rows which must later
    // disappear; with no rows the checks that they hide would pass on their own.
    ASSERT_TRUE(WaitUntilAllAnswered());
    ASSERT_TRUE(WaitForRows(list));
    auto* rows = Find<QWidget>(QStringLiteral("lvContent"), list);
    EXPECT_TRUE(rows->isVisible());

    TSilentServer silent;
    ASSERT_TRUE(silent.isListening());
    // An http address with SSL off means a plain TCP connection, which the silent server takes and
    // then leaves unanswered.
    UseServer(SettingsOf(QStringLiteral("http://127.0.0.1"), silent.serverPort()));
    TStateView* state = list->StateView();
    // The quarter of a minute of the program, shortened for the test.
    state->SetHungAfterMs(200);
    // Switching heading sends one request that is never answered, so the status bar counts exactly
    // one.
    ClickItem(QStringLiteral("tabWorkflow"), QStringLiteral("lbiWorkInProgress"));

    // The inbox's rows never stand under the new heading.
    EXPECT_FALSE(rows->isVisible());
    EXPECT_TRUE(state->isVisible());
    EXPECT_EQ(state->State(), TViewState::vsLoading);
    EXPECT_EQ(state->Text(), QStringLiteral("Wird geladen…"));
    EXPECT_TRUE(Find<QWidget>(QStringLiteral("spinnerState"), state)->isVisible());
    auto* requests = Find<QLabel>(QStringLiteral("lblRequests"));
    EXPECT_TRUE(requests->isVisible());
    EXPECT_EQ(requests->text(), QStringLiteral("1 Anfrage läuft"));
    auto* cancelAll = Find<QToolButton>(QStringLiteral("btnCancelRequests"));
    EXPECT_TRUE(cancelAll->isVisible());

    // The state passes from loading to hung by itself once the shortened 200 ms are over; qWaitFor
    // keeps the event loop running, so that timer can fire.
    ASSERT_TRUE(QTest::qWaitFor([state] { return state->State() == TViewState::vsHung; }, cWaitMs));
    EXPECT_EQ(state->Text(), QStringLiteral("Der Server antwortet nicht."));
    auto* retry = Find<QPushButton>(QStringLiteral("btnStateRetry"), state);
    auto* cancel = Find<QPushButton>(QStringLiteral("btnStateCancel"), state);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(rows->isVisible());
    // Being hung does not cancel anything: the request is still counted until the user cancels it.
    EXPECT_EQ(Dispatcher().RequestsUnderWay(), 1);

    // Each parameter reaches the cancel through another control; Escape needs the state view
    // focused first so that the key goes to it.
    switch (GetParam()) {
    case TCancelWay::StateButton:
        QTest::mouseClick(cancel, Qt::LeftButton);
        break;
    case TCancelWay::StatusBarButton:
        QTest::mouseClick(cancelAll, Qt::LeftButton);
        break;
    case TCancelWay::EscapeKey:
        state->setFocus();
        QTest::keyClick(state, Qt::Key_Escape);
        break;
    }
    // With the request cancelled the counter falls to zero, so the status bar's label and cancel
    // button hide, and the view shows the cancel as a failure without any message box.
    ASSERT_TRUE(WaitUntilAllAnswered());
    EXPECT_EQ(state->State(), TViewState::vsFailed);
    EXPECT_EQ(state->Text(), QStringLiteral("Das Laden wurde abgebrochen."));
    EXPECT_TRUE(retry->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(requests->isVisible());
    EXPECT_FALSE(cancelAll->isVisible());
    EXPECT_FALSE(rows->isVisible());
    // The streamed text joins any shown messages so a failure names the boxes that appeared.
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty()) << TMessageDialogs::ShownMessages().join('|').toStdString();

    // Once the server answers again, "Erneut versuchen" fetches the list that was asked for.
    UseServer(DemoConnection(FServer.Port()));
    QTest::mouseClick(retry, Qt::LeftButton);
    // Rows first, then all answers, so the state view has had the chance to hide before the last
    // checks.
    ASSERT_TRUE(WaitForRows(list));
    ASSERT_TRUE(WaitUntilAllAnswered());
    EXPECT_TRUE(rows->isVisible());
    EXPECT_FALSE(state->isVisible());
}

// The generator gives each parameter its test-name suffix; the EscapeKey case breaks to the shared
// return so every path returns a string.
INSTANTIATE_TEST_SUITE_P(Ways, StatesHungServer,
                         testing::Values(TCancelWay::StateButton, TCancelWay::StatusBarButton, TCancelWay::EscapeKey),
                         [](const testing::TestParamInfo<TCancelWay>& AInfo) {
                             switch (AInfo.param) {
                             case TCancelWay::StateButton:
                                 return "StateButton";
                             case TCancelWay::StatusBarButton:
                                 return "StatusBarButton";
                             case TCancelWay::EscapeKey:
                                 break;
                             }
                             return "EscapeKey";
                         });

// Three ways a server cannot be reached, each provoked locally: a port nobody listens on, a host
// in the .invalid domain that never resolves, and TLS to a server that only speaks plain HTTP.
enum class TFailure
{
    Refused,
    UnknownHost,
    Tls,
};

struct TUnreachableCase
{
    const char* Name;
    TFailure Failure;
};

class StatesUnreachable : public States, public testing::WithParamInterface<TUnreachableCase>
{
protected:
    /// Points the dispatcher at the failing server and returns the text the user must read.
    QString UseFailingServer(TFailure AFailure)
    {
        // The expected sentence names host and port as the settings give them, so the refused and
        // TLS cases insert the port known only at run time; the empty return after the switch
        // covers only a value outside the enum.
        switch (AFailure) {
        case TFailure::Refused: {
            const int port = ClosedPort();
            UseServer(SettingsOf(QStringLiteral("http://127.0.0.1"), port));
            return QStringLiteral(
                       "Der Server 127.0.0.1:%1 ist nicht erreichbar. Prüfen Sie die Verbindungseinstellungen.")
                .arg(port);
        }
        case TFailure::UnknownHost:
            UseServer(SettingsOf(QStringLiteral("http://quenor-test.invalid"), 8080));
            return QStringLiteral("Der Server quenor-test.invalid:8080 wurde nicht gefunden. Prüfen Sie die "
                                  "Serveradresse in den Verbindungseinstellungen und die Netzwerkverbindung.");
        case TFailure::Tls:
            // https to the demo server, which speaks plain HTTP.
            UseServer(SettingsOf(QStringLiteral("https://127.0.0.1"), FServer.Port(), true));
            return QStringLiteral("Mit dem Server 127.0.0.1:%1 kam keine verschlüsselte Verbindung zustande. Prüfen "
                                  "Sie, ob die Serveradresse mit https:// oder http:// beginnt und ob der Server TLS "
                                  "1.2 oder neuer anbietet.")
                .arg(FServer.Port());
        }
        return {};
    }
};

TEST_P(StatesUnreachable, OneNoticeInGermanNoBoxesAndGoneAfterRecovery)
{
    // With recording openers the settings button only records the window it asks for, which
    // FOpeners is checked against below.
    UseRecordingOpeners();
    TfrmMain& window = ShowWindow();
    auto* notice = Find<TConnectionNotice>(QStringLiteral("frameConnectionNotice"));
    EXPECT_FALSE(notice->isVisible());
    const QString expected = UseFailingServer(GetParam().Failure);

    // Clicking around while the server cannot be reached.
    ClickButton(QStringLiteral("btnMainWorkflow"));
    // Three workflow clicks and one contacts click each fail the same way; waiting after each
    // keeps the requests from overlapping, and the checks after them still expect a single notice
    // and no box.
    for (const char* item : {"lbiInbox", "lbiWorkInProgress", "lbiInbox"}) {
        ClickItem(QStringLiteral("tabWorkflow"), QString::fromLatin1(item));
        ASSERT_TRUE(WaitUntilAllAnswered());
    }
    ClickButton(QStringLiteral("btnMainContacts"));
    ClickItem(QStringLiteral("tabContacts"), QStringLiteral("lbiFavorites"));
    ASSERT_TRUE(WaitUntilAllAnswered());

    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty()) << TMessageDialogs::ShownMessages().join('|').toStdString();
    // findChildren searches the whole window, so a second notice created by a later failure would
    // raise this count.
    EXPECT_EQ(window.findChildren<TConnectionNotice*>().size(), 1);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->Text(), expected);
    // The library's own words are there for whoever asks, not in the sentence.
    EXPECT_FALSE(notice->toolTip().isEmpty());
    EXPECT_NE(notice->toolTip(), expected);
    // The contacts list was clicked last, so its state view must carry the same sentence as the
    // notice.
    TStateView* state = window.ContextContacts()->ListContacts()->StateView();
    EXPECT_EQ(state->State(), TViewState::vsFailed);
    EXPECT_EQ(state->Text(), expected);
    EXPECT_TRUE(Find<QPushButton>(QStringLiteral("btnStateRetry"), state)->isVisible());

    QTest::mouseClick(Find<QPushButton>(QStringLiteral("btnConnectionSettings"), notice), Qt::LeftButton);
    // After all the clicks, the only window asked for is the server settings one, owned by the
    // main window.
    EXPECT_EQ(FOpeners.Windows, QStringList{QStringLiteral("serversettings:frmMain")});

    // Once the demo server is back, one successful load must hide both the notice and the list's
    // state.
    UseServer(DemoConnection(FServer.Port()));
    ClickItem(QStringLiteral("tabContacts"), QStringLiteral("lbiFavorites"));
    ASSERT_TRUE(WaitForRows(window.ContextContacts()->ListContacts()));
    ASSERT_TRUE(WaitUntilAllAnswered());
    EXPECT_FALSE(notice->isVisible());
    EXPECT_FALSE(state->isVisible());
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty());
}

TEST_P(StatesUnreachable, ADialogWhoseRequestFailedSaysSoInside)
{
    TfrmMain& window = ShowWindow();
    const QString expected = UseFailingServer(GetParam().Failure);
    // QPointer turns null if the dialog is deleted, so the later ASSERT_TRUE catches a dialog that
    // closed itself on the failure instead of showing it.
    QPointer<TfrmDialogEditWorkflow> dialog =
        TfrmDialogEditBase::Show<TfrmDialogEditWorkflow>(Services(), &window, 3001, {3001});
    ASSERT_TRUE(WaitUntilAllAnswered());
    ASSERT_TRUE(dialog);
    TStateView* state = dialog->StateView();
    EXPECT_EQ(state->State(), TViewState::vsFailed);
    EXPECT_EQ(state->Text(), expected);
    EXPECT_TRUE(state->isVisible());
    // The tabs stay hidden so the user reads the failure rather than empty fields, as the streamed
    // text says.
    EXPECT_FALSE(dialog->TabControl()->isVisible()) << "empty fields instead of the failure";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Keine Verbindung zum Server"));
    // The dialog carries its own notice, looked up inside it and separate from the main window's.
    auto* notice = Find<TConnectionNotice>(QStringLiteral("frameConnectionNotice"), dialog);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->Text(), expected);
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty()) << TMessageDialogs::ShownMessages().join('|').toStdString();

    UseServer(DemoConnection(FServer.Port()));
    // Retry reloads inside the same dialog; afterwards the state is content, the title is no
    // longer the failure title, and neither the dialog's notice nor the main window's is visible.
    QTest::mouseClick(Find<QPushButton>(QStringLiteral("btnStateRetry"), state), Qt::LeftButton);
    ASSERT_TRUE(WaitUntilAllAnswered());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(state->State(), TViewState::vsContent);
    EXPECT_TRUE(dialog->TabControl()->isVisible());
    EXPECT_FALSE(dialog->windowTitle().isEmpty());
    EXPECT_NE(dialog->windowTitle(), QStringLiteral("Keine Verbindung zum Server"));
    EXPECT_FALSE(notice->isVisible());
    EXPECT_FALSE(Find<TConnectionNotice>(QStringLiteral("frameConnectionNotice"))->isVisible());
    // Closed explicitly so the dialog does not outlive this test.
    dialog->close();
}

// Each case's Name becomes the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Table, StatesUnreachable,
                         testing::Values(TUnreachableCase{"refused", TFailure::Refused},
                                         TUnreachableCase{"unknown_host", TFailure::UnknownHost},
                                         TUnreachableCase{"tls", TFailure::Tls}),
                         [](const testing::TestParamInfo<TUnreachableCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

// Button opens a section, Tab names the tab holding the search edit and picks the context, and
// Text is the sentence the empty list must show.
struct TEmptyCase
{
    const char* Name;
    const char* Button;
    const char* Tab;
    /// Typed into the view's search edit; none: the list as the view opens.
    const char* Search;
    const char* Text;
};

class StatesEmpty : public States, public testing::WithParamInterface<TEmptyCase>
{
};

TEST_P(StatesEmpty, AListWithoutRowsSaysWhy)
{
    const TEmptyCase& c = GetParam();
    TfrmMain& window = ShowWindow();
    ClickButton(QString::fromLatin1(c.Button));
    const QString tab = QString::fromLatin1(c.Tab);
    // Only "tabContacts" picks the contacts context; every other tab falls to the references
    // context, which both reference cases use.
    TfrmContextBase* view = tab == QLatin1String("tabContacts")
                                ? static_cast<TfrmContextBase*>(window.ContextContacts())
                                : window.ContextReferences();
    // Without a search the view is checked as it opens, where no list has been chosen yet.
    if (c.Search) {
        auto* edit = Find<QLineEdit>(QStringLiteral("editSearch"), Tab(tab));
        QTest::keyClicks(edit, QString::fromUtf8(c.Search));
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(WaitUntilAllAnswered());
    }
    // The context holds several lists; the last visible one is checked, and the test stops if none
    // is visible.
    const TfamListBase* list = nullptr;
    for (const TfamListBase* candidate : view->Lists())
        if (candidate->isVisible())
            list = candidate;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->MemTable()->RecordCount(), 0);
    EXPECT_TRUE(list->StateView()->isVisible());
    EXPECT_EQ(list->StateView()->State(), TViewState::vsEmpty);
    EXPECT_EQ(list->StateView()->Text(), QString::fromUtf8(c.Text));
    // The const_cast only lets the list be passed as Find's parent; nothing is changed through it.
    EXPECT_FALSE(Find<QWidget>(QStringLiteral("lvContent"), const_cast<TfamListBase*>(list))->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Table, StatesEmpty,
                         testing::Values(TEmptyCase{"nothing_chosen", "btnMainReferences", "tabReferences", nullptr,
                                                    "Wählen Sie links eine Liste."},
                                         TEmptyCase{"no_document_found", "btnMainReferences", "tabReferences",
                                                    "Zeppelin", "Keine Treffer für „Zeppelin“"},
                                         TEmptyCase{"no_contact_found", "btnMainContacts", "tabContacts", "Zeppelin",
                                                    "Keine Treffer für „Zeppelin“"}),
                         [](const testing::TestParamInfo<TEmptyCase>& AInfo) { return std::string(AInfo.param.Name); });

// Reports the same message three times while the first box is open and checks that no more than
// one box is ever visible.
TEST_F(States, TheSameErrorNeverStacksItsBoxes)
{
    // The real boxes, each in its own event loop, as the user meets them.
    TMessageDialogs::ResetTestSeam();
    TErrorDisplay& display = FModules->ErrorDisplay();
    const QString message = QStringLiteral("Das Dokument enthält keine Datei.");
    bool reportedAgain = false;
    int mostBoxes = 0;
    // Collects every visible top-level message box.
    const auto openBoxes = [] {
        QList<QMessageBox*> boxes;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                boxes << box;
        return boxes;
    };
    // With interval 0 the watcher runs on every turn of any event loop, the modal one inside
    // Report included; it keeps the highest box count and clicks Ok on the last box once the
    // repeats have run or a second box shows, so the outer Report returns.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const QList<QMessageBox*> boxes = openBoxes();
        mostBoxes = std::max(mostBoxes, static_cast<int>(boxes.size()));
        // A second box is the fault itself; it is closed so that the test ends either way.
        if (!boxes.isEmpty() && (reportedAgain || boxes.size() > 1))
            boxes.last()->button(QMessageBox::Ok)->click();
    });
    watcher.start(0);
    // This single shot first runs inside the first box's event loop, so both repeats come while
    // that box is still open; a box opened by them would block in its own loop until the watcher
    // closes it.
    QTimer::singleShot(0, [&] {
        // Two more clicks that fail the same way while the first box is open.
        display.Report(message);
        display.Report(message);
        reportedAgain = true;
    });
    // Blocks in the box's event loop until the watcher clicks Ok; without the watcher the test
    // would not end.
    display.Report(message);
    watcher.stop();
    EXPECT_TRUE(reportedAgain);
    // The watcher leaves a single box open until reportedAgain is set, so a count of 1 means the
    // repeats ran during the first box and opened nothing of their own.
    EXPECT_EQ(mostBoxes, 1);
    // Every box is closed at the end, so none is left over for the next test.
    EXPECT_TRUE(openBoxes().isEmpty());
}
} // namespace
