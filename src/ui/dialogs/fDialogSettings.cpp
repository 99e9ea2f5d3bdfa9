/*
 * Builds the settings dialog from a designer form plus two lists made in code, one for general
 * settings and one for the server connection, next to a log tab and a system-info tab.
 * LoadSettings fills the controls from the dispatcher and clears two change flags.
 * InstallChangeDetection, run after that, sets a flag on each later edit, and SaveSettings sends a
 * local action only for a group whose flag is set. "Fertig" saves and closes, while "Abbrechen"
 * asks first when something changed. A connection test runs on a TTestConnectionThread with most
 * actions disabled; the thread is waited for and deleted when it finishes, or detached if the
 * dialog is destroyed first.
 */
#include "fDialogSettings.h"

#include "uOfflineSettings.h"
#include "uServerAddressEdit.h"
#include "uSettingsListBox.h"
#include "uSettingsLogView.h"
#include "widgets/uConnectionNotice.h"
#include "widgets/uMessageDialogs.h"

#include "app/dMain.h"
#include "app/uFluxActions.h"
#include "app/uUiStateStore.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "net/uConnectionSecurity.h"
#include "widgets/dResources.h"
#include "widgets/uClearTextLogin.h"
#include "widgets/uControlMover.h"
#include "widgets/uFormLayout.h"
#include "widgets/uPasswordEdit.h"
#include "widgets/uScreenshot.h"
#include "widgets/uShareButton.h"
#include "widgets/uWindowState.h"

#include "ui_fDialogSettings.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {
constexpr int cIconGeneral = 6;
// LayoutTabs subtracts 2 from this, so each tab is drawn 47 px high.
constexpr int cTabHeight = 49;
constexpr int cToolbarHeight = 48;
constexpr int cInfoHeaderHeight = 34;
constexpr int cTestButtonWidth = 200;
constexpr int cPasswordButtonWidth = 28;
// These two numbers are used only in the info tab's row of compatible server versions, which reads
// "R44 bis R45".
constexpr int cCompatibleServerFrom = 44;
constexpr int cCompatibleServerTo = 45;
} // namespace

TfrmDialogSettings::TfrmDialogSettings(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle)
    : TfrmDialogBase(AServices, AOwner, ATitle)
    , FUi(std::make_unique<Ui::TfrmDialogSettings>())
{
    setObjectName(QStringLiteral("frmDialogSettings"));
    FSettingsForm = new QWidget(ContentArea());
    FUi->setupUi(FSettingsForm);
    ContentArea()->layout()->addWidget(FSettingsForm);
    Toolbar()->setFixedHeight(cToolbarHeight);
    ButtonDone()->setFixedHeight(cToolbarHeight);
    ButtonCancel()->setFixedHeight(cToolbarHeight);

    // "Fertig" and "Abbrechen" save or ask first.
    disconnect(ActionDone(), &QAction::triggered, this, nullptr);
    disconnect(ActionCancel(), &QAction::triggered, this, nullptr);
    // The disconnects above remove every slot the base had tied to these actions on this dialog,
    // so a trigger runs only the saving or asking handler.
    connect(ActionDone(), &QAction::triggered, this, &TfrmDialogSettings::actButtonDoneExecute);
    connect(ActionCancel(), &QAction::triggered, this, &TfrmDialogSettings::actButtonCancelExecute);
    connect(FUi->actTestServerConnection, &QAction::triggered, this,
            &TfrmDialogSettings::actTestServerConnectionExecute);

    // Both flags start false; LoadSettings clears them again after filling the controls.
    FSettingsChanged = false;
    FConnectionChanged = false;
    FControlMover = new TControlMover(this);
    FControlMover->SetShowNextControl(true);

    // The log tab's view works on the same form and outlives every other use in the dialog, since
    // the dialog owns it.
    FLogView = std::make_unique<TSettingsLogView>(*FUi, Services().Dispatcher, AServices.Desktop);

    QTabWidget* tabs = FUi->tcSettings;
    tabs->setTabIcon(tabs->indexOf(FUi->tabSettingsGeneral),
                     TdmResources::Icon(TdmResources::ImageIndex(cIconGeneral)));
    tabs->setTabIcon(tabs->indexOf(FUi->tabSettingsInstances), TdmResources::GlyphIcon(QStringLiteral("server")));
    tabs->setTabIcon(tabs->indexOf(FUi->tabSettingsLog), TSettingsLogView::LogIcon());
    tabs->setTabIcon(tabs->indexOf(FUi->tabSettingsInfo), TdmResources::GlyphIcon(QStringLiteral("info")));
    FormatTabControl(tabs);
    tabs->setCurrentWidget(FUi->tabSettingsGeneral);

    CreateGeneralList();
    CreateServerList();
    // FSwitchHttps is not in this loop because CreateServerList formats it as soon as it is made.
    for (QCheckBox* sw :
         {FSwitchSyncOnLogin, FSwitchSyncIntervalEnabled, FSwitchSyncWithoutWifi, FSwitchUseTouchID, FSwitchUseStyle})
        FormatSwitch(sw);
    LayoutLists();
    // The event filter lays each list out again whenever it is resized.
    for (QWidget* list : {FUi->lbSettingsGeneral, FUi->lbSettingsServer})
        list->installEventFilter(this);
    // The Touch-ID and mobile-data rows are hidden, but their switches are still loaded and saved
    // with the rest.
    FLbiUseTouchID->setHidden(true);
    FLbiSyncWithoutWifi->setHidden(true);
    LoadSysInfoList();
    LoadSettings();
    // The settings are where its button would lead.
    ConnectionNotice()->SetOpenSettings({});
    // Installed only after LoadSettings, so filling the controls marks nothing as changed. The
    // lists must already be built, since only widgets that sit in row widgets now are watched.
    InstallChangeDetection(FUi->lbSettingsGeneral, &FSettingsChanged);
    InstallChangeDetection(FUi->lbSettingsServer, &FConnectionChanged);
    UpdateActions();
    // The dialog opens next time in the size the user gave it.
    RestoreWindowSize(Services().UiState, this, objectName());
    // The size is saved on every finish, whether the dialog ended by "Fertig" or by "Abbrechen".
    connect(this, &QDialog::finished, this, [this] { SaveWindowSize(Services().UiState, this, objectName()); });
}

TfrmDialogSettings::~TfrmDialogSettings()
{
    // Detaches a running test, so its finished signal no longer reaches a dialog that is being
    // destroyed.
    DetachTestConnection();
}

void TfrmDialogSettings::ShowServerPage()
{
    FUi->tcSettings->setCurrentWidget(FUi->tabSettingsInstances);
}

TFileShareButton* TfrmDialogSettings::ShareButton() const
{
    return FLogView->ShareButton();
}

void TfrmDialogSettings::CreateGeneralList()
{
    QListWidget* list = FUi->lbSettingsGeneral;
    FSwitchSyncOnLogin = NewSettingsSwitch(this, QStringLiteral("switchSyncOnLogin"));
    FSwitchSyncIntervalEnabled = NewSettingsSwitch(this, QStringLiteral("switchSyncIntervalEnabled"));
    // At least a minute: an interval of 0 would sync without pause.
    FSpinSyncInterval = NewSettingsSpin(this, QStringLiteral("spinSyncInterval"), 1, 1440);
    FSwitchSyncWithoutWifi = NewSettingsSwitch(this, QStringLiteral("switchSyncWithoutWifi"));
    // 0 switches the look into the inbox off.
    FSpinInboxCheckInterval = NewSettingsSpin(this, QStringLiteral("spinInboxCheckInterval"), 0, 1440);
    // The lock timeout is kept between 1 and 60 minutes.
    FSpinLockAppTimeout = NewSettingsSpin(this, QStringLiteral("spinLockAppTimeout"), 1, 60);
    FSwitchUseTouchID = NewSettingsSwitch(this, QStringLiteral("switchUseTouchID"));
    FSwitchUseStyle = NewSettingsSwitch(this, QStringLiteral("SwitchUseStyle"));

    AddSettingsHeader(list, QStringLiteral("Synchronisierung Allgemein"));
    AddSettingsItem(list, QStringLiteral("lbiSyncOnLogin"), QStringLiteral("Synchronisierung beim Anmelden"),
                    QStringLiteral("Nach dem Anmelden wird automatisch eine Synchronisierung gestartet"),
                    {FSwitchSyncOnLogin});
    AddSettingsItem(list, QStringLiteral("lbiSyncInterval"),
                    QStringLiteral("Regelmäßige Synchronisierung alle x Minuten"),
                    QStringLiteral("Führt alle x Minuten eine Synchronisierung durch"),
                    {FSpinSyncInterval, FSwitchSyncIntervalEnabled});
    // The row item is kept so the constructor can hide it.
    FLbiSyncWithoutWifi = AddSettingsItem(
        list, QStringLiteral("lbiSyncWithoutWifi"),
        QStringLiteral("Herunterladen von Daten auch über Mobilfunkverbindungen"),
        QStringLiteral("Daten auch herunterladen, wenn kein WLAN verfügbar ist. Kann zusätzliche Kosten verursachen!"),
        {FSwitchSyncWithoutWifi});
    AddSettingsHeader(list, QStringLiteral("Workflow"));
    AddSettingsItem(list, QStringLiteral("lbiInboxCheckInterval"),
                    QStringLiteral("Auf neue Aufgaben prüfen alle x Minuten"),
                    QStringLiteral("Meldet neue Aufgaben im Posteingang auf dem Desktop; 0 schaltet die Prüfung ab"),
                    {FSpinInboxCheckInterval});
    AddSettingsHeader(list, QStringLiteral("App-Verhalten"));
    AddSettingsItem(list, QStringLiteral("lbiLockAppTimeout"), QStringLiteral("Im Hintergrund nach x Minuten sperren"),
                    QStringLiteral("Sperrt die App nach der angegebenen Anzahl Minuten automatisch"),
                    {FSpinLockAppTimeout});
    FLbiUseTouchID = AddSettingsItem(
        list, QStringLiteral("lbiUseTouchID"), QStringLiteral("Touch-ID zum Entsperren verwenden"),
        QStringLiteral("Wenn die App aus dem Hintergrund geholt wird, Touch-ID zum Entsperren verwenden"),
        {FSwitchUseTouchID});
    AddSettingsItem(list, QStringLiteral("lbiUseStyle"), QStringLiteral("Alternativen Stil verwenden"),
                    QStringLiteral("Verwendet einen alternativen Stil für die Darstellung"), {FSwitchUseStyle});
    // The offline settings add their own rows to this list and are built with the dispatcher's
    // answer cache; their Load and Save run alongside the others.
    FOfflineSettings = new TOfflineSettings(this, list, Services().Dispatcher.AnswerCache());
    AddSettingsHeader(list, QString());
}

void TfrmDialogSettings::CreateServerList()
{
    QListWidget* list = FUi->lbSettingsServer;
    FSwitchHttps = NewSettingsSwitch(this, QStringLiteral("switchHttps"));
    // Formatted here because the constructor's switch loop does not include this switch.
    FormatSwitch(FSwitchHttps);
    FSwitchHttps->setAccessibleName(QStringLiteral("HTTPS"));
    FEditServerURL = new TServerAddressEdit(FSwitchHttps, this);
    // Tab goes from the address to its switch, as the row reads.
    setTabOrder(FEditServerURL, FSwitchHttps);
    auto* lblHttps = new QLabel(QStringLiteral("HTTPS"), this);
    lblHttps->setObjectName(QStringLiteral("lblHttps"));
    lblHttps->setProperty("sided", true);
    // The largest port there is; a higher one would make every request fail.
    FSpinServerPort = NewSettingsSpin(this, QStringLiteral("spinServerPort"), 1, 65535);
    // Without a group separator a port such as 8080 shows as typed, and not with a locale
    // separator such as "8.080".
    FSpinServerPort->setGroupSeparatorShown(false);
    FEditUsername = new QLineEdit(this);
    FEditUsername->setObjectName(QStringLiteral("editUsername"));
    FEditPassword = new QLineEdit(this);
    FEditPassword->setObjectName(QStringLiteral("editPassword"));
    FEditPassword->setEchoMode(QLineEdit::Password);
    // The hints ask input methods to hide the text and to neither predict nor store what is typed.
    FEditPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);

    // The two buttons sit inside the password edit, at its right end.
    FBtnClearPassword = new QToolButton(FEditPassword);
    FBtnClearPassword->setObjectName(QStringLiteral("btnClearPassword"));
    FBtnClearPassword->setText(QStringLiteral("x"));
    FBtnClearPassword->setToolTip(QStringLiteral("Eingabe löschen"));
    FBtnClearPassword->setProperty("styleLookup", QStringLiteral("clearEditbutton"));
    FBtnShowPassword = new QToolButton(FEditPassword);
    FBtnShowPassword->setObjectName(QStringLiteral("btnShowPassword"));
    FBtnShowPassword->setText(QStringLiteral("👁"));
    FBtnShowPassword->setToolTip(QStringLiteral("Kennwort anzeigen"));
    FBtnShowPassword->setCheckable(true);
    FBtnShowPassword->setProperty("styleLookup", QStringLiteral("passwordeditbutton"));
    for (QToolButton* button : {FBtnClearPassword, FBtnShowPassword}) {
        // With no focus the buttons never take the focus from the edit, and Tab passes over them.
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::ArrowCursor);
        button->setAutoRaise(true);
        button->setFixedWidth(cPasswordButtonWidth);
    }
    ConnectPasswordEditButtons(FEditPassword, FBtnClearPassword, FBtnShowPassword);
    auto* passwordBox = new QHBoxLayout(FEditPassword);
    passwordBox->setContentsMargins(0, 1, 1, 1);
    passwordBox->setSpacing(0);
    passwordBox->addStretch(1);
    passwordBox->addWidget(FBtnClearPassword);
    passwordBox->addWidget(FBtnShowPassword);
    // A right margin of two button widths (2 × 28 = 56 px) keeps the typed text from running under
    // the buttons.
    FEditPassword->setTextMargins(0, 0, 2 * cPasswordButtonWidth, 0);

    FBtnTestServerConnection = new QPushButton(FUi->actTestServerConnection->text(), this);
    FBtnTestServerConnection->setObjectName(QStringLiteral("btnTestServerConnection"));
    FBtnTestServerConnection->setFixedWidth(cTestButtonWidth);
    // Not auto-default, so it does not become the dialog's default button when it gets the focus;
    // Enter in the fields is handled by eventFilter.
    FBtnTestServerConnection->setAutoDefault(false);
    // The button follows its action, as tool buttons do.
    connect(FBtnTestServerConnection, &QPushButton::clicked, FUi->actTestServerConnection, &QAction::trigger);
    // The button copies the action's enabled state whenever UpdateActions changes it.
    connect(FUi->actTestServerConnection, &QAction::changed, FBtnTestServerConnection,
            [this] { FBtnTestServerConnection->setEnabled(FUi->actTestServerConnection->isEnabled()); });

    AddSettingsHeader(list, QStringLiteral("Server-Einstellungen"));
    AddSettingsItem(list, QStringLiteral("lbiServerUrl"), QStringLiteral("Server"),
                    QStringLiteral("Adresse des Servers"), {FEditServerURL, lblHttps, FSwitchHttps});
    // Plain HTTP to another machine carries the server password readable by anyone on the way.
    auto* clearText = new QLabel(QStringLiteral("Ohne HTTPS gehen Benutzername und Passwort unverschlüsselt über das "
                                                "Netz. Schalten Sie HTTPS ein, wenn der Server es anbietet."),
                                 this);
    clearText->setObjectName(QStringLiteral("lblServerClearText"));
    clearText->setTextFormat(Qt::PlainText);
    clearText->setWordWrap(true);
    clearText->setProperty("styleLookup", QStringLiteral("warninglabel"));
    FLbiServerClearText =
        AddSettingsItem(list, QStringLiteral("lbiServerClearText"), QStringLiteral("Warnung"), QString(), {clearText});
    connect(FEditServerURL, &QLineEdit::textChanged, this, &TfrmDialogSettings::UpdateClearTextWarning);
    // Run once for the empty field; LoadSettings' setText later sends textChanged and runs it
    // again.
    UpdateClearTextWarning();
    AddSettingsItem(list, QStringLiteral("lbiServerPort"), QStringLiteral("Port"), QStringLiteral("Port des Servers"),
                    {LeftAligned(FSpinServerPort, QStringLiteral("layServerPort"))});
    AddSettingsItem(list, QStringLiteral("lbiUsername"), QStringLiteral("Benutzername"), QStringLiteral("Benutzername"),
                    {FEditUsername});
    AddSettingsItem(list, QStringLiteral("lbiPassword"), QStringLiteral("Passwort"), QStringLiteral("Passwort"),
                    {FEditPassword});
    AddSettingsItem(list, QStringLiteral("lbiServerConnection"), QStringLiteral("Serververbindung"), QString(),
                    {LeftAligned(FBtnTestServerConnection, QStringLiteral("layServerConnection"))});
    AddSettingsHeader(list, QString());

    // These fields get the filter for the Enter handling in eventFilter.
    for (QWidget* field : {static_cast<QWidget*>(FEditServerURL), static_cast<QWidget*>(FSpinServerPort),
                           static_cast<QWidget*>(FEditUsername), static_cast<QWidget*>(FEditPassword)})
        field->installEventFilter(this);
}

void TfrmDialogSettings::UpdateClearTextWarning()
{
    const QString address = FEditServerURL->text().trimmed();
    // Runs on every change of the text; trimming means that an address of spaces alone also hides
    // the warning.
    FLbiServerClearText->setHidden(address.isEmpty() || !SendsPasswordInTheClear(address));
}

void TfrmDialogSettings::LayoutLists()
{
    LayoutSettingsListBox(FUi->lbSettingsGeneral);
    LayoutSettingsListBox(FUi->lbSettingsServer);
    FLogView->LayoutLog();
}

void TfrmDialogSettings::LayoutTabs()
{
    QTabWidget* tabs = FUi->tcSettings;
    // Tabs share the width evenly, with at least 60 px each, and max(1, …) guards against dividing
    // by zero. A 600 px wide control with four tabs, for example, gives 150, so each tab is styled
    // 148 × 47 px.
    const int width = std::max(60, tabs->width() / std::max(1, tabs->count()));
    tabs->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { width: %1px; height: %2px; padding: 0px; margin: 0px; }")
            .arg(width - 2)
            .arg(cTabHeight - 2));
}

void TfrmDialogSettings::InstallChangeDetection(QListWidget* AListBox, bool* AFlag)
{
    // The flag is a member of this dialog, and this dialog is the context of each connection, so
    // the pointer outlives every call.
    const auto changed = [AFlag] { *AFlag = true; };
    for (int row = 0; row < AListBox->count(); ++row) {
        QWidget* holder = AListBox->itemWidget(AListBox->item(row));
        // Rows without a widget have no controls to watch.
        if (!holder)
            continue;
        const QList<QWidget*> controls = holder->findChildren<QWidget*>();
        for (QWidget* control : controls) {
            // Checkboxes count only clicks, so a programmatic setChecked never sets the flag. The
            // line edit inside a spin or date edit is skipped, because that control's own value
            // signal already covers it.
            if (auto* date = qobject_cast<QDateEdit*>(control))
                connect(date, &QDateEdit::dateChanged, this, changed);
            else if (auto* spin = qobject_cast<QSpinBox*>(control))
                connect(spin, &QSpinBox::valueChanged, this, changed);
            else if (auto* sw = qobject_cast<QCheckBox*>(control))
                connect(sw, &QCheckBox::clicked, this, changed);
            else if (auto* edit = qobject_cast<QLineEdit*>(control);
                     edit && !qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                connect(edit, &QLineEdit::textChanged, this, changed);
        }
    }
}

void TfrmDialogSettings::LoadSettings()
{
    // Every setter here runs before change detection is installed in the constructor, so none of
    // them counts as an edit.
    const TSettings settings = Services().Dispatcher.Settings();
    FSpinLockAppTimeout->setValue(settings.LockAppTimeout);
    FSwitchUseTouchID->setChecked(settings.UseTouchID);
    FSwitchUseStyle->setChecked(settings.UseStyle);
    FSwitchSyncIntervalEnabled->setChecked(settings.SyncIntervalEnabled);
    FSpinSyncInterval->setValue(settings.SyncInterval);
    FSwitchSyncOnLogin->setChecked(settings.SyncOnLogin);
    FSwitchSyncWithoutWifi->setChecked(settings.SyncWithoutWifi);
    FSpinInboxCheckInterval->setValue(settings.InboxCheckInterval);
    FOfflineSettings->Load();
    // Cleared here so that loading never counts as a change, whenever LoadSettings runs.
    FSettingsChanged = false;

    const TConnectionSettings connection = Services().Dispatcher.ConnectionSettings();
    // setText also updates the clear-text warning through textChanged.
    FEditServerURL->setText(connection.Server);
    FSpinServerPort->setValue(connection.Port);
    FEditUsername->setText(connection.Username);
    FEditPassword->setText(connection.Password);
    FSwitchHttps->setChecked(connection.UseSSL);
    FConnectionChanged = false;
}

TConnectionSettings TfrmDialogSettings::ConnectionFromControls() const
{
    TConnectionSettings connection;
    connection.Server = FEditServerURL->text();
    connection.Port = FSpinServerPort->value();
    connection.Username = FEditUsername->text();
    connection.Password = FEditPassword->text();
    connection.UseSSL = FSwitchHttps->isChecked();
    return connection;
}

void TfrmDialogSettings::SaveSettings()
{
    // The offline settings are saved every time, whatever the two flags say.
    FOfflineSettings->Save();
    if (FSettingsChanged) {
        TSettings settings;
        settings.LockAppTimeout = FSpinLockAppTimeout->value();
        settings.UseTouchID = FSwitchUseTouchID->isChecked();
        settings.UseStyle = FSwitchUseStyle->isChecked();
        settings.SyncIntervalEnabled = FSwitchSyncIntervalEnabled->isChecked();
        settings.SyncInterval = FSpinSyncInterval->value();
        settings.SyncOnLogin = FSwitchSyncOnLogin->isChecked();
        settings.SyncWithoutWifi = FSwitchSyncWithoutWifi->isChecked();
        settings.InboxCheckInterval = FSpinInboxCheckInterval->value();
        SaveLocally(std::make_unique<TFluxSettingsAction>(cActionSettings, settings));
        // Every open window applies the style setting.
        SaveLocally(std::make_unique<TFluxAction>(NewGuidString(), cActionStyleChanged, QString()));
    }
    if (FConnectionChanged) {
        // An address typed without a scheme is kept as the field shows it after leaving.
        FEditServerURL->editServerURLExit();
        const TConnectionSettings connection = ConnectionFromControls();
        (void)AskClearTextLogin(Services().Dispatcher, connection.Server, connection.Port, true);
        SaveLocally(std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    }
}

void TfrmDialogSettings::SaveLocally(std::unique_ptr<TFluxAction> AAction)
{
    // The dialog closes at once; a failure to store is reported whether or not it is still open, so the
    // dispatcher itself is the asker.
    TdmMain& dispatcher = Services().Dispatcher;
    // No answer handler is given; only a failure produces a report.
    dispatcher.Request(std::move(AAction), &dispatcher, {}, [&dispatcher](const TStoreErrorEvent& AError) {
        dispatcher.ReportError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: ") + AError.Data());
    });
}

void TfrmDialogSettings::actButtonDoneExecute()
{
    SaveSettings();
    // The actions are sent before the dialog closes.
    DoneDialog();
}

void TfrmDialogSettings::actButtonCancelExecute()
{
    // Nothing changed, so the dialog closes without asking.
    if (!FSettingsChanged && !FConnectionChanged) {
        CancelDialog();
        return;
    }
    TMessageDialogs::ConfirmYesNo(
        QStringLiteral("Sollen die Einstellungen gespeichert werden?"), TMsgDlgType::mtConfirmation,
        [this] {
            // "Yes" saves and still closes through CancelDialog, so the dialog's result is a
            // cancel even though the settings were saved.
            SaveSettings();
            CancelDialog();
        },
        [this] { CancelDialog(); });
}

bool TfrmDialogSettings::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Each list is laid out for its own width, also when it was hidden behind another tab.
    if (AEvent->type() == QEvent::Resize && (AWatched == FUi->lbSettingsGeneral || AWatched == FUi->lbSettingsServer))
        LayoutSettingsListBox(static_cast<QListWidget*>(AWatched));
    if (AEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves down the rows: address to username (skipping the port), port to
            // username, username to password, and password to the test button, which also starts
            // the test. The address is cleaned up before the focus leaves it.
            if (AWatched == FEditServerURL) {
                FEditServerURL->ApplyServerUrlCleanUp();
                FEditUsername->setFocus();
                // Returning true consumes the key, so it reaches neither the field nor the dialog.
                return true;
            }
            if (AWatched == FSpinServerPort) {
                FEditUsername->setFocus();
                return true;
            }
            if (AWatched == FEditUsername) {
                FEditPassword->setFocus();
                return true;
            }
            if (AWatched == FEditPassword) {
                FBtnTestServerConnection->setFocus();
                if (FUi->actTestServerConnection->isEnabled())
                    FUi->actTestServerConnection->trigger();
                return true;
            }
        }
    }
    // Every other event, and Enter in any other widget, goes on to the base filter.
    return TfrmDialogBase::eventFilter(AWatched, AEvent);
}

void TfrmDialogSettings::actTestServerConnectionExecute()
{
    // Only one test runs at a time; UpdateActions also disables the action while one runs.
    if (FTestConnectionThread)
        return;
    // The typed address is first normalized as on leaving the field, so the check and the test see
    // the same text the field then shows.
    FEditServerURL->editServerURLExit();
    const QString address = FEditServerURL->text();
    if (!TServerAddressEdit::IsValidUrl(address)) {
        FEditServerURL->setFocus();
        TMessageDialogs::Error(QStringLiteral("\"%1\" ist keine gültige URL.").arg(address));
        return;
    }
    HideVirtualKeyboard();
    TConnectionSettings connection = ConnectionFromControls();
    // The answer to the clear-text question goes into the settings that the test uses.
    connection.ClearTextAllowed = AskClearTextLogin(Services().Dispatcher, connection.Server, connection.Port, true);
    FTestConnectionThread = new TTestConnectionThread(connection, this);
    FTestConnectionThread->setObjectName(QStringLiteral("FTestConnectionThread"));
    // Connected before start, so the thread's finish cannot be missed.
    connect(FTestConnectionThread, &QThread::finished, this, &TfrmDialogSettings::TestConnectionThreadTerminated);
    UpdateActions();
    FTestConnectionThread->start();
}

void TfrmDialogSettings::TestConnectionThreadTerminated()
{
    // Taking the pointer out first means that UpdateActions sees the dialog as idle and that a
    // second call returns at once.
    TTestConnectionThread* thread = std::exchange(FTestConnectionThread, nullptr);
    if (!thread)
        return;
    // Waiting ensures that the thread's run has returned before its result is read and the object
    // deleted.
    thread->wait();
    const QString result = thread->ResultText();
    delete thread;
    UpdateActions();
    // An empty result text means the test succeeded.
    if (!result.isEmpty())
        TMessageDialogs::Error(result);
    else
        TMessageDialogs::Info(QStringLiteral("Verbindung erfolgreich."));
}

void TfrmDialogSettings::UpdateActions()
{
    const bool idle = FTestConnectionThread == nullptr;
    // "Abbrechen" stays: it closes the dialog, and that aborts the test's transfer, however long the server
    // keeps silent.
    for (QAction* action :
         {ActionDone(), FUi->actSettingsLogClear, FUi->actSettingsLogToEnd, FUi->actTestServerConnection})
        action->setEnabled(idle);
}

void TfrmDialogSettings::DetachTestConnection()
{
    // Cleared first, as in TestConnectionThreadTerminated, so later calls find no thread.
    TTestConnectionThread* thread = std::exchange(FTestConnectionThread, nullptr);
    if (!thread)
        return;
    // Nobody waits for the result any more.
    disconnect(thread, nullptr, this, nullptr);
    ::DetachTestConnection(thread);
}

void TfrmDialogSettings::LoadSysInfoList()
{
    QListWidget* list = FUi->lvSettingsInfo;
    list->clear();
    // Each entry is a header item fixed at 34 px high, followed by a value item that is enabled
    // but not selectable.
    const auto add = [this, list](const QString& AHeader, const QString& AValue) {
        QListWidgetItem* header = AddSettingsHeader(list, AHeader);
        header->setSizeHint(QSize(0, cInfoHeaderHeight));
        auto* value = new QListWidgetItem(AValue, list);
        value->setFlags(Qt::ItemIsEnabled);
    };
    add(QStringLiteral("Geräteinformationen"), GetProcessorName());
    add(QStringLiteral("Betriebssystem"), QSysInfo::prettyProductName());
    add(QStringLiteral("Plattform-Architektur"), GetPlatformArchitecture());
    add(QStringLiteral("App-Version"), QStringLiteral("%1 (%2 Bit)").arg(GetFileVersion()).arg(GetPlatformBits()));
    // This row reads "R44 bis R45".
    add(QStringLiteral("Kompatible Server-Versionen"),
        QStringLiteral("R%1 bis R%2").arg(cCompatibleServerFrom).arg(cCompatibleServerTo));
    add(QStringLiteral("Verwendetes Bildmaterial"), QStringLiteral("Symbole: eigene Zeichnungen des Quenor-Projekts"));
    add(QStringLiteral("Rechtliche Hinweise"),
        QStringLiteral("© Quenor-Projekt. Alle Rechte vorbehalten. Quenor verwendet Qt, Firebird, OpenSSL, libcurl "
                       "und Poppler unter deren eigenen Lizenzen."));
}

void TfrmDialogSettings::ClosePopups()
{
    // The share button belongs to the log view.
    ShareButton()->ClosePopup();
}

void TfrmDialogSettings::showEvent(QShowEvent* AEvent)
{
    TfrmDialogBase::showEvent(AEvent);
    LayoutTabs();
    LayoutLists();
    // A screenshot is taken only for a show requested by the program and only when a screenshot
    // directory is set. The zero-delay timer defers it until this show event has been handled.
    if (!AEvent->spontaneous() && !ScreenshotDir().isEmpty())
        QTimer::singleShot(0, this, [this] { SaveScreenshot(this, QStringLiteral("frmDialogSettings")); });
}

void TfrmDialogSettings::resizeEvent(QResizeEvent* AEvent)
{
    TfrmDialogBase::resizeEvent(AEvent);
    // Tab widths and list layouts depend on the dialog's width, so they are redone on every
    // resize.
    LayoutTabs();
    LayoutLists();
}
