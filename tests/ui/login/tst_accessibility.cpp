// Every window reachable from the start: each button that shows only an icon or a symbol carries a German
// accessible name, so that a screen reader says what it does.
#include "TestLogin.h"

#include "ui/dialogs/fDialogEditAddress.h"
#include "ui/dialogs/fDialogEditBriefcase.h"
#include "ui/dialogs/fDialogEditContact.h"
#include "ui/dialogs/fDialogEditDocument.h"
#include "ui/dialogs/fDialogEditFollowup.h"
#include "ui/dialogs/fDialogEditWorkflow.h"
#include "ui/dialogs/fDialogSelectCategories.h"
#include "ui/dialogs/fDialogSelectEmailTelephone.h"
#include "ui/dialogs/fDialogSelectFolders.h"

#include <QAbstractButton>
#include <QStackedWidget>

#include <functional>

namespace {

/// Something a screen reader can say: at least two letters, the mnemonic marker aside.
bool Speakable(QString AText)
{
    AText.remove(QLatin1Char('&'));
    int letters = 0;
    for (const QChar c : std::as_const(AText))
        letters += c.isLetter() ? 1 : 0;
    return letters >= 2;
}

QString PathOf(const QWidget* AWidget, const QWidget* ARoot)
{
    QStringList names;
    for (const QWidget* w = AWidget; w && w != ARoot; w = w->parentWidget())
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return names.join(QLatin1Char('/'));
}

/// The buttons of the window that the user can meet (not hidden on purpose) but a screen reader cannot name.
QStringList NamelessButtons(const QWidget* AWindow)
{
    QStringList nameless;
    for (const QAbstractButton* button : AWindow->findChildren<QAbstractButton*>()) {
        if (button->isHidden() || Speakable(button->accessibleName()) || Speakable(button->text()))
            continue;
        nameless << PathOf(button, AWindow);
    }
    return nameless;
}

struct TWindowCase
{
    const char* Name;
    /// Opens the window from the main window and returns it.
    std::function<QWidget*(QWidget* AMain)> Open;
};

QWidget* MainWithTab(QWidget* AMain, const char* ATab)
{
    auto* tabs = AMain->findChild<QStackedWidget*>(QStringLiteral("tabControlMain"));
    tabs->setCurrentWidget(AMain->findChild<QWidget*>(QString::fromLatin1(ATab)));
    return AMain;
}

template <typename TDialog> QWidget* ObjectDialog(QWidget* AMain)
{
    return TfrmDialogEditBase::Show<TDialog>(AMain, 1, {1, 2});
}

template <typename TDialog> QWidget* SelectionDialog(QWidget* AMain)
{
    return TfrmDialogSelectBase::Show<TDialog>(AMain, QStringLiteral("Auswahl"));
}

void PrintTo(const TWindowCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

const TWindowCase cWindowCases[] = {
    {"Workplace", [](QWidget* AMain) { return MainWithTab(AMain, "tabWorkplace"); }},
    {"Workflow", [](QWidget* AMain) { return MainWithTab(AMain, "tabWorkflow"); }},
    {"References", [](QWidget* AMain) { return MainWithTab(AMain, "tabReferences"); }},
    {"Contacts", [](QWidget* AMain) { return MainWithTab(AMain, "tabContacts"); }},
    {"MainMenu",
     [](QWidget*) -> QWidget* {
         QWidget* menu = frmMain->PopupMainMenu();
         QMetaObject::invokeMethod(frmMain->findChild<QAbstractButton*>(QStringLiteral("btnMainMenu")), "click");
         return menu;
     }},
    {"PersonDialog", &ObjectDialog<TfrmDialogEditPerson>},
    {"CompanyDialog", &ObjectDialog<TfrmDialogEditCompany>},
    {"AddressDialog", &ObjectDialog<TfrmDialogEditAddress>},
    {"BriefcaseDialog", &ObjectDialog<TfrmDialogEditBriefcase>},
    {"FollowupDialog", &ObjectDialog<TfrmDialogEditFollowup>},
    {"WorkflowDialog", &ObjectDialog<TfrmDialogEditWorkflow>},
    {"DocumentDialog", &ObjectDialog<TfrmDialogEditDocument>},
    {"FolderSelection", &SelectionDialog<TfrmDialogSelectFolders>},
    {"CategorySelection", &SelectionDialog<TfrmDialogSelectCategories>},
    {"MailSelection",
     [](QWidget* AMain) -> QWidget* {
         return TfrmDialogSelectEmailTelephone::Show(AMain, QStringLiteral("E-Mail"), TEmailTelephoneType::PersonEMail,
                                                     1);
     }},
    {"LockWindow",
     [](QWidget*) -> QWidget* {
         TfrmLogin::ShowLockDialog();
         return TfrmLogin::CurrentLoginWindow();
     }},
    {"ChangePassword",
     [](QWidget*) -> QWidget* {
         TfrmLogin::ShowPasswordChangeDialog(TLoginResetMode::ChangePassword);
         return TfrmLogin::CurrentPasswordWindow();
     }},
    {"ResetPassword",
     [](QWidget*) -> QWidget* {
         TfrmLogin::ShowPasswordChangeDialog(TLoginResetMode::ResetPassword);
         return TfrmLogin::CurrentPasswordWindow();
     }},
};

class Accessibility : public TLoginFixture, public testing::WithParamInterface<TWindowCase>
{
};

TEST_P(Accessibility, EveryButtonHasASpokenName)
{
    CreateAndLogIn();
    QWidget* window = GetParam().Open(frmMain);
    ASSERT_NE(window, nullptr);
    ASSERT_EVENTUALLY(window->isVisible());
    // Clear buttons of edits appear only with text.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (edit->isClearButtonEnabled())
            edit->setText(QStringLiteral("Akte"));
    const QStringList nameless = NamelessButtons(window);
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, Accessibility, testing::ValuesIn(cWindowCases),
                         [](const testing::TestParamInfo<TWindowCase>& AInfo) { return AInfo.param.Name; });

} // namespace
