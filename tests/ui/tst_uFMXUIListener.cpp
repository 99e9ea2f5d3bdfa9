#include "TestSupport.h"

#include "core/uExceptions.h"

#include "core/uSupport.h"
#include "ui/lists/uFMXUIListener.h"

namespace {
/// Stands in for the selection dialog: closes it at once with the given result and entry.
class EmailTelephoneSelection : public testing::Test
{
protected:
    void SetUp() override
    {
        SetUrlOpener([this](const QUrl& AUrl) { FOpened << AUrl; });
        SetEmailTelephoneSelectionShowProc([this](QWidget*, const QString& ATitle, TEmailTelephoneType AType,
                                                  int32_t ABoldId,
                                                  const TCloseEmailTelephoneSelectionDialogProc& ACallback) {
            FTitle = ATitle;
            FType = AType;
            FBoldId = ABoldId;
            TEmailTelephone entry;
            entry.SetEmailTelefon(FChosen);
            ACallback(FResult, entry);
        });
    }

    void TearDown() override
    {
        SetEmailTelephoneSelectionShowProc({});
        SetUrlOpener({});
    }

    QList<QUrl> FOpened;
    QString FTitle;
    TEmailTelephoneType FType = TEmailTelephoneType::PersonEMail;
    int32_t FBoldId = 0;
    QString FChosen = QStringLiteral("info@example.de");
    int FResult = 1;
};

TEST_F(EmailTelephoneSelection, ConfirmedMailAddressStartsTheMailProgram)
{
    OpenEmailTelephoneSelection(nullptr, QStringLiteral("E-Mail wählen"), TEmailTelephoneType::CompanyEMail, 2001);
    EXPECT_EQ(FTitle, QStringLiteral("E-Mail wählen"));
    EXPECT_EQ(FType, TEmailTelephoneType::CompanyEMail);
    EXPECT_EQ(FBoldId, 2001);
    EXPECT_EQ(FOpened, QList<QUrl>{MailToUrl(QStringLiteral("info@example.de"), QStringLiteral("E-Mail"), QString())});
}

TEST_F(EmailTelephoneSelection, ConfirmedNumberStartsACall)
{
    FChosen = QStringLiteral("+49 40 555000");
    OpenEmailTelephoneSelection(nullptr, QStringLiteral("Telefonnummer wählen"),
                                TEmailTelephoneType::LocalContactTelephone, 9002);
    EXPECT_EQ(FOpened, QList<QUrl>{TelUrl(QStringLiteral("+49 40 555000"))});
}

TEST_F(EmailTelephoneSelection, CancelledSelectionStartsNothing)
{
    FResult = 2;
    OpenEmailTelephoneSelection(nullptr, QStringLiteral("Telefonnummer wählen"), TEmailTelephoneType::PersonTelephone,
                                1001);
    EXPECT_TRUE(FOpened.isEmpty());
}

TEST_F(EmailTelephoneSelection, ConfirmedEntryWithoutValueStartsNothing)
{
    for (const QString& empty : {QString(), QStringLiteral("  ")}) {
        FChosen = empty;
        OpenEmailTelephoneSelection(nullptr, QStringLiteral("Telefonnummer wählen"),
                                    TEmailTelephoneType::PersonTelephone, 1001);
        OpenEmailTelephoneSelection(nullptr, QStringLiteral("E-Mail wählen"), TEmailTelephoneType::PersonEMail, 1001);
    }
    EXPECT_TRUE(FOpened.isEmpty());
}

TEST_F(EmailTelephoneSelection, TypeOutsideTheEnumerationIsRejectedBeforeShowing)
{
    EXPECT_THROW_MSG(OpenEmailTelephoneSelection(nullptr, QStringLiteral("x"), static_cast<TEmailTelephoneType>(6), 1),
                     ERangeError, "Ungültiger TEmailTelephoneType");
    EXPECT_TRUE(FTitle.isEmpty());
}

TEST(DialogOpeners, WithoutDialogWindowsTheOpenersRaise)
{
    EXPECT_THROW_MSG(OpenPersonDialog(nullptr, 1, {1}), EAssertionFailed,
                     "OpenPersonDialog: no dialog window installed");
    EXPECT_THROW_MSG(ShowWarning(QStringLiteral("Nicht unterstützt")), EAssertionFailed,
                     "ShowWarning: no message box installed");
}
} // namespace
