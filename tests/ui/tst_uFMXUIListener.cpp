#include "TestServices.h"
#include "TestSupport.h"

#include "core/uExceptions.h"

#include "core/uSupport.h"
#include "ui/lists/uFMXUIListener.h"

namespace {
/// Stands in for the selection dialog: closes it at once with the given result and entry.
class EmailTelephoneSelection : public testing::Test
{
protected:
    // Calls the listener, and only if it recorded a selection copies that selection's title, type
    // and id into the fixture and calls its callback with FResult and an entry holding FChosen.
    // Tests set FResult and FChosen before calling.
    void OpenEmailTelephoneSelection(QWidget* AOwner, const QString& ATitle, TEmailTelephoneType AType, int32_t ABoldId)
    {
        FOpeners.OpenEmailTelephoneSelection(FDesktop, AOwner, ATitle, AType, ABoldId);
        // Nothing was recorded when the listener stopped before showing, as with the out-of-range
        // type; the fixture fields then keep their defaults, and the range test relies on this.
        if (FOpeners.Selections.isEmpty())
            return;
        // takeLast removes the recorded selection, so each call in the empty-value loop sees only
        // its own selection.
        const TRecordingOpeners::TSelection shown = FOpeners.Selections.takeLast();
        FTitle = shown.Title;
        FType = shown.Type;
        FBoldId = shown.BoldId;
        TEmailTelephone entry;
        entry.SetEmailTelefon(FChosen);
        // The URL is opened, warned about or skipped in this callback, not when the selection is
        // shown. With the default result 1 a URL is opened; with 2 nothing is opened, as the
        // cancel test expects.
        FOpeners.LastSelectionCallback(FResult, entry);
    }

    TRecordingOpeners FOpeners;
    TRecordingDesktop FDesktop;
    // Binds to the desktop's list of opened URLs. This works because FDesktop is declared, and so
    // built, before this reference.
    const QList<QUrl>& FOpened = FDesktop.Opened;
    QString FTitle;
    TEmailTelephoneType FType = TEmailTelephoneType::PersonEMail;
    int32_t FBoldId = 0;
    // The default entry is an e-mail address, so only the telephone tests need to set their own
    // value.
    QString FChosen = QStringLiteral("info@example.de");
    int FResult = 1;
};

TEST_F(EmailTelephoneSelection, ConfirmedMailAddressStartsTheMailProgram)
{
    OpenEmailTelephoneSelection(nullptr, QStringLiteral("E-Mail wählen"), TEmailTelephoneType::CompanyEMail, 2001);
    EXPECT_EQ(FTitle, QStringLiteral("E-Mail wählen"));
    EXPECT_EQ(FType, TEmailTelephoneType::CompanyEMail);
    EXPECT_EQ(FBoldId, 2001);
    // E-mail types lead to the URL that MailToUrl builds for the chosen address with these two
    // further arguments. The list holds exactly one entry.
    EXPECT_EQ(FOpened, QList<QUrl>{MailToUrl(QStringLiteral("info@example.de"), QStringLiteral("E-Mail"), QString())});
}

TEST_F(EmailTelephoneSelection, ConfirmedNumberStartsACall)
{
    FChosen = QStringLiteral("+49 40 555000");
    OpenEmailTelephoneSelection(nullptr, QStringLiteral("Telefonnummer wählen"),
                                TEmailTelephoneType::LocalContactTelephone, 9002);
    // Telephone types lead to a tel URL of the number, given as it was chosen, spaces included.
    EXPECT_EQ(FOpened, QList<QUrl>{TelUrl(QStringLiteral("+49 40 555000"))});
}

TEST_F(EmailTelephoneSelection, ADesktopWithoutProgramIsReportedAsAWarning)
{
    FDesktop.Failure = QStringLiteral("Für E-Mails ist kein Programm eingerichtet.");
    OpenEmailTelephoneSelection(nullptr, QStringLiteral("E-Mail wählen"), TEmailTelephoneType::CompanyEMail, 2001);
    // Opening was still tried once; the desktop's failure text is passed on as a warning and not
    // thrown.
    EXPECT_EQ(FOpened.size(), 1);
    EXPECT_EQ(FOpeners.Warnings, QStringList{FDesktop.Failure});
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
    // A null string and one of spaces only both count as no value, for mail types and telephone
    // types alike.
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
    // A value outside the enumeration raises ERangeError with this text; the empty FTitle shows
    // that the selection was never recorded.
    EXPECT_THROW_MSG(OpenEmailTelephoneSelection(nullptr, QStringLiteral("x"), static_cast<TEmailTelephoneType>(6), 1),
                     ERangeError, "Ungültiger TEmailTelephoneType");
    EXPECT_TRUE(FTitle.isEmpty());
}

struct TOpenerCase
{
    const char* Name;
    // A pointer to an IUIListener member of the shared opener signature, so that one test body
    // covers all seven openers.
    void (IUIListener::*Open)(QWidget*, int32_t, const QList<int32_t>&, const TCloseDialogProc&);
    TEditDialogKind Kind;
};

class DialogOpeners : public testing::TestWithParam<TOpenerCase>
{
};

TEST_P(DialogOpeners, EachOpenerShowsItsKindWithTheObjectAndTheList)
{
    // Calls the opener with no owner, object 7, list {5, 7, 9} and an empty close procedure;
    // exactly one opening must be recorded.
    TRecordingOpeners openers;
    (openers.*GetParam().Open)(nullptr, 7, {5, 7, 9}, {});
    ASSERT_EQ(openers.Openings.size(), 1);
    EXPECT_EQ(openers.Openings[0].Kind, GetParam().Kind);
    EXPECT_EQ(openers.Openings[0].BoldId, 7);
    EXPECT_EQ(openers.Openings[0].BoldIdList, (QList<int32_t>{5, 7, 9}));
}

// Each case's Name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DialogOpeners,
    testing::Values(TOpenerCase{"Address", &IUIListener::OpenAddressDialog, TEditDialogKind::Address},
                    TOpenerCase{"Briefcase", &IUIListener::OpenBriefcaseDialog, TEditDialogKind::Briefcase},
                    TOpenerCase{"Company", &IUIListener::OpenCompanyDialog, TEditDialogKind::Company},
                    TOpenerCase{"Document", &IUIListener::OpenDocumentDialog, TEditDialogKind::Document},
                    TOpenerCase{"Followup", &IUIListener::OpenFollowupDialog, TEditDialogKind::Followup},
                    TOpenerCase{"Person", &IUIListener::OpenPersonDialog, TEditDialogKind::Person},
                    TOpenerCase{"Workflow", &IUIListener::OpenWorkflowDialog, TEditDialogKind::Workflow}),
    [](const testing::TestParamInfo<TOpenerCase>& AInfo) { return std::string(AInfo.param.Name); });
} // namespace
