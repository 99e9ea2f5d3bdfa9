// What a lock and a reset leave behind, with the real windows, databases and demo server: windows of the old
// session, remembered entries and search texts, a header that cannot be written, errors that come while the app
// is locked, and the end of the program when the main window closes.
#include "TestDemoServer.h"
#include "TestLogin.h"

#include "app/uFluxActions.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uEventBus.h"
#include "secure/uEncryptionSupport.h"
#include "ui/dialogs/fDialogBase.h"
#include "ui/dialogs/fDialogSettings.h"
#include "ui/dialogs/uDialogOpeners.h"
#include "ui/navigation/fContextContact.h"
#include "ui/navigation/fContextReference.h"

#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTimer>

namespace {

class LockAndReset : public TLoginFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FServer.Running()) << "demo server did not start";
        TLoginFixture::SetUp();
        InstallDialogOpeners();
    }

    void UseDemoServer()
    {
        TConnectionSettings connection = dmMain->ConnectionSettings();
        connection.Port = FServer.Port();
        connection.Username = QStringLiteral("demo");
        connection.Password = QStringLiteral("demo");
        dmMain->FluxDispatch(std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    }

    /// Writes values into the data database while nobody is logged in, as an earlier run left them.
    void StoreInDataDatabase(const QString& APassword, const QList<QPair<QString, QString>>& AValues)
    {
        TCipherData cipher(1048576);
        ASSERT_TRUE(cipher.DecryptGlobalHeader(
            APassword,
            TCipherData::HexToTBytes(Database().MetaDB().GetMetaFieldValue(QStringLiteral("GLOBALHEADER")))));
        Database().DataDB().Connect(cipher.CEKAsHexString());
        for (const auto& value : AValues)
            Database().DataDB().SetMetaFieldValue(value.first, value.second);
        Database().DataDB().Disconnect();
    }

    /// The lock window's reset, confirmed, with the new password.
    static void ResetFromTheLockWindow(const QString& ANewPassword)
    {
        TfrmLogin::ShowLockDialog();
        Click(TfrmLogin::CurrentLoginWindow(), "btnResetPassword");
        ASSERT_NE(TfrmLogin::CurrentPasswordWindow(), nullptr);
        ASSERT_EQ(TfrmLogin::CurrentPasswordWindow()->Mode(), TLoginResetMode::ResetPassword);
        TMessageDialogs::SetNextAnswers({mrYes});
        SubmitPasswordWindow(ANewPassword, ANewPassword);
    }

    /// The meta database refuses to store the global header, as a full or damaged one would.
    void RefuseHeaderWrites()
    {
        Database().MetaDB().Connection().Execute(
            QStringLiteral("ALTER TABLE meta ADD CONSTRAINT meta_no_header CHECK (tag <> 'GLOBALHEADER')"));
    }

    static QList<TfrmPasswordChangeReset*> VisiblePasswordWindows()
    {
        QList<TfrmPasswordChangeReset*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* password = qobject_cast<TfrmPasswordChangeReset*>(window); password && password->isVisible())
                windows << password;
        return windows;
    }

    TDemoServerProcess FServer;
};

struct THeaderCase
{
    const char* Name;
    TLoginResetMode Mode;
    const char* Message;
};

class HeaderWriteFails : public LockAndReset, public testing::WithParamInterface<THeaderCase>
{
};

TEST_P(HeaderWriteFails, TheOldPasswordAndTheDataStayInUse)
{
    CreateAndLogIn();
    TConnectionSettings connection = dmMain->ConnectionSettings();
    connection.Username = QStringLiteral("anna");
    dmMain->FluxDispatch(std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    const QString header = Database().MetaDB().GetMetaFieldValue(QStringLiteral("GLOBALHEADER"));
    RefuseHeaderWrites();
    if (GetParam().Mode == TLoginResetMode::ChangePassword) {
        TfrmLogin::ShowPasswordChangeDialog(TLoginResetMode::ChangePassword);
        SubmitPasswordWindow(cOtherGoodPassword, cOtherGoodPassword, cGoodPassword);
    } else {
        ResetFromTheLockWindow(cOtherGoodPassword);
    }

    EXPECT_TRUE(LastMessage().startsWith(QString::fromUtf8(GetParam().Message))) << LastMessage().toStdString();
    QPointer<TfrmPasswordChangeReset> window = TfrmLogin::CurrentPasswordWindow();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Database().MetaDB().GetMetaFieldValue(QStringLiteral("GLOBALHEADER")), header);
    ASSERT_TRUE(Database().DataDB().Connected());
    EXPECT_EQ(Database().DataDB().LoadConnectionSettings().Username, QStringLiteral("anna"));
    // A settings change made now is kept.
    connection.Username = QStringLiteral("berta");
    dmMain->FluxDispatch(std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    EXPECT_EQ(Database().DataDB().LoadConnectionSettings().Username, QStringLiteral("berta"));

    Click(window, "btnAppPasswordCancel");
    EXPECT_EVENTUALLY(window.isNull() || !window->isVisible());
    if (!frmMain->isVisible())
        EnterPassword(cGoodPassword);
    EXPECT_EVENTUALLY(frmMain->isVisible());
    EXPECT_EQ(dmMain->ConnectionSettings().Username, QStringLiteral("berta"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HeaderWriteFails,
    testing::Values(THeaderCase{"Change", TLoginResetMode::ChangePassword, "Das App-Kennwort wurde nicht geändert"},
                    THeaderCase{"Reset", TLoginResetMode::ResetPassword, "Das App-Kennwort wurde nicht zurückgesetzt"}),
    [](const testing::TestParamInfo<THeaderCase>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
