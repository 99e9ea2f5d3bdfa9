// Every window reachable from the start: each button that shows only an icon or a symbol carries a German
// accessible name, so that a screen reader says what it does. The password windows work from the keyboard.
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
#include "ui/dialogs/fDialogSettings.h"

#include <QAbstractButton>
#include <QStackedWidget>

#include <functional>

namespace {

/// Something a screen reader can say: at least two letters, the mnemonic marker aside.
bool Speakable(QString AText)
{
    // Drops the mnemonic marker before counting letters, so "&OK" counts two and passes, while
    // "&X" counts one and fails, as does a symbol-only text such as "+" or "…" with none.
    AText.remove(QLatin1Char('&'));
    int letters = 0;
    for (const QChar c : std::as_const(AText))
        letters += c.isLetter() ? 1 : 0;
    return letters >= 2;
}

// Walks up from the widget to ARoot, excluding ARoot, and uses the class name where a widget has
// no object name, so a failure message locates the button; an unnamed QToolButton inside "pnlTop"
// gives "pnlTop/QToolButton".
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
    // findChildren searches all descendants, not only direct children.
    for (const QAbstractButton* button : AWindow->findChildren<QAbstractButton*>()) {
        // isHidden is true only for a button hidden explicitly, so buttons that are merely not
        // visible, such as those on another page of a stacked widget, are still checked. A button
        // passes if either its accessible name or its text is speakable.
        if (button->isHidden() || Speakable(button->accessibleName()) || Speakable(button->text()))
            continue;
        nameless << PathOf(button, AWindow);
    }
    return nameless;
}

// One parameter of the accessibility suite. Name both prints the case and becomes the suffix of
// the generated test's name.
struct TWindowCase
{
    const char* Name;
    /// Opens the window from the main window and returns it.
    std::function<QWidget*(TQuenorModules& AModules, QWidget* AMain)> Open;
};

// Switches the main window's stacked widget to the named page and returns the main window itself,
// so the check covers every button of the main window with that page in front.
QWidget* MainWithTab(QWidget* AMain, const char* ATab)
{
    auto* tabs = AMain->findChild<QStackedWidget*>(QStringLiteral("tabControlMain"));
    tabs->setCurrentWidget(AMain->findChild<QWidget*>(QString::fromLatin1(ATab)));
    return AMain;
}

// Every object dialog opens with the same fixed arguments and with the main window as parent.
template <typename TDialog> QWidget* ObjectDialog(TQuenorModules& AModules, QWidget* AMain)
{
    return TfrmDialogEditBase::Show<TDialog>(AModules.Services(), AMain, 1, {1, 2});
}

// Every selection dialog is opened with the string "Auswahl".
template <typename TDialog> QWidget* SelectionDialog(TQuenorModules& AModules, QWidget* AMain)
{
    return TfrmDialogSelectBase::Show<TDialog>(AModules.Services(), AMain, QStringLiteral("Auswahl"));
}

// gtest calls this to print the parameter in failure output; without it the struct, which holds a
// std::function, would be printed as raw bytes.
void PrintTo(const TWindowCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

// Drives the parameterised suite; each entry opens one window from an already logged-in main
// window.
const TWindowCase cWindowCases[] = {
    {"Workplace", [](TQuenorModules&, QWidget* AMain) { return MainWithTab(AMain, "tabWorkplace"); }},
    {"Workflow", [](TQuenorModules&, QWidget* AMain) { return MainWithTab(AMain, "tabWorkflow"); }},
    {"References", [](TQuenorModules&, QWidget* AMain) { return MainWithTab(AMain, "tabReferences"); }},
    {"Contacts", [](TQuenorModules&, QWidget* AMain) { return MainWithTab(AMain, "tabContacts"); }},
    {"MainMenu",
     [](TQuenorModules& AModules, QWidget*) -> QWidget* {
         // The menu is fetched before the button is clicked; the click is what shows it, and the
         // test waits for it to become visible.
         QWidget* menu = AModules.LoginFlow().MainWindow()->PopupMainMenu();
         QMetaObject::invokeMethod(
             AModules.LoginFlow().MainWindow()->findChild<QAbstractButton*>(QStringLiteral("btnMainMenu")), "click");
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
     [](TQuenorModules& AModules, QWidget* AMain) -> QWidget* {
         return TfrmDialogSelectEmailTelephone::Show(AModules.Services(), AMain, QStringLiteral("E-Mail"),
                                                     TEmailTelephoneType::PersonEMail, 1);
     }},
    {"SettingsDialog",
     [](TQuenorModules& AModules, QWidget* AMain) -> QWidget* {
         return TfrmDialogBase::Show<TfrmDialogSettings>(AModules.Services(), AMain, QStringLiteral("Einstellungen"));
     }},
    {"LockWindow",
     [](TQuenorModules& AModules, QWidget*) -> QWidget* {
         // The lock window belongs to the login flow; the case returns whatever the flow now
         // reports as its current window.
         AModules.LoginFlow().ShowLockDialog();
         return AModules.LoginFlow().CurrentLoginWindow();
     }},
    {"ChangePassword",
     [](TQuenorModules& AModules, QWidget*) -> QWidget* {
         AModules.LoginFlow().ShowPasswordChangeDialog(TLoginResetMode::ChangePassword);
         return AModules.LoginFlow().CurrentPasswordWindow();
     }},
    {"ResetPassword",
     [](TQuenorModules& AModules, QWidget*) -> QWidget* {
         AModules.LoginFlow().ShowPasswordChangeDialog(TLoginResetMode::ResetPassword);
         return AModules.LoginFlow().CurrentPasswordWindow();
     }},
};

class Accessibility : public TLoginFixture, public testing::WithParamInterface<TWindowCase>
{
};

TEST_P(Accessibility, EveryButtonHasASpokenName)
{
    // An ASSERT inside a helper only returns from that helper; this stops the test as well when
    // login failed.
    ASSERT_NO_FATAL_FAILURE(CreateAndLogIn());
    QWidget* window = GetParam().Open(*FModules, MainWindow());
    ASSERT_NE(window, nullptr);
    // A window that is not yet shown would give no meaningful check, so the test waits for it to
    // appear.
    ASSERT_EVENTUALLY(window->isVisible());
    // Clear buttons of edits appear only with text.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (edit->isClearButtonEnabled())
            edit->setText(QStringLiteral("Akte"));
    // Collects every nameless button before failing, so one run lists all of them.
    const QStringList nameless = NamelessButtons(window);
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QStringLiteral(", ")).toStdString();
}

// The name generator turns each case into a suffix such as "…/MainMenu"; gtest accepts only
// alphanumeric names, which all entries are.
INSTANTIATE_TEST_SUITE_P(Windows, Accessibility, testing::ValuesIn(cWindowCases),
                         [](const testing::TestParamInfo<TWindowCase>& AInfo) { return AInfo.param.Name; });

/// The widgets the Tab key visits from AFirst on, once round.
QStringList TabChain(QWidget* AWindow, QWidget* AFirst)
{
    QStringList chain;
    QWidget* widget = AFirst;
    do {
        // Keeps only the stops Tab actually makes: widgets with tab focus that are visible within
        // the window and enabled.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(AWindow) && widget->isEnabled())
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget && widget != AFirst && chain.size() < 50);
    return chain;
}

struct TTabCase
{
    // Mode matters only when Lock is false. Chain is the expected order, and its first entry is
    // where the walk starts.
    const char* Name;
    TLoginResetMode Mode;
    bool Lock;
    QStringList Chain;
};

void PrintTo(const TTabCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TabOrder : public TLoginFixture, public testing::WithParamInterface<TTabCase>
{
};

TEST_P(TabOrder, FollowsTheForm)
{
    CreateAndLogIn();
    QWidget* window = nullptr;
    if (GetParam().Lock) {
        Flow().ShowLockDialog();
        window = Flow().CurrentLoginWindow();
    } else {
        Flow().ShowPasswordChangeDialog(GetParam().Mode);
        window = Flow().CurrentPasswordWindow();
    }
    ASSERT_NE(window, nullptr);
    ASSERT_EVENTUALLY(window->isVisible());
    // The walk starts from the first expected widget, so the comparison checks the order from
    // there once around.
    auto* first = window->findChild<QWidget*>(GetParam().Chain.constFirst());
    ASSERT_NE(first, nullptr);

    // Comparing the whole list makes a missing, extra or reordered stop fail.
    EXPECT_EQ(TabChain(window, first), GetParam().Chain);
}

// The lock case carries ChangePassword only to fill the field; with Lock true the test never reads
// it.
INSTANTIATE_TEST_SUITE_P(
    Windows, TabOrder,
    testing::Values(TTabCase{"LockWindow",
                             TLoginResetMode::ChangePassword,
                             true,
                             {QStringLiteral("edtLogin"), QStringLiteral("btnLogin"),
                              QStringLiteral("btnResetPassword")}},
                    TTabCase{"ChangePassword",
                             TLoginResetMode::ChangePassword,
                             false,
                             {QStringLiteral("edtAppPasswordOld"), QStringLiteral("edtAppPasswordNew"),
                              QStringLiteral("edtAppPasswordNew2"), QStringLiteral("btnAppPasswordChange"),
                              QStringLiteral("btnAppPasswordCancel")}},
                    TTabCase{"ResetPassword",
                             TLoginResetMode::ResetPassword,
                             false,
                             {QStringLiteral("edtAppPasswordNew"), QStringLiteral("edtAppPasswordNew2"),
                              QStringLiteral("btnAppPasswordChange"), QStringLiteral("btnAppPasswordCancel")}}),
    [](const testing::TestParamInfo<TTabCase>& AInfo) { return AInfo.param.Name; });

class PasswordKeys : public TLoginFixture
{
};

TEST_F(PasswordKeys, CtrlHShowsAndHidesThePassword)
{
    CreateAndLogIn();
    Flow().ShowLockDialog();
    TfrmLogin* login = Flow().CurrentLoginWindow();
    ASSERT_NE(login, nullptr);
    auto* edit = Child<QLineEdit>(login, "edtLogin");
    auto* eye = Child<QAbstractButton>(login, "btnShowPassword");
    // Text is entered first, so the test can check that the shortcut leaves it unchanged.
    Type(login, "edtLogin", QStringLiteral("geheim"));

    // The first Ctrl+H switches the edit to plain echo and checks the eye button together.
    QTest::keyClick(edit, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(eye->isChecked());
    EXPECT_EQ(edit->text(), QStringLiteral("geheim")) << "the key is no input";

    // The second press goes back to masked echo and unchecks the button, so the shortcut is a
    // toggle.
    QTest::keyClick(edit, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(eye->isChecked());
}

} // namespace
