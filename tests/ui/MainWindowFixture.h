#pragma once

#include "TestDatabases.h"
#include "TestDemoServer.h"
#include "TestSupport.h"

#include "app/dMain.h"
#include "app/uUiStateStore.h"
#include "core/uSupport.h"
#include "net/uMemTable.h"
#include "net/uTransportService.h"
#include "secure/dDatabase.h"
#include "widgets/uMessageDialogs.h"
#include "widgets/dStyle.h"
#include "ui/lists/eListBase.h"
#include "ui/navigation/fContextBase.h"
#include "ui/navigation/fMain.h"

#include <QListWidget>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

inline constexpr int cWaitMs = 15000;

inline TConnectionSettings DemoConnection(int APort)
{
    TConnectionSettings settings;
    settings.Server = QStringLiteral("http://127.0.0.1");
    settings.Port = APort;
    settings.Username = QStringLiteral("demo");
    settings.Password = QStringLiteral("demo");
    return settings;
}

/// The main window over real local databases in a folder of the test's own and the real demo server.
class MainWindowTest : public testing::Test
{
protected:
    explicit MainWindowTest(const QStringList& AServerArguments = {})
        : FServer(AServerArguments)
    {}

    void SetUp() override
    {
        ASSERT_TRUE(FServer.Running());
        ASSERT_TRUE(FFolder.isValid());
        // The encrypted data database is copied from one made once per test program, not made anew per case.
        FDatabase = OpenTestDatabases(FFolder.path() + QLatin1Char('/'));
        FUiState = std::make_unique<TDbUiStateStore>(FDatabase.get());
        FMain = std::make_unique<TdmMain>(FDatabase.get());
        dmMain = FMain.get();
        FMain->SetTransportService(std::make_shared<TTransportService>(DemoConnection(FServer.Port())));
        TMessageDialogs::SetNextAnswers({});
        // As the program does: a failure a window does not show itself is shown as a message.
        SetErrorReporter([](const QString& AMessage) { TMessageDialogs::Error(AMessage); });
    }

    void TearDown() override
    {
        FWindow.reset();
        if (FMain)
            FMain->WaitForJobs(5000);
        dmMain = nullptr;
        FMain.reset();
        FDatabase.reset();
        SetErrorReporter({});
        TMessageDialogs::ResetTestSeam();
    }

    TMetaDB& Meta() { return FDatabase->MetaDB(); }
    TDataDB& Data() { return FDatabase->DataDB(); }

    /// A new main window of the size, shown.
    TfrmMain& ShowWindow(int AWidth = 1024, int AHeight = 768)
    {
        FWindow.reset();
        FWindow = std::make_unique<TfrmMain>(*FUiState);
        FWindow->resize(AWidth, AHeight);
        FWindow->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
        return *FWindow;
    }

    template <typename TWidget = QWidget> TWidget* Find(const QString& AName, QWidget* ARoot = nullptr) const
    {
        QWidget* root = ARoot ? ARoot : FWindow.get();
        auto* widget = root->findChild<TWidget*>(AName);
        EXPECT_NE(widget, nullptr) << AName.toStdString();
        return widget;
    }

    QStackedWidget* Tabs() const { return Find<QStackedWidget>(QStringLiteral("tabControlMain")); }
    QString CurrentTab() const { return Tabs()->currentWidget()->objectName(); }
    QWidget* Tab(const QString& AName) const { return Find(AName); }
    QListWidget* Menu(const QString& ATab) const { return Find<QListWidget>(QStringLiteral("lbMenu"), Tab(ATab)); }

    void ClickButton(const QString& AName) const
    {
        QToolButton* button = Find<QToolButton>(AName);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static QListWidgetItem* MenuItem(QListWidget* AMenu, const QString& AName)
    {
        for (int i = 0; i < AMenu->count(); ++i)
            if (AMenu->item(i)->data(cNavigationNameRole).toString() == AName)
                return AMenu->item(i);
        return nullptr;
    }

    /// Clicks the item of the navigation list box, as the user does.
    static void ClickItem(QListWidget* AMenu, QListWidgetItem* AItem)
    {
        ASSERT_NE(AItem, nullptr);
        AMenu->scrollToItem(AItem);
        const QRect rect = AMenu->visualItemRect(AItem);
        ASSERT_TRUE(rect.isValid());
        // The left part of the item: its text and icon, not the controls inside it.
        QTest::mouseClick(AMenu->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 30, rect.center().y()));
    }

    void ClickItem(const QString& ATab, const QString& AName) const
    {
        QListWidget* menu = Menu(ATab);
        ASSERT_NE(menu, nullptr);
        ClickItem(menu, MenuItem(menu, AName));
    }

    static bool WaitForRows(const TfamListBase* AList)
    {
        return QTest::qWaitFor([AList] { return AList->MemTable()->RecordCount() > 0; }, cWaitMs);
    }

    TDemoServerProcess FServer;
    QTemporaryDir FFolder;
    TdmStyle FStyle;
    std::unique_ptr<TdmDatabase> FDatabase;
    std::unique_ptr<TDbUiStateStore> FUiState;
    std::unique_ptr<TdmMain> FMain;
    std::unique_ptr<TfrmMain> FWindow;
};
