#pragma once

#include "TestDatabases.h"
#include "TestDemoServer.h"
#include "TestModules.h"
#include "TestServices.h"
#include "TestSupport.h"

#include "app/dMain.h"
#include "app/uUiStateStore.h"
#include "core/uSupport.h"
#include "net/uMemTable.h"
#include "net/uTransportService.h"
#include "secure/dDatabase.h"
#include "ui/lists/eListBase.h"
#include "ui/navigation/fContextBase.h"
#include "ui/navigation/fMain.h"
#include "widgets/dStyle.h"
#include "widgets/uMessageDialogs.h"

#include <QListWidget>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>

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
        FModules = MakeTestModules(FFolder.path() + QLatin1Char('/'));
        FModules->Dispatcher().SetTransportService(std::make_shared<TTransportService>(DemoConnection(FServer.Port())));
        TMessageDialogs::SetNextAnswers({});
    }

    void TearDown() override
    {
        FWindow.reset();
        if (FModules)
            FModules->Dispatcher().WaitForJobs(5000);
        FModules.reset();
        TMessageDialogs::ResetTestSeam();
    }

    TMetaDB& Meta() { return FModules->Database().MetaDB(); }
    TDataDB& Data() { return FModules->Database().DataDB(); }
    TdmMain& Dispatcher() { return FModules->Dispatcher(); }
    /// The services the windows are built with: the program's, or with the test's recording openers once
    /// UseRecordingOpeners has been called.
    const TWindowServices& Services() { return FServices ? *FServices : FModules->Services(); }
    void UseRecordingOpeners()
    {
        const TWindowServices& program = FModules->Services();
        FServices.emplace(TWindowServices{program.Dispatcher, program.UiState, program.Style, FOpeners, program.Desktop});
    }
    /// From now on the windows keep their state in the store handed in (which the test keeps alive).
    void UseUiState(IUiStateStore& AUiState)
    {
        const TWindowServices& program = FModules->Services();
        FServices.emplace(TWindowServices{program.Dispatcher, AUiState, program.Style, program.Openers, program.Desktop});
    }

    /// A new main window of the size, shown.
    TfrmMain& ShowWindow(int AWidth = 1024, int AHeight = 768)
    {
        FWindow.reset();
        FWindow = std::make_unique<TfrmMain>(Services());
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
    std::unique_ptr<TQuenorModules> FModules;
    TRecordingOpeners FOpeners;
    std::optional<TWindowServices> FServices;
    std::unique_ptr<TfrmMain> FWindow;
};
