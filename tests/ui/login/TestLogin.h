#pragma once

#include "TestModules.h"

#include "app/dMain.h"
#include "app/uAddressBookConsentStore.h"
#include "app/uSession.h"
#include "app/uSortOrderStore.h"
#include "core/uSupport.h"
#include "secure/dDatabase.h"
#include "ui/lists/eListBase.h"
#include "ui/lists/eListContacts.h"
#include "ui/lists/eListContactsSync.h"
#include "ui/login/fLogin.h"
#include "ui/login/uErrorDisplay.h"
#include "ui/login/uLoginFlow.h"
#include "ui/navigation/fMain.h"
#include "widgets/dStyle.h"
#include "widgets/uMessageDialogs.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The key derivation runs for seconds in a sanitizer build on a machine that builds beside the tests.
inline constexpr int cWaitMs = 15000;

/// Processes events until the condition holds; a gtest failure naming it when it does not within cWaitMs.
#define EXPECT_EVENTUALLY(condition) EXPECT_TRUE(QTest::qWaitFor([&] { return (condition); }, cWaitMs)) << #condition
#define ASSERT_EVENTUALLY(condition) ASSERT_TRUE(QTest::qWaitFor([&] { return (condition); }, cWaitMs)) << #condition

/// Passwords the key manager rates well above the minimum.
inline const QString cGoodPassword = QStringLiteral("Kx7#mPq2!vLw9$zR");
inline const QString cOtherGoodPassword = QStringLiteral("Tz4&nB8%qYc1@hJs");

/// The program's composition root on a data folder of the test's own, the message boxes answered by the seam and
/// the program's error display showing its messages through them.
class TLoginFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        StartModules();
        TMessageDialogs::SetNextAnswers({});
    }

    void TearDown() override
    {
        StopModules();
        TMessageDialogs::ResetTestSeam();
    }

    /// A fresh start of the program's modules on the same data folder.
    void StartModules() { FModules = MakeTestModules(DataFolder(), false); }

    void StopModules()
    {
        CloseWindows();
        FModules.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void CloseWindows()
    {
        if (FModules)
            FModules->CloseWindows();
        QList<QPointer<QWidget>> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (!window->parentWidget())
                windows << window;
        for (const QPointer<QWidget>& window : windows)
            delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// The folder of the databases; a folder of the test's own unless a fixture says otherwise.
    [[nodiscard]] virtual QString DataFolder() const { return FFolder.path() + QLatin1Char('/'); }
    [[nodiscard]] TdmDatabase& Database() { return FModules->Database(); }
    [[nodiscard]] TSession& Session() { return FModules->Session(); }
    [[nodiscard]] TdmMain& Dispatcher() { return FModules->Dispatcher(); }
    [[nodiscard]] TdmStyle& Style() { return FModules->Style(); }
    [[nodiscard]] TLoginFlow& Flow() { return FModules->LoginFlow(); }
    /// The main window, once the first unlock has made it.
    [[nodiscard]] TfrmMain* MainWindow() { return FModules->LoginFlow().MainWindow(); }

    template <typename T = QWidget> static T* Child(QWidget* AWindow, const char* AName)
    {
        T* child = AWindow ? AWindow->findChild<T*>(QString::fromLatin1(AName)) : nullptr;
        EXPECT_NE(child, nullptr) << AName;
        return child;
    }

    static void Type(QWidget* AWindow, const char* AEdit, const QString& AText)
    {
        auto* edit = Child<QLineEdit>(AWindow, AEdit);
        edit->clear();
        QTest::keyClicks(edit, AText);
    }

    static void Click(QWidget* AWindow, const char* AButton)
    {
        QTest::mouseClick(Child<QAbstractButton>(AWindow, AButton), Qt::LeftButton);
    }

    /// Resizes the window and waits until the platform has applied the size and the layout follows it.
    static void ResizeAndSettle(QWidget* AWindow, int AWidth, int AHeight)
    {
        AWindow->resize(AWidth, AHeight);
        EXPECT_EVENTUALLY(AWindow->size() == QSize(AWidth, AHeight));
        if (AWindow->layout())
            AWindow->layout()->activate();
        QCoreApplication::processEvents();
    }

    /// The visible login windows of the process.
    static int VisibleLoginWindows()
    {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmLogin*>(window) && window->isVisible())
                ++count;
        return count;
    }

    static QString LastMessage()
    {
        const QStringList shown = TMessageDialogs::ShownMessages();
        return shown.isEmpty() ? QString() : shown.last();
    }

    /// Enters the passwords in the password window and clicks its button.
    void SubmitPasswordWindow(const QString& ANew, const QString& AConfirmation, const QString& AOld = {})
    {
        TfrmPasswordChangeReset* window = Flow().CurrentPasswordWindow();
        ASSERT_NE(window, nullptr);
        if (!AOld.isNull())
            Type(window, "edtAppPasswordOld", AOld);
        Type(window, "edtAppPasswordNew", ANew);
        Type(window, "edtAppPasswordNew2", AConfirmation);
        Click(window, "btnAppPasswordChange");
    }

    /// First start through the password window; ends with the login window shown.
    void CreatePassword(const QString& APassword)
    {
        Flow().CreateForms();
        SubmitPasswordWindow(APassword, APassword);
        ASSERT_NE(Flow().CurrentLoginWindow(), nullptr);
        ASSERT_EVENTUALLY(Flow().CurrentLoginWindow()->isVisible());
    }

    /// Types the password into the visible login window, presses Enter and waits until the window has checked it
    /// (the key derivation runs on a worker; the window takes no input meanwhile).
    void EnterPassword(const QString& APassword)
    {
        QPointer<TfrmLogin> login = Flow().CurrentLoginWindow();
        ASSERT_NE(login, nullptr);
        auto* button = Child<QPushButton>(login, "btnLogin");
        ASSERT_EVENTUALLY(button->isEnabled());
        Type(login, "edtLogin", APassword);
        QPointer<QLineEdit> edit = Child<QLineEdit>(login, "edtLogin");
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_EVENTUALLY(!login || !login->isVisible() || edit->isEnabled());
    }

    /// Creates the password and logs in; ends with the main window shown.
    void CreateAndLogIn(const QString& APassword = cGoodPassword)
    {
        CreatePassword(APassword);
        EnterPassword(APassword);
        ASSERT_NE(MainWindow(), nullptr);
        ASSERT_EVENTUALLY(MainWindow()->isVisible());
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TQuenorModules> FModules;
};
