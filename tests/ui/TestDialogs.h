#pragma once

#include "TestDemoServer.h"
#include "TestListFrames.h"
#include "TestModules.h"

#include "app/dMain.h"
#include "app/uStoreEvents.h"
#include "core/uSupport.h"
#include "net/uTransportService.h"
#include "root/uQuenorModules.h"
#include "ui/dialogs/fDialogBase.h"
#include "widgets/dStyle.h"
#include "widgets/uMessageDialogs.h"
#include "widgets/uScreenshot.h"

#include <QAbstractItemView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

inline constexpr int cDialogWaitMs = 10000;

/// One answer the dispatcher posted: what a window asked the server for.
struct TSeenRequest
{
    int32_t Command;
    QString Expr;
    QString Expr2;
    bool operator==(const TSeenRequest&) const = default;
};

inline void PrintTo(const TSeenRequest& ARequest, std::ostream* AOut)
{
    *AOut << ARequest.Command << "(" << ARequest.Expr.toStdString() << "," << ARequest.Expr2.toStdString() << ")";
}

/// Records every request the dispatcher has answered (its asker has had the answer), and the disconnects
/// announced on the program's bus.
class TStoreListener : public QObject
{
public:
    void OnStoreChange(std::unique_ptr<TStoreChangedEvent> AEvent)
    {
        Seen.append({AEvent->ActionType(), AEvent->Expr(), AEvent->Expr2()});
    }
    void Watch(TdmMain& AMain)
    {
        AMain.FluxSubscribe(this, &TStoreListener::OnStoreChange);
        connect(&AMain, &TdmMain::RequestFinished, this,
                [this](int32_t ACmd, const QString& AExpr, const QString& AExpr2, bool AFailed) {
                    if (!AFailed)
                        Seen.append({ACmd, AExpr, AExpr2});
                });
    }
    [[nodiscard]] bool HasSeen(const TSeenRequest& ARequest) const { return Seen.contains(ARequest); }

    QList<TSeenRequest> Seen;
};

/// The dispatcher against the real demo server, the dialogs installed behind the openers, message boxes
/// answered by the seam and URLs recorded instead of opened.
class DialogTest : public testing::Test
{
protected:
    /// AServerArguments go to the demo server (e.g. --delay for late answers).
    explicit DialogTest(const QStringList& AServerArguments = {})
        : FServer(AServerArguments)
    {}

    /// Waits until no request is under way any more: every answer, late ones too, has been delivered.
    [[nodiscard]] bool WaitUntilAllAnswered()
    {
        const bool done = QTest::qWaitFor([&] { return FMain.RequestsUnderWay() == 0; }, cDialogWaitMs);
        QCoreApplication::processEvents();
        return done;
    }

    void SetUp() override
    {
        ASSERT_TRUE(FServer.Running()) << "demo server did not start";
        FListener.Watch(FMain);
        FMain.SetTransportService(std::make_shared<TTransportService>(FServer.Settings()));
        TMessageDialogs::SetNextAnswers({});
        QObject::connect(&FMain, &TdmMain::ErrorReported, &FListener,
                         [this](const QString& AMessage) { FErrors << AMessage; });
    }

    void TearDown() override
    {
        CloseAllDialogs();
        FMain.WaitForJobs(cDialogWaitMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        FMain.FluxUnSubscribe(&FListener);
        TMessageDialogs::ResetTestSeam();
    }

    /// Waits until the dispatcher has posted the answer to the request.
    [[nodiscard]] bool WaitForAnswer(const TSeenRequest& ARequest)
    {
        return QTest::qWaitFor([&] { return FListener.HasSeen(ARequest); }, cDialogWaitMs);
    }

    /// The one open dialog of the class, waiting for it to appear.
    template <typename TDialog> TDialog* WaitForDialog(int ACount = 1)
    {
        TDialog* found = nullptr;
        const bool appeared = QTest::qWaitFor(
            [&] {
                int count = 0;
                for (TfrmDialogBase* dialog : OpenDialogs())
                    if (auto* typed = qobject_cast<TDialog*>(dialog); typed && typed->isVisible()) {
                        found = typed;
                        ++count;
                    }
                return count >= ACount;
            },
            cDialogWaitMs);
        return appeared ? found : nullptr;
    }

    /// Clicks the row's item as the user does.
    static void ClickRow(QAbstractItemView* AView, int ARow)
    {
        const QModelIndex index = AView->model()->index(ARow, 0);
        AView->scrollTo(index);
        QTest::mouseClick(AView->viewport(), Qt::LeftButton, {}, AView->visualRect(index).center());
    }

    /// Double-clicks the row's item, which opens it: a click, then the second press that the system reports as
    /// a double click (QTest's double click on a widget sends that one alone).
    static void OpenRow(QAbstractItemView* AView, int ARow)
    {
        const QModelIndex index = AView->model()->index(ARow, 0);
        AView->scrollTo(index);
        const QPoint position = AView->visualRect(index).center();
        QTest::mouseClick(AView->viewport(), Qt::LeftButton, {}, position);
        QTest::mouseDClick(AView->viewport(), Qt::LeftButton, {}, position);
    }

    /// The program's services, with URLs recorded instead of opened.
    [[nodiscard]] const TWindowServices& Services() const { return FServices; }
    [[nodiscard]] IUIListener& Openers() const { return FModules->Openers(); }
    [[nodiscard]] TdmStyle& Style() const { return FModules->Style(); }

    TStoreListener FListener;
    TDemoServerProcess FServer;
    QTemporaryDir FFolder;
    // The dialogs need no open database: what they keep of their size is kept while one is open.
    std::unique_ptr<TQuenorModules> FModules = MakeTestModules(FFolder.path() + QLatin1Char('/'), false);
    TdmMain& FMain = FModules->Dispatcher();
    TRecordingDesktop FDesktop;
    TWindowServices FServices{FMain, FModules->Services().UiState, FModules->Style(), FModules->Openers(), FDesktop};
    const QList<QUrl>& FOpenedUrls = FDesktop.Opened;
    QStringList FErrors;
};

/// In screenshot mode writes the window in both styles, then puts the full style back.
inline void ShootDialog(TdmStyle& AStyle, QWidget* AWindow, const QString& AName)
{
    if (ScreenshotDir().isEmpty())
        return;
    for (const bool sterling : {true, false}) {
        AStyle.SetStyle(AWindow, sterling);
        QCoreApplication::processEvents();
        EXPECT_TRUE(SaveScreenshot(AWindow, AName));
    }
    AStyle.SetStyle(AWindow, true);
}

/// The row of the table whose Bold_ID is the value; -1 if there is none.
inline int RowOfBoldId(const TMemTable& ATable, int32_t ABoldId)
{
    const int column = ATable.FindColumn(QStringLiteral("Bold_ID"));
    for (int row = 0; row < ATable.RecordCount(); ++row)
        if (ATable.AsInteger(row, column) == ABoldId)
            return row;
    return -1;
}
