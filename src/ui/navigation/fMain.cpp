/*
 * Main window with a toolbar of context buttons over a stacked widget of four tabs, a popup main
 * menu, a status bar (notice, request count, busy bar, cancel button) and a connection notice
 * above the tabs. Context views are created the first time their tab becomes current: TabChange
 * runs on every currentChanged and once in FormShow, and hands each tab to ActivateContext, which
 * creates the missing view. FMultiViewMode is set from the window width or by the menu toggle and
 * passed to each view when it is created and on each later change. The last tab is read from the
 * UI state store at show and written back only when it differs from FStoredLastTab.
 */
#include "fMain.h"

#include "ui_fMain.h"

#include "app/dMain.h"
#include "app/uStoreEvents.h"
#include "app/uUiStateStore.h"
#include "core/uExceptions.h"
#include "core/uHtmlReducer.h"
#include "core/uSupport.h"
#include "fContextContact.h"
#include "fContextReference.h"
#include "fContextWorkflow.h"
#include "fContextWorkplace.h"
#include "widgets/dResources.h"
#include "widgets/dStyle.h"
#include "widgets/uBadge.h"
#include "widgets/uConnectionNotice.h"
#include "widgets/uFormLayout.h"
#include "widgets/uMessageDialogs.h"
#include "widgets/uScreenshot.h"
#include "widgets/uWindowState.h"

#include <QApplication>
#include <QFrame>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QSwipeGesture>
#include <QTimer>
#include <QVBoxLayout>

#include <type_traits>

namespace {
// The popup's fixed width; the row height is used both for each menu item and to size the popup.
constexpr int cPopupWidth = 250;
constexpr int cPopupItemHeight = 44;
// Toolbar buttons at or below this width lose their text.
constexpr int cNarrowButton = 100;

// The keys of the program as the help shows them; kept beside the shortcuts they describe.
const char* const cShortcutHelp =
    "<p><b>Hauptfenster</b></p><table cellspacing=\"4\">"
    "<tr><td>F1</td><td>Diese Übersicht der Tastenkürzel</td></tr>"
    "<tr><td>Strg+1 bis Strg+4</td><td>Arbeitsplatz, Workflow, Aktenplan, Kontakte</td></tr>"
    "<tr><td>Strg+Bild auf / Strg+Bild ab</td><td>Vorheriger / nächster Bereich</td></tr>"
    "<tr><td>Alt+M</td><td>Menü öffnen</td></tr>"
    "<tr><td>Strg+Q</td><td>Beenden</td></tr>"
    "<tr><td>Tab / Umschalt+Tab</td><td>Nächstes / vorheriges Bedienelement</td></tr>"
    "<tr><td>Pfeiltasten</td><td>In der Navigation und in Listen wählen</td></tr>"
    "<tr><td>Eingabe</td><td>Gewählten Eintrag der Navigation oder Liste öffnen</td></tr>"
    "<tr><td>Esc</td><td>Eingeblendete Navigation oder Menü schließen</td></tr></table>"
    "<p><b>Dialoge</b></p><table cellspacing=\"4\">"
    "<tr><td>Alt+Links / Alt+Rechts</td><td>Vorheriges / nächstes Element der Liste</td></tr>"
    "<tr><td>Bild auf / Bild ab</td><td>Vorheriges / nächstes Element der Liste</td></tr>"
    "<tr><td>Eingabe</td><td>Auswahl übernehmen (Fertig)</td></tr>"
    "<tr><td>Esc</td><td>Dialog schließen oder abbrechen</td></tr></table>"
    "<p><b>Anmeldung</b></p><table cellspacing=\"4\">"
    "<tr><td>Eingabe</td><td>Anmelden</td></tr>"
    "<tr><td>Strg+H</td><td>Kennwort anzeigen / verbergen</td></tr>"
    "<tr><td>Alt+Z</td><td>App-Kennwort zurücksetzen / Daten löschen</td></tr></table>";

} // namespace

TfrmMain::TfrmMain(const TWindowServices& AServices, QWidget* AParent)
    : QMainWindow(AParent)
    , FUi(std::make_unique<Ui::TfrmMain>())
    , FServices(AServices)
    , FUiState(AServices.UiState)
{
    FUi->setupUi(this);
    setObjectName(QStringLiteral("frmMain"));
    // Style change events restyle this window until the destructor unsubscribes.
    FServices.Dispatcher.FluxSubscribe(this, &TfrmMain::OnStoreStyleChangedEvent);
    Log(QStringLiteral("TfrmMain.FormCreate begin"));

    FUi->ToolBarMain->setAttribute(Qt::WA_StyledBackground);
    // Pairs each toolbar button with its icon index and the tab it activates.
    const struct
    {
        QToolButton* Button;
        int Icon;
        QWidget* Tab;
    } contexts[] = {{FUi->btnMainWorkplace, 0, FUi->tabWorkplace},
                    {FUi->btnMainWorkflow, 85, FUi->tabWorkflow},
                    {FUi->btnMainReferences, 79, FUi->tabReferences},
                    {FUi->btnMainContacts, 80, FUi->tabContacts}};
    for (const auto& context : contexts) {
        context.Button->setIcon(TdmResources::Icon(context.Icon));
        context.Button->setAccessibleName(context.Button->text());
        QWidget* tab = context.Tab;
        QToolButton* button = context.Button;
        connect(button, &QToolButton::clicked, this, [this, tab, button] {
            ActivateTab(tab);
            // The button of the active context stays pressed, also when it is clicked again.
            button->setChecked(true);
        });
    }
    // Only the button is hidden. The workplace tab stays in the stack, so Ctrl+1 and Ctrl+PageUp
    // still reach it.
    FUi->btnMainWorkplace->hide();
    // The badge is a child of the workflow button and moves with it.
    FInboxBadge = new TBadge(FUi->btnMainWorkflow);
    FInboxBadge->setObjectName(QStringLiteral("lblWorkflowBadge"));
    FUi->btnMainMenu->setIcon(TdmResources::Icon(6));
    connect(FUi->btnMainMenu, &QToolButton::clicked, this, &TfrmMain::ShowMainMenu);
    // Every tab change runs TabChange, which creates the new tab's view if needed and stores the
    // tab.
    connect(FUi->tabControlMain, &QStackedWidget::currentChanged, this, &TfrmMain::TabChange);

    FLblStatusBarLeft = new QLabel(FUi->StatusBar1);
    FLblStatusBarLeft->setTextFormat(Qt::PlainText);
    FLblStatusBarLeft->setObjectName(QStringLiteral("lblStatusBarLeft"));
    // The label takes what room is left; a long notice never widens the window.
    FLblStatusBarLeft->setMinimumWidth(0);
    FLblStatusBarLeft->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Resizes of the label reach eventFilter, which re-elides the notice to the new width.
    FLblStatusBarLeft->installEventFilter(this);
    FBusy = new QProgressBar(FUi->StatusBar1);
    FBusy->setObjectName(QStringLiteral("prgBusy"));
    // A range of 0 to 0 makes the bar an indeterminate busy indicator.
    FBusy->setRange(0, 0);
    FBusy->setTextVisible(false);
    FBusy->setFixedSize(80, 10);
    FBusy->setAccessibleName(QStringLiteral("Anfragen laufen"));
    FBusy->hide();
    FLblRequests = new QLabel(FUi->StatusBar1);
    FLblRequests->setObjectName(QStringLiteral("lblRequests"));
    FLblRequests->hide();
    // A tool button: a push button's frame does not fit the status bar's height.
    FBtnCancelRequests = new QToolButton(FUi->StatusBar1);
    FBtnCancelRequests->setObjectName(QStringLiteral("btnCancelRequests"));
    FBtnCancelRequests->setText(QStringLiteral("Abbrechen"));
    FBtnCancelRequests->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FBtnCancelRequests->setAutoRaise(true);
    FBtnCancelRequests->setToolTip(QStringLiteral("Die laufenden Anfragen abbrechen"));
    FBtnCancelRequests->hide();
    connect(FBtnCancelRequests, &QToolButton::clicked, this, [this] { FServices.Dispatcher.CancelRequests(); });
    FLblStatusBarRight = new QLabel(FUi->StatusBar1);
    FLblStatusBarRight->setObjectName(QStringLiteral("lblStatusBarRight"));
    FLblStatusBarRight->setFixedWidth(150);
    // The notice label gets the stretch; the permanent widgets line up to its right in the order
    // added.
    FUi->StatusBar1->addWidget(FLblStatusBarLeft, 1);
    FUi->StatusBar1->addPermanentWidget(FLblRequests);
    FUi->StatusBar1->addPermanentWidget(FBusy);
    FUi->StatusBar1->addPermanentWidget(FBtnCancelRequests);
    FUi->StatusBar1->addPermanentWidget(FLblStatusBarRight);
    // High enough for the "Abbrechen" of the requests under way.
    FUi->StatusBar1->setFixedHeight(28);

    FConnectionNotice = new TConnectionNotice(
        FServices.Dispatcher, [this] { FServices.Openers.ShowServerSettings(this); }, FUi->centralWidget);
    // Places the connection notice directly above the tab stack in the central layout.
    FUi->layoutCentral->insertWidget(FUi->layoutCentral->indexOf(FUi->tabControlMain), FConnectionNotice);
    connect(&FServices.Dispatcher, &TdmMain::RequestsUnderWayChanged, this, &TfrmMain::SetRequestsUnderWay);
    // The signal reports only changes, so the current count is applied once here.
    SetRequestsUnderWay(FServices.Dispatcher.RequestsUnderWay());
    // Swipes on the tab stack arrive in eventFilter and switch tabs.
    FUi->tabControlMain->grabGesture(Qt::SwipeGesture);
    FUi->tabControlMain->installEventFilter(this);
    // The popup is built here, before MainMenuItem below and SetNavigationMode later, both of
    // which dereference its items.
    CreatePopupMainMenu();
    CreateShortcuts();
    FServices.Style.SetStyle(this, FServices.Dispatcher.Settings().UseStyle);
    // The hidden debug item is left out of the popup height, which ShowMainMenu computes from
    // visible items only.
    MainMenuItem(QStringLiteral("lbiMainMenuDebugDialog"))->setHidden(true);
    // Without stored geometry the window is centred on the primary screen. If there is no primary
    // screen, it keeps its default position.
    if (!RestoreWindowGeometry(FServices.UiState, this, objectName()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    Log(QStringLiteral("TfrmMain.FormCreate end"));
}

TfrmMain::~TfrmMain()
{
    Log(QStringLiteral("TfrmMain.FormDestroy begin"));
    // Deleted while shown (the program ends): no hide event reaches this class any more.
    if (isVisible())
        SaveWindowState();
    // Ends the subscription made in the constructor.
    FServices.Dispatcher.FluxUnSubscribe(this);
    Log(QStringLiteral("TfrmMain.FormDestroy end"));
}

void TfrmMain::CreatePopupMainMenu()
{
    // As a Qt::Popup frame, the menu closes by itself on a click outside it.
    FPopupMainMenu = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    FPopupMainMenu->setObjectName(QStringLiteral("PopupMainMenu"));
    FPopupMainMenu->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(FPopupMainMenu);
    layout->setContentsMargins(1, 1, 1, 1);
    FListBoxMainMenu = new QListWidget(FPopupMainMenu);
    FListBoxMainMenu->setObjectName(QStringLiteral("ListBoxMainMenu"));
    // No selection is kept; the current row only marks the keyboard position for Enter.
    FListBoxMainMenu->setSelectionMode(QAbstractItemView::NoSelection);
    FListBoxMainMenu->setIconSize(QSize(24, 24));
    FListBoxMainMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FListBoxMainMenu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Enter on the list is handled in eventFilter, because itemClicked covers only mouse clicks.
    FListBoxMainMenu->installEventFilter(this);
    layout->addWidget(FListBoxMainMenu);
    const struct
    {
        const char* Name;
        const char* Text;
        int Icon;
    } items[] = {{"lbiMainMenuSettings", "Einstellungen ändern", 6},
                 {"lbiMainMenuChangePassword", "Passwort ändern", 8},
                 {"lbiMainMenuLockApp", "App sperren", 10},
                 {"lbiMainMenuSwitchNavigationPane", "Navigationsleiste ein/aus", 27},
                 {"lbiMainMenuShortcuts", "Tastenkürzel", 5},
                 {"lbiMainMenuQuit", "Beenden", 65},
                 {"lbiMainMenuDebugDialog", "Debug-Dialog", 5}};
    for (const auto& entry : items) {
        auto* item =
            new QListWidgetItem(TdmResources::Icon(entry.Icon), QString::fromUtf8(entry.Text), FListBoxMainMenu);
        // The stored name is what MainMenuItem and MainMenuClick match on, so the names here and
        // there must agree.
        item->setData(cNavigationNameRole, QString::fromLatin1(entry.Name));
        // Only the height matters; the width follows the list.
        item->setSizeHint(QSize(0, cPopupItemHeight));
    }
    MainMenuItem(QStringLiteral("lbiMainMenuShortcuts"))->setIcon(TdmResources::GlyphIcon(QStringLiteral("keyboard")));
    connect(FListBoxMainMenu, &QListWidget::itemClicked, this, &TfrmMain::MainMenuClick);
}

void TfrmMain::CreateShortcuts()
{
    auto* left = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    left->setObjectName(QStringLiteral("actChangeTabLeft"));
    connect(left, &QShortcut::activated, this, &TfrmMain::ChangeTabLeft);
    auto* right = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    right->setObjectName(QStringLiteral("actChangeTabRight"));
    connect(right, &QShortcut::activated, this, &TfrmMain::ChangeTabRight);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setObjectName(QStringLiteral("actQuit"));
    connect(quit, &QShortcut::activated, this, &TfrmMain::close);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setObjectName(QStringLiteral("actShowShortcuts"));
    connect(help, &QShortcut::activated, this, &TfrmMain::ShowShortcuts);
    FUi->btnMainMenu->setShortcut(QKeySequence(Qt::ALT | Qt::Key_M));
    // Binds Ctrl+1, Ctrl+2 and so on to the tabs in stack order, counting on the key codes of the
    // digits being consecutive. With four tabs that is Ctrl+1 to Ctrl+4.
    for (int i = 0; i < FUi->tabControlMain->count(); ++i) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + i)), this);
        QWidget* tab = FUi->tabControlMain->widget(i);
        connect(shortcut, &QShortcut::activated, this, [this, tab] { ActivateTab(tab); });
    }
}

// Linear search by stored name. It returns nullptr for an unknown name, yet the callers in this
// class dereference the result directly.
QListWidgetItem* TfrmMain::MainMenuItem(const QString& AName) const
{
    for (int i = 0; i < FListBoxMainMenu->count(); ++i)
        if (FListBoxMainMenu->item(i)->data(cNavigationNameRole).toString() == AName)
            return FListBoxMainMenu->item(i);
    return nullptr;
}

void TfrmMain::showEvent(QShowEvent* AEvent)
{
    QMainWindow::showEvent(AEvent);
    // Shows raised by the window system, such as restoring from minimised, skip FormShow. Only
    // shows started by the program lay the window out again and restore the tab.
    if (!AEvent->spontaneous())
        FormShow();
}

void TfrmMain::FormShow()
{
    SetNavigationMode(width() < cNavigationPaneWidth ? TMultiViewMode::NavigationPane : TMultiViewMode::Panel);
    ResizeToolbarButtons();
    RestoreLastTab();
    // Called explicitly: if the restored tab is already current, setCurrentIndex emits no
    // currentChanged, and its view would otherwise never be created.
    TabChange();
    if (!ScreenshotDir().isEmpty())
        QTimer::singleShot(0, this, [this] { SaveScreenshot(this, QStringLiteral("frmMain")); });
}

void TfrmMain::AfterUnlock()
{
    // Sets FMultiViewMode and the menu text from the width, without passing the mode to views that
    // already exist.
    SetNavigationMode(width() < cNavigationPaneWidth ? TMultiViewMode::NavigationPane : TMultiViewMode::Panel);
    ResizeToolbarButtons();
}

void TfrmMain::resizeEvent(QResizeEvent* AEvent)
{
    QMainWindow::resizeEvent(AEvent);
    ResizeToolbarButtons();
    // Crossing the width below which the docked pane no longer fits collapses (or docks) it in every context
    // alike; a choice from the menu holds until the next crossing.
    const bool narrow = width() < cNavigationPaneWidth;
    const int oldWidth = AEvent->oldSize().width();
    // A hidden window, the first resize (Qt reports an old width of -1) and any resize that stays
    // on one side of cNavigationPaneWidth change nothing.
    if (!isVisible() || oldWidth < 0 || (oldWidth < cNavigationPaneWidth) == narrow)
        return;
    SetNavigationMode(narrow ? TMultiViewMode::NavigationPane : TMultiViewMode::Panel);
    for (TfrmContextBase* view : ExistingContexts())
        view->SetMultiViewMode(FMultiViewMode);
}

void TfrmMain::closeEvent(QCloseEvent* AEvent)
{
    Log(QStringLiteral("TfrmMain.FormClose begin"));
    QMainWindow::closeEvent(AEvent);
    // Another handler may have ignored the event; only an accepted close ends the program.
    if (AEvent->isAccepted())
        CloseProgram();
    Log(QStringLiteral("TfrmMain.FormClose end"));
}

void TfrmMain::CloseProgram()
{
    // A dialog left open would keep the event loop, and with it the open database and the logged-in session,
    // running without a main window; a second start would then find nothing to bring forward.
    FServices.Openers.CloseAllDialogs();
    // The windows are collected under QPointers first. Closing one may delete another, and a
    // window deleted that way is skipped.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            windows << window;
    for (const QPointer<QWidget>& window : std::as_const(windows))
        if (window)
            window->close();
    QCoreApplication::quit();
}

void TfrmMain::hideEvent(QHideEvent* AEvent)
{
    // Spontaneous hides such as minimising do not save the state.
    QMainWindow::hideEvent(AEvent);
    // Closing and locking both hide the window, while the data database is still open.
    if (!AEvent->spontaneous())
        SaveWindowState();
}

void TfrmMain::SaveWindowState() const
{
    SaveWindowGeometry(FServices.UiState, this, objectName());
    for (const TfrmContextBase* view : ExistingContexts())
        view->SavePanelWidth();
}

void TfrmMain::SetNavigationMode(TMultiViewMode AMode)
{
    FMultiViewMode = AMode;
    // The text names what a click would do: in Panel mode it offers "aus", otherwise "ein".
    MainMenuItem(QStringLiteral("lbiMainMenuSwitchNavigationPane"))
        ->setText(AMode == TMultiViewMode::Panel ? QStringLiteral("Navigationsleiste aus")
                                                 : QStringLiteral("Navigationsleiste ein"));
}

void TfrmMain::ResizeToolbarButtons()
{
    // The space left beside the menu button is split among three visible buttons. For example, a
    // 400 px toolbar and a 40 px menu button give (400-40-2)/3 ≈ 119, which is wide. A 300 px
    // toolbar gives ≈ 86, which is narrow and icon-only.
    const double width = (FUi->ToolBarMain->width() - FUi->btnMainMenu->width() - 2) / 3.0;
    const bool narrow = width <= cNarrowButton;
    const QString looks[] = {QStringLiteral("toolbuttonleft"), QStringLiteral("toolbuttonmiddle"),
                             QStringLiteral("toolbuttonright")};
    QToolButton* buttons[] = {FUi->btnMainWorkflow, FUi->btnMainReferences, FUi->btnMainContacts};
    for (int i = 0; i < 3; ++i) {
        // No button gets narrower than 40 px, however small the toolbar is.
        buttons[i]->setFixedWidth(qMax(40, static_cast<int>(width)));
        TdmStyle::SetStyleLookup(buttons[i], narrow ? QStringLiteral("detailstoolbutton") : looks[i]);
        // A narrow button has no room for its text; its hint still names it.
        buttons[i]->setToolButtonStyle(narrow ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    }
}

void TfrmMain::RestoreLastTab()
{
    // A failed read is only logged. The value stays empty, so the filing-plan tab is shown, and
    // FStoredLastTab keeps its old value.
    QString value;
    try {
        value = FUiState.LastTab();
        FStoredLastTab = value;
    } catch (const Exception& e) {
        Log(QStringLiteral("TfrmMain.RestoreLastTab: ") + e.Message());
    }
    if (value.isEmpty()) {
        FUi->tabControlMain->setCurrentWidget(FUi->tabReferences);
        return;
    }
    // A stored name that matches no tab leaves the current tab unchanged.
    for (int i = 0; i < FUi->tabControlMain->count(); ++i) {
        if (FUi->tabControlMain->widget(i)->objectName() == value) {
            FUi->tabControlMain->setCurrentIndex(i);
            return;
        }
    }
}

void TfrmMain::SaveLastTab()
{
    const QString tab = FUi->tabControlMain->currentWidget()->objectName();
    // Each write commits to disk; showing the tab that is stored already needs none.
    if (tab == FStoredLastTab)
        return;
    // If the write fails, FStoredLastTab is not updated, so the next tab change tries again.
    try {
        FUiState.SetLastTab(tab);
        FStoredLastTab = tab;
    } catch (const Exception& e) {
        Log(QStringLiteral("TfrmMain.SaveLastTab: ") + e.Message());
    }
}

// Each call returns at once unless its tab is current, so only the shown tab's view is created and
// its button checked.
void TfrmMain::TabChange()
{
    ActivateContext(FfrmWorkplace, FUi->btnMainWorkplace, FUi->tabWorkplace);
    ActivateContext(FfrmWorkflow, FUi->btnMainWorkflow, FUi->tabWorkflow);
    ActivateContext(FfrmReferences, FUi->btnMainReferences, FUi->tabReferences);
    ActivateContext(FfrmContacts, FUi->btnMainContacts, FUi->tabContacts);
}

// AView refers to the member pointer itself, so a view created here is kept for all later calls.
template <typename TView> void TfrmMain::ActivateContext(TView*& AView, QToolButton* AButton, QWidget* ATab)
{
    if (FUi->tabControlMain->currentWidget() != ATab)
        return;
    // Unchecks every toolbar button except the active one, leaving the menu button alone.
    for (QToolButton* button : FUi->ToolBarMain->findChildren<QToolButton*>())
        if (button != FUi->btnMainMenu)
            button->setChecked(button == AButton);
    if (!AView) {
        AView = new TView(FServices, this);
        // Only the workflow view forwards its inbox signal; the other view types have no such
        // signal.
        if constexpr (std::is_same_v<TView, TfrmContextWorkflow>)
            connect(AView, &TfrmContextWorkflow::InboxOpened, this, &TfrmMain::InboxOpened);
        // The new view is created hidden and given the current mode and stored panel width before
        // EmbedForm puts it in its tab.
        AView->hide();
        AView->SetMultiViewMode(FMultiViewMode);
        AView->RestorePanelWidth();
        EmbedForm(ATab, AView);
    }
    SaveLastTab();
}

void TfrmMain::ActivateTab(QWidget* ATab)
{
    FUi->tabControlMain->setCurrentWidget(ATab);
}

void TfrmMain::ChangeTabLeft()
{
    const int index = FUi->tabControlMain->currentIndex();
    // No wrap-around: on the first tab, moving left does nothing; on the last, moving right does
    // nothing.
    if (index > 0)
        FUi->tabControlMain->setCurrentIndex(index - 1);
}

void TfrmMain::ChangeTabRight()
{
    const int index = FUi->tabControlMain->currentIndex();
    if (index < FUi->tabControlMain->count() - 1)
        FUi->tabControlMain->setCurrentIndex(index + 1);
}

// Views not created yet are left out, so callers reach only views that exist.
QList<TfrmContextBase*> TfrmMain::ExistingContexts() const
{
    QList<TfrmContextBase*> views;
    for (TfrmContextBase* view :
         std::initializer_list<TfrmContextBase*>{FfrmWorkplace, FfrmWorkflow, FfrmReferences, FfrmContacts})
        if (view)
            views << view;
    return views;
}

void TfrmMain::ShowMainMenu()
{
    int visible = 0;
    for (int i = 0; i < FListBoxMainMenu->count(); ++i)
        visible += FListBoxMainMenu->item(i)->isHidden() ? 0 : 1;
    // The popup's height follows its visible items, with room for the frames the style gives it.
    FPopupMainMenu->ensurePolished();
    FListBoxMainMenu->ensurePolished();
    // Frames counts everything around the rows: the popup's own frame, the layout margins and the
    // list's frame on both sides.
    const int frames = FPopupMainMenu->height() - FPopupMainMenu->contentsRect().height() +
                       FPopupMainMenu->layout()->contentsMargins().top() +
                       FPopupMainMenu->layout()->contentsMargins().bottom() + 2 * FListBoxMainMenu->frameWidth();
    FPopupMainMenu->resize(cPopupWidth, visible * cPopupItemHeight + frames);
    const QToolButton* button = FUi->btnMainMenu;
    // The popup's right edge sits 5 px inside the button's right edge, just below the button.
    QPoint position = button->mapToGlobal(QPoint(button->width() - FPopupMainMenu->width() - 5, button->height()));
    // A window narrower than the popup keeps the popup's left edge inside the window.
    position.setX(qMax(position.x(), mapToGlobal(QPoint(0, 0)).x()));
    FPopupMainMenu->move(position);
    FPopupMainMenu->show();
    FListBoxMainMenu->setFocus();
    FListBoxMainMenu->setCurrentRow(0);
}

void TfrmMain::MainMenuClick(QListWidgetItem* AItem)
{
    // A null item, as from Enter with no current row, or a disabled item is ignored.
    if (!AItem || !(AItem->flags() & Qt::ItemIsEnabled))
        return;
    const QString name = AItem->data(cNavigationNameRole).toString();
    // The popup is hidden before the chosen action runs, so a dialog it opens is not covered by
    // the menu.
    FPopupMainMenu->hide();
    if (name == QLatin1String("lbiMainMenuSettings")) {
        RunSyncTask([this] { FServices.Openers.ShowSettingsDialog(this); });
    } else if (name == QLatin1String("lbiMainMenuChangePassword")) {
        RunSyncTask([this] { FServices.Openers.ChangePassword(); });
    } else if (name == QLatin1String("lbiMainMenuLockApp")) {
        LockApp();
    } else if (name == QLatin1String("lbiMainMenuShortcuts")) {
        ShowShortcuts();
    } else if (name == QLatin1String("lbiMainMenuQuit")) {
        close();
    } else if (name == QLatin1String("lbiMainMenuSwitchNavigationPane")) {
        // The menu toggle flips the mode and pushes it to every existing view. It holds until the
        // width next crosses cNavigationPaneWidth.
        SetNavigationMode(FMultiViewMode == TMultiViewMode::Panel ? TMultiViewMode::NavigationPane
                                                                  : TMultiViewMode::Panel);
        for (TfrmContextBase* view : ExistingContexts())
            view->SetMultiViewMode(FMultiViewMode);
    }
}

void TfrmMain::ShowShortcuts()
{
    // Hides the popup as well, because F1 can arrive while the menu is open.
    FPopupMainMenu->hide();
    RunSyncTask([] { TMessageDialogs::Info(QString::fromUtf8(cShortcutHelp)); });
}

void TfrmMain::SetInboxBadge(int ACount)
{
    FInboxBadge->SetCount(ACount);
    const QString name = FUi->btnMainWorkflow->text();
    // With 0 or fewer the accessible name is the plain button text. With 1 it adds "1 neue
    // Aufgabe", and with 3 it adds "3 neue Aufgaben".
    FUi->btnMainWorkflow->setAccessibleName(ACount <= 0 ? name
                                            : ACount == 1
                                                ? QStringLiteral("%1, 1 neue Aufgabe").arg(name)
                                                : QStringLiteral("%1, %2 neue Aufgaben").arg(name).arg(ACount));
}

int TfrmMain::InboxBadge() const
{
    return FInboxBadge->Count();
}

void TfrmMain::ShowInbox()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    ActivateTab(FUi->tabWorkflow);
    // The view comes into being when its tab is first shown, also when the window was never shown yet.
    if (!FfrmWorkflow)
        TabChange();
    // Checked again because the view exists only if TabChange did create it.
    if (FfrmWorkflow)
        FfrmWorkflow->OpenInbox();
}

void TfrmMain::LockApp()
{
    FPopupMainMenu->hide();
    RunSyncTask([this] { FServices.Openers.LockApp(); });
}

void TfrmMain::ClearForReset()
{
    FPopupMainMenu->hide();
    // A reset may take the stored tab with it; the next change writes it again.
    FStoredLastTab.clear();
    FServices.Openers.CloseAllDialogs();
    for (TfrmContextBase* view : ExistingContexts())
        view->ClearForReset();
    // An empty notice clears the label, its tooltip and its accessible name.
    ShowStatusNotice(QString());
}

void TfrmMain::SetRequestsUnderWay(int ACount)
{
    // The busy bar, counter and cancel button appear together whenever one request or more is
    // under way.
    FBusy->setVisible(ACount > 0);
    FBusy->setToolTip(QStringLiteral("Anfragen in Arbeit: %1").arg(ACount));
    // One request reads "1 Anfrage läuft", three read "3 Anfragen laufen".
    FLblRequests->setText(ACount == 1 ? QStringLiteral("1 Anfrage läuft")
                                      : QStringLiteral("%1 Anfragen laufen").arg(ACount));
    FLblRequests->setVisible(ACount > 0);
    FBtnCancelRequests->setVisible(ACount > 0);
}

void TfrmMain::ShowStatusNotice(const QString& AText)
{
    // The full text is kept so that FitStatusNotice can elide it again at each new width, while
    // tooltip and accessible name carry it whole.
    FStatusNotice = AText;
    FLblStatusBarLeft->setToolTip(PlainToolTip(AText));
    FLblStatusBarLeft->setAccessibleName(AText);
    FitStatusNotice();
}

void TfrmMain::FitStatusNotice()
{
    const QFontMetrics metrics = FLblStatusBarLeft->fontMetrics();
    // Elides at the right to the label's current width; qMax keeps a negative width from reaching
    // elidedText.
    FLblStatusBarLeft->setText(
        metrics.elidedText(FStatusNotice, Qt::ElideRight, qMax(0, FLblStatusBarLeft->contentsRect().width())));
}

bool TfrmMain::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The resize is not consumed; the label still handles it.
    if (AWatched == FLblStatusBarLeft && AEvent->type() == QEvent::Resize)
        FitStatusNotice();
    if (AWatched == FUi->tabControlMain && AEvent->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(AEvent);
        // Any event carrying a swipe is accepted and consumed, but only a finished swipe changes
        // the tab: right moves to the next tab, left to the previous one.
        if (auto* swipe = static_cast<QSwipeGesture*>(gestures->gesture(Qt::SwipeGesture))) {
            if (swipe->state() == Qt::GestureFinished) {
                if (swipe->horizontalDirection() == QSwipeGesture::Right)
                    ChangeTabRight();
                else if (swipe->horizontalDirection() == QSwipeGesture::Left)
                    ChangeTabLeft();
            }
            gestures->accept(swipe);
            return true;
        }
    } else if (AWatched == FListBoxMainMenu && AEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        // Enter or Return on the menu list acts like clicking its current row.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            MainMenuClick(FListBoxMainMenu->currentItem());
            return true;
        }
    }
    return QMainWindow::eventFilter(AWatched, AEvent);
}

void TfrmMain::OnStoreStyleChangedEvent(std::unique_ptr<TStoreStyleChangedEvent> AEvent)
{
    // Applies the style carried by the event, just as the constructor applied the stored setting.
    FServices.Style.SetStyle(this, AEvent->Data());
}
