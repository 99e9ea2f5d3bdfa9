/*
 * Tests how TRequestTracker routes answers from one shared TdmMain back to the window that asked,
 * against a demo server that delays its inbox answer. Each TAsker stands for a window: its tracker
 * asks by named slot, and a newer request in the same slot supersedes the older one. Answers are
 * recorded as "command:expr:guid". Failures go to the asker's own handler if one was given,
 * otherwise to TdmMain's ErrorReported signal, which the fixture collects. Tests wait until no
 * request is under way and then process events before checking.
 */
#include "app/dMain.h"
#include "app/uRequestTracker.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uSupport.h"
#include "net/uTransportService.h"

#include "TestDemoServer.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr int cWaitMs = 10000;
/// Long enough that the answer to a second request comes first, however loaded the machine.
constexpr int cSlowInboxMs = 1500;

/// A window as far as its requests go: its tracker, and what reached it.
class TAsker : public QObject
{
public:
    // The tracker is built with the main and with this asker, which lets the gone-window test
    // destroy it with requests still open.
    explicit TAsker(TdmMain& AMain)
        : Requests(AMain, this)
    {}

    // With AOwnErrors false, an empty error handler is passed, so failures go to the program's
    // error report instead.
    void Ask(const QString& ASlot, int32_t ACmd, const QString& AExpr, bool AOwnErrors = true)
    {
        Requests.Ask(
            ASlot, ACmd, AExpr,
            [this](const TStoreChangedEvent& AAnswer) {
                // The guid distinguishes two requests whose command and expression are the same.
                Answers << QStringLiteral("%1:%2:%3").arg(AAnswer.ActionType()).arg(AAnswer.Expr(), AAnswer.Guid());
                AnswerData << AAnswer.Data();
            },
            AOwnErrors ? TRequestErrorProc([this](const TStoreErrorEvent& AError) { Errors << AError.Data(); })
                       : TRequestErrorProc());
    }

    TRequestTracker Requests;
    QStringList Answers;
    QList<QByteArray> AnswerData;
    QStringList Errors;
};

class RequestRouting : public testing::Test
{
protected:
    // Every message of ErrorReported is collected so tests can count how often the program
    // reported a failure.
    void SetUp() override
    {
        ASSERT_TRUE(FServer.Running());
        FMain.SetTransportService(std::make_shared<TTransportService>(FServer.Settings()));
        QObject::connect(&FMain, &TdmMain::ErrorReported, [this](const QString& AMessage) { FReported << AMessage; });
    }
    // Waits for outstanding jobs before the main and the server are torn down.
    void TearDown() override { FMain.WaitForJobs(cWaitMs); }

    bool WaitUntilNothingUnderWay()
    {
        return QTest::qWaitFor([this] { return FMain.RequestsUnderWay() == 0; }, cWaitMs);
    }

    QByteArray Direct(int32_t ACmd, const QString& AExpr) const
    {
        QByteArray answer;
        TTransportService(FServer.Settings()).RequestBlob(ACmd, AExpr, answer);
        return answer;
    }

    // The inbox answers late; everything else at once.
    TDemoServerProcess FServer{
        {QStringLiteral("--delay"), QStringLiteral("%1:%2").arg(cCmdWorkflowInbox).arg(cSlowInboxMs)}};
    TdmMain FMain;
    QStringList FReported;
};

// Both windows use the slot name "list", but each has its own tracker, so neither request
// supersedes the other.
TEST_F(RequestRouting, TwoWindowsAskingTheSameEachGetOnlyTheirOwn)
{
    TAsker first(FMain);
    TAsker second(FMain);
    first.Ask(QStringLiteral("list"), cCmdPersonEMail, QStringLiteral("1001"));
    second.Ask(QStringLiteral("list"), cCmdPersonEMail, QStringLiteral("1001"));
    ASSERT_TRUE(WaitUntilNothingUnderWay());
    // Answers may still be queued after the count reaches zero; processing events delivers them
    // before the checks.
    QCoreApplication::processEvents();
    ASSERT_EQ(first.Answers.size(), 1);
    ASSERT_EQ(second.Answers.size(), 1);
    // Same command and expression, but each window its own request.
    EXPECT_NE(first.Answers[0], second.Answers[0]);
    EXPECT_TRUE(FReported.isEmpty());
}

TEST_F(RequestRouting, AnotherPersonsOrKindsAnswerNeverReachesAWindow)
{
    TAsker mails(FMain);
    TAsker phones(FMain);
    mails.Ask(QStringLiteral("list"), cCmdPersonEMail, QStringLiteral("1001"));
    phones.Ask(QStringLiteral("list"), cCmdPersonTelephone, QStringLiteral("1002"));
    ASSERT_TRUE(WaitUntilNothingUnderWay());
    QCoreApplication::processEvents();
    ASSERT_EQ(mails.AnswerData.size(), 1);
    ASSERT_EQ(phones.AnswerData.size(), 1);
    EXPECT_EQ(mails.AnswerData[0], Direct(cCmdPersonEMail, QStringLiteral("1001")));
    EXPECT_EQ(phones.AnswerData[0], Direct(cCmdPersonTelephone, QStringLiteral("1002")));
}

// The inbox answer is delayed by 1500 ms, so the newer in-progress answer arrives first. The inbox
// answer, arriving later, is dropped, and afterwards the slot awaits nothing.
TEST_F(RequestRouting, ALateAnswerToAnOlderRequestOfTheSameSlotIsDropped)
{
    TAsker window(FMain);
    window.Ask(QStringLiteral("list"), cCmdWorkflowInbox, QString());
    window.Ask(QStringLiteral("list"), cCmdWorkflowInProgress, QString());
    // The newer request's answer comes first; the inbox's comes later and must not replace it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Answers.size() == 1; }, cWaitMs));
    ASSERT_TRUE(WaitUntilNothingUnderWay());
    QCoreApplication::processEvents();
    ASSERT_EQ(window.Answers.size(), 1);
    EXPECT_TRUE(window.Answers[0].startsWith(QString::number(cCmdWorkflowInProgress) + QLatin1Char(':')));
    EXPECT_FALSE(window.Requests.Awaits(QStringLiteral("list")));
}

TEST_F(RequestRouting, OtherSlotsOfTheSameWindowDoNotSupersedeEachOther)
{
    TAsker window(FMain);
    // Different slot names, so both answers arrive even though the second request comes later.
    window.Ask(QStringLiteral("meta"), cCmdWorkflowInbox, QString());
    window.Ask(QStringLiteral("preview"), cCmdWorkflowInProgress, QString());
    ASSERT_TRUE(WaitUntilNothingUnderWay());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Answers.size(), 2);
}

// Both requests are still under way when the window is destroyed. Neither the answer nor the
// failure of command 99 may reach the error report.
TEST_F(RequestRouting, AWindowGoneBeforeItsAnswerGetsNothing)
{
    auto window = std::make_unique<TAsker>(FMain);
    window->Ask(QStringLiteral("list"), cCmdWorkflowInbox, QString());
    window->Ask(QStringLiteral("other"), 99, QString());
    EXPECT_EQ(FMain.RequestsUnderWay(), 2);
    window.reset();
    ASSERT_TRUE(WaitUntilNothingUnderWay());
    QCoreApplication::processEvents();
    EXPECT_TRUE(FReported.isEmpty());
}

/// Who hears of a failed request: the window that asked, once; or, without its own handler, the program's
/// error report, once.
struct TErrorCase
{
    const char* Name;
    bool OwnErrors;
    int OwnExpected;
    int ReportedExpected;
};

class RequestErrors : public RequestRouting, public testing::WithParamInterface<TErrorCase>
{
};

// The bystander uses the same slot name in another window and must be unaffected. Exactly one
// party hears of the failure, either the asker's own handler or the report.
TEST_P(RequestErrors, AFailureReachesTheAskerOnlyAndOnce)
{
    const TErrorCase& c = GetParam();
    TAsker failing(FMain);
    TAsker bystander(FMain);
    bystander.Ask(QStringLiteral("list"), cCmdWorkflowInProgress, QString());
    // 99 is no command of the server: it answers with an error.
    failing.Ask(QStringLiteral("list"), 99, QString(), c.OwnErrors);
    ASSERT_TRUE(WaitUntilNothingUnderWay());
    QCoreApplication::processEvents();
    EXPECT_EQ(failing.Errors.size(), c.OwnExpected);
    EXPECT_EQ(FReported.size(), c.ReportedExpected);
    EXPECT_TRUE(failing.Answers.isEmpty());
    EXPECT_TRUE(bystander.Errors.isEmpty());
    EXPECT_EQ(bystander.Answers.size(), 1);
    const QStringList all = failing.Errors + FReported;
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all[0].startsWith(QStringLiteral("Fehler: "))) << all[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Routing, RequestErrors,
                         testing::Values(TErrorCase{"ToItsOwnHandler", true, 1, 0},
                                         TErrorCase{"ReportedWithoutAHandler", false, 0, 1}),
                         [](const testing::TestParamInfo<TErrorCase>& AInfo) { return std::string(AInfo.param.Name); });

// The failing request is superseded by a newer one in the same slot, so its failure is not
// reported, even without an error handler of its own.
TEST_F(RequestRouting, ASupersededRequestsFailureIsNotShown)
{
    TAsker window(FMain);
    window.Ask(QStringLiteral("list"), 99, QString(), false);
    window.Ask(QStringLiteral("list"), cCmdWorkflowInProgress, QString(), false);
    ASSERT_TRUE(WaitUntilNothingUnderWay());
    QCoreApplication::processEvents();
    EXPECT_TRUE(FReported.isEmpty());
    EXPECT_EQ(window.Answers.size(), 1);
}

TEST_F(RequestRouting, AFileAnswerWithoutAFileEndsAsAnError)
{
    TAsker button(FMain);
    // The demo server knows no document 999999: its answer holds no file row.
    button.Ask(QStringLiteral("file"), cCmdDocumentFileOpen, QStringLiteral("999999"));
    ASSERT_TRUE(WaitUntilNothingUnderWay());
    QCoreApplication::processEvents();
    EXPECT_TRUE(button.Answers.isEmpty());
    EXPECT_EQ(button.Errors, QStringList{QStringLiteral("Das Dokument enthält keine Datei.")});
}

// A local action is not under way once Ask returns and has not answered yet. Its answer arrives
// only later, through the event loop.
TEST(LocalRequests, ALocalActionAnswersTheAskerAfterRequestHasReturned)
{
    TdmMain main;
    TAsker asker(main);
    asker.Requests.Ask(QStringLiteral("style"), cActionStyleChanged, QString(),
                       [&asker](const TStoreChangedEvent& AAnswer) { asker.Answers << AAnswer.Guid(); });
    EXPECT_TRUE(asker.Answers.isEmpty());
    EXPECT_EQ(main.RequestsUnderWay(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asker.Answers.size() == 1; }, cWaitMs));
}
} // namespace
