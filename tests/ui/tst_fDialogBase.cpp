// The dialog framework: closing with results and callbacks, errors shown by the active window only,
// closing every dialog at once, the message boxes' test seam, and the real boxes with their default answers.
#include "TestDialogs.h"
#include "TestMessageBox.h"

#include "ui/dialogs/fDialogEditWorkflow.h"
#include "ui/dialogs/fDialogSelectFolders.h"
#include "widgets/uStateView.h"

#include <QPointer>
#include <QToolButton>

namespace {
// Adds nothing to DialogTest, so the plain TEST_F cases below share its setup (Services(), FMain,
// FServer, FErrors) under their own suite name.
class DialogBase : public DialogTest
{
};

// One way of ending a dialog: Close acts on the shown dialog, and Callbacks is the exact list of
// results the callback must have received afterwards, empty when it must not be called at all.
struct TCloseCase
{
    const char* Label;
    std::function<void(TfrmDialogBase*)> Close;
    QList<int> Callbacks;
};

// Parameterised over TCloseCase; each instance opens a fresh TfrmDialogBase and ends it in one way
// only.
class DialogBaseClosing : public DialogTest, public testing::WithParamInterface<TCloseCase>
{
};

// First checks what a shown dialog starts with (visible, modal, title, German captions of both
// buttons), then ends it through the case's Close and requires that the widget is deleted and that
// the callback got exactly c.Callbacks, in order.
TEST_P(DialogBaseClosing, EndsAndReportsItsResult)
{
    const TCloseCase& c = GetParam();
    QList<int> results;
    // The callback appends every result it receives, so a second call would show up as an extra
    // entry in the final comparison.
    auto* dialog =
        TfrmDialogBase::Show(Services(), nullptr, QStringLiteral("Titel"), [&](int AResult) { results << AResult; });
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Titel"));
    EXPECT_EQ(dialog->findChild<QToolButton*>(QStringLiteral("btnDone"))->text(), QStringLiteral("Fertig"));
    EXPECT_EQ(dialog->findChild<QToolButton*>(QStringLiteral("btnCancel"))->text(), QStringLiteral("Abbrechen"));
    // The QPointer turns null once the dialog is deleted, which lets the test see the
    // self-deletion without touching a dangling pointer.
    QPointer<TfrmDialogBase> guard(dialog);
    c.Close(dialog);
    // qWaitFor keeps processing events while it polls, for up to cDialogWaitMs, so a deletion
    // queued to the event loop gets the chance to happen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, cDialogWaitMs)) << "the dialog frees itself";
    EXPECT_EQ(results, c.Callbacks);
}

// Each instance is named by its Label, e.g. Ways/DialogBaseClosing.EndsAndReportsItsResult/Escape.
// Done and Enter report mrOk, Cancel and Escape report mrCancel, while CloseBox expects an empty
// list: closing the window still frees the dialog but reports no result at all.
INSTANTIATE_TEST_SUITE_P(
    Ways, DialogBaseClosing,
    testing::Values(
        TCloseCase{"Done",
                   [](TfrmDialogBase* ADialog) {
                       QTest::mouseClick(ADialog->findChild<QToolButton*>(QStringLiteral("btnDone")), Qt::LeftButton);
                   },
                   {mrOk}},
        TCloseCase{"Enter", [](TfrmDialogBase* ADialog) { QTest::keyClick(ADialog, Qt::Key_Return); }, {mrOk}},
        TCloseCase{"Cancel",
                   [](TfrmDialogBase* ADialog) {
                       QTest::mouseClick(ADialog->findChild<QToolButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
                   },
                   {mrCancel}},
        TCloseCase{"Escape", [](TfrmDialogBase* ADialog) { QTest::keyClick(ADialog, Qt::Key_Escape); }, {mrCancel}},
        TCloseCase{"CloseBox", [](TfrmDialogBase* ADialog) { ADialog->close(); }, {}}),
    [](const testing::TestParamInfo<TCloseCase>& AInfo) { return std::string(AInfo.param.Label); });

// The transport is replaced by one with a wrong password on the test server's own port, so the
// workflow dialog's request fails; with a plain widget active instead of the dialog, the failure
// must still land in the dialog's state view and nowhere else.
TEST_F(DialogBase, AFailedRequestIsReportedOnceByTheDialogThatAsked)
{
    TConnectionSettings wrong;
    wrong.Server = QStringLiteral("http://127.0.0.1");
    wrong.Port = FServer.Port();
    wrong.Username = QStringLiteral("demo");
    wrong.Password = QStringLiteral("falsch");
    // Swapping the transport before Show means the dialog's very first request already goes out
    // with the wrong credentials.
    FMain.SetTransportService(std::make_shared<TTransportService>(wrong));
    // Held in a QPointer so the later ASSERT_TRUE(dialog) can tell whether the dialog deleted
    // itself on the failure.
    QPointer<TfrmDialogEditWorkflow> dialog =
        TfrmDialogEditBase::Show<TfrmDialogEditWorkflow>(Services(), nullptr, 3001, {3001});
    // Another window is where the user works; the failure is still the dialog's and shown once, inside it.
    QWidget other;
    other.show();
    other.activateWindow();
    // The checks below need the failing answer to have come back; the ASSERT stops the test when
    // the wait reports false.
    ASSERT_TRUE(WaitUntilAllAnswered());
    // Any entry in FErrors would be a report besides the one in the dialog; the failure message
    // lists them joined by '|'.
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(dialog);
    // vsFailed together with a text starting with "Fehler" is how the dialog itself shows the
    // failure.
    EXPECT_EQ(dialog->StateView()->State(), TViewState::vsFailed);
    EXPECT_TRUE(dialog->StateView()->Text().startsWith(QStringLiteral("Fehler")))
        << dialog->StateView()->Text().toStdString();
}

// Opens two edit dialogs and one select dialog, two of them with callbacks; closing them all at
// once must call none of those callbacks, unlike closing by Done or Cancel.
TEST_F(DialogBase, CloseAllDialogsClosesEveryDialogWithoutCallbacks)
{
    QList<int> results;
    TfrmDialogEditBase::Show<TfrmDialogEditWorkflow>(Services(), nullptr, 3001, {3001},
                                                     [&](int AResult) { results << AResult; });
    TfrmDialogEditBase::Show<TfrmDialogEditWorkflow>(Services(), nullptr, 3002, {3002});
    TfrmDialogSelectBase::Show<TfrmDialogSelectFolders>(Services(), nullptr, QStringLiteral("Aktenzeichen auswählen"),
                                                        [&](int AResult, const TBoldObject&) { results << AResult; });
    // Asserted so the emptiness check after closing means something: all three must be listed as
    // open first.
    ASSERT_EQ(OpenDialogs().size(), 3);
    CloseAllDialogs();
    EXPECT_TRUE(OpenDialogs().isEmpty());
    EXPECT_TRUE(results.isEmpty());
}

// Answers are queued for the message seam, Ask makes one call through TMessageDialogs that records
// the procedure it ran into the list it is given, and Ran is the list expected from that.
struct TMessageCase
{
    const char* Label;
    QList<int> Answers;
    std::function<void(QStringList&)> Ask;
    QStringList Ran;
};

// TearDown resets the seam so queued answers and recorded texts do not reach the next test.
class MessageDialogSeam : public testing::Test, public testing::WithParamInterface<TMessageCase>
{
protected:
    void TearDown() override { TMessageDialogs::ResetTestSeam(); }
};

// The seam answers the box in place of a user; the test checks which procedure the answer chose
// and that the question was recorded as shown.
TEST_P(MessageDialogSeam, AnswersRunTheRightProcedureAndRecordTheText)
{
    const TMessageCase& c = GetParam();
    TMessageDialogs::SetNextAnswers(c.Answers);
    QStringList ran;
    c.Ask(ran);
    EXPECT_EQ(ran, c.Ran);
    // Every case asks "Frage?", the Error case included, so the recorded texts are that one entry
    // each time.
    EXPECT_EQ(TMessageDialogs::ShownMessages(), QStringList{QStringLiteral("Frage?")});
}

// Closing a Yes/No box (mrCancel) runs the No procedure; mrNo with an empty No procedure runs
// nothing; Custom hands the raw result to its callback, so the expected entry is the queued mrNo
// written as a number; Error queues no answer and runs nothing, yet its text is recorded.
INSTANTIATE_TEST_SUITE_P(
    Answers, MessageDialogSeam,
    testing::Values(
        TMessageCase{"YesNoYes",
                     {mrYes},
                     [](QStringList& ARan) {
                         TMessageDialogs::ConfirmYesNo(
                             QStringLiteral("Frage?"), TMsgDlgType::mtConfirmation,
                             [&] { ARan << QStringLiteral("ja"); }, [&] { ARan << QStringLiteral("nein"); });
                     },
                     {QStringLiteral("ja")}},
        TMessageCase{"YesNoNo",
                     {mrNo},
                     [](QStringList& ARan) {
                         TMessageDialogs::ConfirmYesNo(
                             QStringLiteral("Frage?"), TMsgDlgType::mtConfirmation,
                             [&] { ARan << QStringLiteral("ja"); }, [&] { ARan << QStringLiteral("nein"); });
                     },
                     {QStringLiteral("nein")}},
        TMessageCase{"YesNoClosed",
                     {mrCancel},
                     [](QStringList& ARan) {
                         TMessageDialogs::ConfirmYesNo(
                             QStringLiteral("Frage?"), TMsgDlgType::mtConfirmation,
                             [&] { ARan << QStringLiteral("ja"); }, [&] { ARan << QStringLiteral("nein"); });
                     },
                     {QStringLiteral("nein")}},
        TMessageCase{"YesNoWithoutNoProcedure",
                     {mrNo},
                     [](QStringList& ARan) {
                         // The No procedure is an empty std::function, and the mrNo answer must
                         // then run nothing.
                         TMessageDialogs::ConfirmYesNo(QStringLiteral("Frage?"), TMsgDlgType::mtWarning,
                                                       [&] { ARan << QStringLiteral("ja"); }, {});
                     },
                     {}},
        TMessageCase{"OkCancelOk",
                     {mrOk},
                     [](QStringList& ARan) {
                         TMessageDialogs::ConfirmOkCancel(
                             QStringLiteral("Frage?"), TMsgDlgType::mtConfirmation,
                             [&] { ARan << QStringLiteral("ok"); }, [&] { ARan << QStringLiteral("abbrechen"); });
                     },
                     {QStringLiteral("ok")}},
        TMessageCase{"OkCancelCancel",
                     {mrCancel},
                     [](QStringList& ARan) {
                         TMessageDialogs::ConfirmOkCancel(
                             QStringLiteral("Frage?"), TMsgDlgType::mtConfirmation,
                             [&] { ARan << QStringLiteral("ok"); }, [&] { ARan << QStringLiteral("abbrechen"); });
                     },
                     {QStringLiteral("abbrechen")}},
        TMessageCase{"CustomYesNo",
                     {mrNo},
                     [](QStringList& ARan) {
                         TMessageDialogs::Custom(QStringLiteral("Frage?"), TMsgDlgType::mtCustom,
                                                 TDialogButtons::dbYesNo,
                                                 [&](int AResult) { ARan << QString::number(AResult); });
                     },
                     {QStringLiteral("7")}},
        TMessageCase{
            "ErrorIsRecorded", {}, [](QStringList&) { TMessageDialogs::Error(QStringLiteral("Frage?")); }, {}}),
    [](const testing::TestParamInfo<TMessageCase>& AInfo) { return std::string(AInfo.param.Label); });

// A real message box, answered by TRealBoxAnswerer in the way given by Answer, under the chosen
// buttons and default.
struct TRealBoxCase
{
    const char* Label;
    TDialogButtons Buttons;
    TDefaultAnswer Default;
    TBoxAnswer Answer;
    /// The procedure that ran, and the caption of the default button, which must have the focus too.
    QString Ran;
    QString DefaultButton;
};

// SetUp resets the seam as well, so a seam left set by an earlier test cannot take the place of
// the real box; TearDown resets it again afterwards.
class MessageDialogRealBox : public testing::TestWithParam<TRealBoxCase>
{
protected:
    void SetUp() override { TMessageDialogs::ResetTestSeam(); }
    void TearDown() override { TMessageDialogs::ResetTestSeam(); }
};

TEST_P(MessageDialogRealBox, TheKeysAndTheCloseBoxGiveTheExpectedAnswer)
{
    const TRealBoxCase& c = GetParam();
    // Answered() is checked right after the call with no wait, so the answer has to happen while
    // the call runs; that is why the answerer exists before it.
    TRealBoxAnswerer answerer(c.Answer);
    QStringList ran;
    // run(name) returns a procedure that appends name to ran; the inner lambda copies the name but
    // refers to ran, which outlives both calls.
    const auto run = [&](const QString& AName) { return [&ran, AName] { ran << AName; }; };
    if (c.Buttons == TDialogButtons::dbYesNo)
        TMessageDialogs::ConfirmYesNo(QStringLiteral("Frage?"), TMsgDlgType::mtConfirmation, run(QStringLiteral("Ja")),
                                      run(QStringLiteral("Nein")), c.Default);
    else
        TMessageDialogs::ConfirmOkCancel(QStringLiteral("Frage?"), TMsgDlgType::mtConfirmation,
                                         run(QStringLiteral("OK")), run(QStringLiteral("Abbrechen")), c.Default);

    ASSERT_TRUE(answerer.Answered());
    EXPECT_EQ(answerer.Text(), QStringLiteral("Frage?"));
    EXPECT_EQ(answerer.DefaultButton(), c.DefaultButton);
    EXPECT_EQ(answerer.FocusButton(), c.DefaultButton);
    // QStringList{c.Ran} is a one-entry list, so exactly one procedure may have run.
    EXPECT_EQ(ran, QStringList{c.Ran});
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty()) << "the real box, not the seam";
}

// With daConfirm the confirming button is default, so Enter runs it while Escape still runs the
// negative one ("YesNoEscape": default "Ja", ran "Nein"); with daSafe the negative button is
// default and focused, so Enter, Escape and the close box all run the negative procedure.
INSTANTIATE_TEST_SUITE_P(
    Answers, MessageDialogRealBox,
    testing::Values(TRealBoxCase{"YesNoEnter", TDialogButtons::dbYesNo, TDefaultAnswer::daConfirm, TBoxAnswer::baEnter,
                                 QStringLiteral("Ja"), QStringLiteral("Ja")},
                    TRealBoxCase{"YesNoEscape", TDialogButtons::dbYesNo, TDefaultAnswer::daConfirm,
                                 TBoxAnswer::baEscape, QStringLiteral("Nein"), QStringLiteral("Ja")},
                    TRealBoxCase{"SafeYesNoEnter", TDialogButtons::dbYesNo, TDefaultAnswer::daSafe, TBoxAnswer::baEnter,
                                 QStringLiteral("Nein"), QStringLiteral("Nein")},
                    TRealBoxCase{"SafeYesNoEscape", TDialogButtons::dbYesNo, TDefaultAnswer::daSafe,
                                 TBoxAnswer::baEscape, QStringLiteral("Nein"), QStringLiteral("Nein")},
                    TRealBoxCase{"SafeYesNoCloseBox", TDialogButtons::dbYesNo, TDefaultAnswer::daSafe,
                                 TBoxAnswer::baCloseBox, QStringLiteral("Nein"), QStringLiteral("Nein")},
                    TRealBoxCase{"OkCancelEnter", TDialogButtons::dbOkCancel, TDefaultAnswer::daConfirm,
                                 TBoxAnswer::baEnter, QStringLiteral("OK"), QStringLiteral("OK")},
                    TRealBoxCase{"SafeOkCancelEnter", TDialogButtons::dbOkCancel, TDefaultAnswer::daSafe,
                                 TBoxAnswer::baEnter, QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen")},
                    TRealBoxCase{"SafeOkCancelEscape", TDialogButtons::dbOkCancel, TDefaultAnswer::daSafe,
                                 TBoxAnswer::baEscape, QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen")},
                    TRealBoxCase{"SafeOkCancelCloseBox", TDialogButtons::dbOkCancel, TDefaultAnswer::daSafe,
                                 TBoxAnswer::baCloseBox, QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen")}),
    [](const testing::TestParamInfo<TRealBoxCase>& AInfo) { return std::string(AInfo.param.Label); });

// The answer and the input text are queued before InputBox runs; result starts at 0 so any
// delivered result ends the wait, which also covers a callback that comes later from the event
// loop.
TEST(MessageDialogInput, TheSeamAnswersTheInputBox)
{
    TMessageDialogs::SetNextAnswers({mrOk});
    TMessageDialogs::SetNextInput(QStringLiteral("Eingabe"));
    int result = 0;
    QString value;
    TMessageDialogs::InputBox(QStringLiteral("Titel"), QStringLiteral("Wert"), QStringLiteral("vorher"),
                              [&](int AResult, const QString& AValue) {
                                  result = AResult;
                                  value = AValue;
                              });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result != 0; }, cDialogWaitMs));
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(value, QStringLiteral("Eingabe"));
    // Reset here because this plain TEST has no fixture with a TearDown.
    TMessageDialogs::ResetTestSeam();
}
} // namespace
