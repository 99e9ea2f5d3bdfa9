#include "fDialogSettings.h"

#include "uMessageDialogs.h"
#include "uSettingsListBox.h"

#include "app/dMain.h"
#include "app/uFluxActions.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "device/uControlMover.h"
#include "device/uFileActions.h"
#include "device/uShareButton.h"
#include "ui/login/fPasswordChangeReset.h"
#include "ui/navigation/dResources.h"
#include "ui/navigation/uFormLayout.h"
#include "ui/navigation/uScreenshot.h"
#include "ui/navigation/uWindowState.h"

#include "ui_fDialogSettings.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpacerItem>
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
constexpr int cIconLog = 5;
constexpr int cIconLogClear = 69;
constexpr int cTabHeight = 49;
constexpr int cToolbarHeight = 48;
constexpr int cLogItemHeight = 30;
constexpr int cLogTextSize = 13;
constexpr int cInfoHeaderHeight = 34;
constexpr int cTestButtonWidth = 200;
constexpr int cPasswordButtonWidth = 28;
constexpr int cCompatibleServerFrom = 44;
constexpr int cCompatibleServerTo = 45;

const QString cUrlPattern =
    QStringLiteral(R"(^((http|https):\/\/[\w\-_]+(\.[\w\-_]+)?([\w\-\.,@?^=%&amp;:/~\+#]*[\w\-\@?^=%&amp;/~\+#])?)$)");
const QString cHttp = QStringLiteral("http://");
const QString cHttps = QStringLiteral("https://");

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TfrmDialogSettings::TfrmDialogSettings(QWidget* AOwner, const QString& ATitle)
    : TfrmDialogBase(AOwner, ATitle)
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
    connect(ActionDone(), &QAction::triggered, this, &TfrmDialogSettings::actButtonDoneExecute);
    connect(ActionCancel(), &QAction::triggered, this, &TfrmDialogSettings::actButtonCancelExecute);
    connect(FUi->actTestServerConnection, &QAction::triggered, this,
            &TfrmDialogSettings::actTestServerConnectionExecute);
    connect(FUi->actSettingsLogClear, &QAction::triggered, this, &TfrmDialogSettings::actSettingsLogClearExecute);
    connect(FUi->actSettingsLogToEnd, &QAction::triggered, this, &TfrmDialogSettings::actSettingsLogToEndExecute);

    FSettingsChanged = false;
    FConnectionChanged = false;
    FControlMover = new TControlMover(this);
    FControlMover->SetShowNextControl(true);

    const TdmResources& icons = TdmResources::Instance();
    FUi->actSettingsLogClear->setIcon(icons.Icon(TdmResources::ImageIndex(cIconLogClear)));
    FUi->btnSettingsLogClear->setDefaultAction(FUi->actSettingsLogClear);
    FUi->btnSettingsLogToEnd->setDefaultAction(FUi->actSettingsLogToEnd);
    FUi->btnSettingsLogToEnd->setArrowType(Qt::DownArrow);
    FUi->btnSettingsLogClear->setFixedWidth(ToolButtonWidth(FUi->btnSettingsLogClear->width()));
    FUi->btnSettingsLogToEnd->setFixedWidth(ToolButtonWidth(FUi->btnSettingsLogToEnd->width()));
    FShareButton = new TFileShareButton(FUi->toolbarSettingsLog,
                                        [this](QString& AFullName, QString& AFileDesc, bool& ADeleteSourceAfterAction) {
                                            RequestLogFile(AFullName, AFileDesc, ADeleteSourceAfterAction);
                                        });
    FUi->toolbarSettingsLog->layout()->addWidget(FShareButton);

    QTabWidget* tabs = FUi->tcSettings;
    tabs->setTabIcon(tabs->indexOf(FUi->tabSettingsGeneral), icons.Icon(TdmResources::ImageIndex(cIconGeneral)));
    tabs->setTabIcon(tabs->indexOf(FUi->tabSettingsInstances), icons.GlyphIcon(QStringLiteral("server")));
    tabs->setTabIcon(tabs->indexOf(FUi->tabSettingsLog), icons.Icon(TdmResources::ImageIndex(cIconLog)));
    tabs->setTabIcon(tabs->indexOf(FUi->tabSettingsInfo), icons.GlyphIcon(QStringLiteral("info")));
    FormatTabControl(tabs);
    tabs->setCurrentWidget(FUi->tabSettingsGeneral);

    CreateGeneralList();
    CreateServerList();
    CreateLogList();
    for (QCheckBox* sw :
         {FSwitchSyncOnLogin, FSwitchSyncIntervalEnabled, FSwitchSyncWithoutWifi, FSwitchUseTouchID, FSwitchUseStyle})
        FormatSwitch(sw);
    LayoutLists();
    for (QWidget* list : {FUi->lbSettingsGeneral, FUi->lbSettingsServer, FUi->lvSettingsLog})
        list->installEventFilter(this);
    FLbiUseTouchID->setHidden(true);
    FLbiSyncWithoutWifi->setHidden(true);
    LoadSysInfoList();
    LoadSettings();
    InstallChangeDetection(FUi->lbSettingsGeneral, &FSettingsChanged);
    InstallChangeDetection(FUi->lbSettingsServer, &FConnectionChanged);
    UpdateActions();
    // The dialog opens next time in the size the user gave it.
    RestoreWindowSize(this, objectName());
    connect(this, &QDialog::finished, this, [this] { SaveWindowSize(this, objectName()); });
}

TfrmDialogSettings::~TfrmDialogSettings()
{
    RemoveLogObserver(FLogObserver);
    DetachTestConnection();
    // The share button wipes the copy of the log it made.
    delete FShareButton;
    FShareButton = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Building the lists

void TfrmDialogSettings::CreateGeneralList()
{
    QListWidget* list = FUi->lbSettingsGeneral;
    FSwitchSyncOnLogin = NewSettingsSwitch(this, QStringLiteral("switchSyncOnLogin"));
    FSwitchSyncIntervalEnabled = NewSettingsSwitch(this, QStringLiteral("switchSyncIntervalEnabled"));
    // At least a minute: an interval of 0 would sync without pause.
    FSpinSyncInterval = NewSettingsSpin(this, QStringLiteral("spinSyncInterval"), 1, 1440);
    FSwitchSyncWithoutWifi = NewSettingsSwitch(this, QStringLiteral("switchSyncWithoutWifi"));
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
    FLbiSyncWithoutWifi = AddSettingsItem(
        list, QStringLiteral("lbiSyncWithoutWifi"),
        QStringLiteral("Herunterladen von Daten auch über Mobilfunkverbindungen"),
        QStringLiteral("Daten auch herunterladen, wenn kein WLAN verfügbar ist. Kann zusätzliche Kosten verursachen!"),
        {FSwitchSyncWithoutWifi});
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
    AddSettingsHeader(list, QString());
}

void TfrmDialogSettings::CreateServerList()
{
    QListWidget* list = FUi->lbSettingsServer;
    FEditServerURL = new QLineEdit(this);
    FEditServerURL->setObjectName(QStringLiteral("editServerURL"));
    FEditServerURL->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    auto* lblHttps = new QLabel(QStringLiteral("HTTPS"), this);
    lblHttps->setObjectName(QStringLiteral("lblHttps"));
    lblHttps->setProperty("sided", true);
    FSwitchHttps = NewSettingsSwitch(this, QStringLiteral("switchHttps"));
    FormatSwitch(FSwitchHttps);
    FSwitchHttps->setAccessibleName(QStringLiteral("HTTPS"));
    // The largest port there is; a higher one would make every request fail.
    FSpinServerPort = NewSettingsSpin(this, QStringLiteral("spinServerPort"), 1, 65535);
    FSpinServerPort->setGroupSeparatorShown(false);
    FEditUsername = new QLineEdit(this);
    FEditUsername->setObjectName(QStringLiteral("editUsername"));
    FEditPassword = new QLineEdit(this);
    FEditPassword->setObjectName(QStringLiteral("editPassword"));
    FEditPassword->setEchoMode(QLineEdit::Password);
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
    FEditPassword->setTextMargins(0, 0, 2 * cPasswordButtonWidth, 0);

    FBtnTestServerConnection = new QPushButton(FUi->actTestServerConnection->text(), this);
    FBtnTestServerConnection->setObjectName(QStringLiteral("btnTestServerConnection"));
    FBtnTestServerConnection->setFixedWidth(cTestButtonWidth);
    FBtnTestServerConnection->setAutoDefault(false);
    // The button follows its action, as tool buttons do.
    connect(FBtnTestServerConnection, &QPushButton::clicked, FUi->actTestServerConnection, &QAction::trigger);
    connect(FUi->actTestServerConnection, &QAction::changed, FBtnTestServerConnection,
            [this] { FBtnTestServerConnection->setEnabled(FUi->actTestServerConnection->isEnabled()); });

    AddSettingsHeader(list, QStringLiteral("Server-Einstellungen"));
    AddSettingsItem(list, QStringLiteral("lbiServerUrl"), QStringLiteral("Server"),
                    QStringLiteral("Adresse des Servers"), {FEditServerURL, lblHttps, FSwitchHttps});
    AddSettingsItem(list, QStringLiteral("lbiServerPort"), QStringLiteral("Port"), QStringLiteral("Port des Servers"),
                    {LeftAligned(FSpinServerPort, QStringLiteral("layServerPort"))});
    AddSettingsItem(list, QStringLiteral("lbiUsername"), QStringLiteral("Benutzername"), QStringLiteral("Benutzername"),
                    {FEditUsername});
    AddSettingsItem(list, QStringLiteral("lbiPassword"), QStringLiteral("Passwort"), QStringLiteral("Passwort"),
                    {FEditPassword});
    AddSettingsItem(list, QStringLiteral("lbiServerConnection"), QStringLiteral("Serververbindung"), QString(),
                    {LeftAligned(FBtnTestServerConnection, QStringLiteral("layServerConnection"))});
    AddSettingsHeader(list, QString());

    connect(FEditServerURL, &QLineEdit::textEdited, this, &TfrmDialogSettings::editServerURLTyping);
    connect(FEditServerURL, &QLineEdit::textChanged, this, [this] {
        // The address shows red while it is no valid address.
        const bool valid = IsValidUrl(FEditServerURL->text());
        FEditServerURL->setProperty("urlValid", valid);
        FEditServerURL->setStyleSheet(valid ? QString() : QStringLiteral("QLineEdit { color: #FF0000; }"));
    });
    connect(FSwitchHttps, &QCheckBox::clicked, this, &TfrmDialogSettings::switchHttpsSwitch);
    for (QWidget* field : {static_cast<QWidget*>(FEditServerURL), static_cast<QWidget*>(FSpinServerPort),
                           static_cast<QWidget*>(FEditUsername), static_cast<QWidget*>(FEditPassword)})
        field->installEventFilter(this);
}

void TfrmDialogSettings::CreateLogList()
{
    QListWidget* list = FUi->lvSettingsLog;
    QFont font = list->font();
    font.setPixelSize(cLogTextSize);
    list->setFont(font);
    list->setUniformItemSizes(false);
    const QStringList lines = LoggedLines();
    for (const QString& line : lines)
        AddLogLine(line);
    // Lines logged on other threads arrive here on the GUI thread; those from before a clear are dropped.
    FLogObserver = AddLogObserver([this](const QString& ALine) {
        const int generation = FLogGeneration.load();
        QMetaObject::invokeMethod(
            this,
            [this, ALine, generation] {
                if (generation == FLogGeneration.load())
                    AddLogLine(ALine);
            },
            Qt::QueuedConnection);
    });
}

void TfrmDialogSettings::AddLogLine(const QString& ALine)
{
    QListWidget* list = FUi->lvSettingsLog;
    if (list->count() >= cLogMemoryLines)
        delete list->takeItem(0);
    auto* item = new QListWidgetItem(TdmResources::Instance().Icon(TdmResources::ImageIndex(cIconLog)), ALine, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setSizeHint(QSize(0, LogItemHeight(ALine)));
}

int TfrmDialogSettings::LogItemHeight(const QString& AText) const
{
    // Long log lines wrap; each keeps at least the item height.
    const QListWidget* log = FUi->lvSettingsLog;
    const int textWidth = std::max(100, log->viewport()->width() - log->iconSize().width() - 16);
    const QRect bounds =
        QFontMetrics(log->font()).boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, AText);
    return std::max(cLogItemHeight, bounds.height() + 8);
}

void TfrmDialogSettings::LayoutLog()
{
    QListWidget* log = FUi->lvSettingsLog;
    for (int row = 0; row < log->count(); ++row)
        log->item(row)->setSizeHint(QSize(0, LogItemHeight(log->item(row)->text())));
}

void TfrmDialogSettings::LayoutLists()
{
    LayoutSettingsListBox(FUi->lbSettingsGeneral);
    LayoutSettingsListBox(FUi->lbSettingsServer);
    LayoutLog();
}

void TfrmDialogSettings::LayoutTabs()
{
    QTabWidget* tabs = FUi->tcSettings;
    const int width = std::max(60, tabs->width() / std::max(1, tabs->count()));
    tabs->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { width: %1px; height: %2px; padding: 0px; margin: 0px; }")
            .arg(width - 2)
            .arg(cTabHeight - 2));
}

void TfrmDialogSettings::InstallChangeDetection(QListWidget* AListBox, bool* AFlag)
{
    const auto changed = [AFlag] { *AFlag = true; };
    for (int row = 0; row < AListBox->count(); ++row) {
        QWidget* holder = AListBox->itemWidget(AListBox->item(row));
        if (!holder)
            continue;
        const QList<QWidget*> controls = holder->findChildren<QWidget*>();
        for (QWidget* control : controls) {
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

// ---------------------------------------------------------------------------------------------------------------
// Loading and saving

void TfrmDialogSettings::LoadSettings()
{
    const TSettings settings = dmMain ? dmMain->Settings() : TSettings();
    FSpinLockAppTimeout->setValue(settings.LockAppTimeout);
    FSwitchUseTouchID->setChecked(settings.UseTouchID);
    FSwitchUseStyle->setChecked(settings.UseStyle);
    FSwitchSyncIntervalEnabled->setChecked(settings.SyncIntervalEnabled);
    FSpinSyncInterval->setValue(settings.SyncInterval);
    FSwitchSyncOnLogin->setChecked(settings.SyncOnLogin);
    FSwitchSyncWithoutWifi->setChecked(settings.SyncWithoutWifi);
    FSettingsChanged = false;

    const TConnectionSettings connection = dmMain ? dmMain->ConnectionSettings() : TConnectionSettings();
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
    QuenorAssert(dmMain != nullptr, "TfrmDialogSettings.SaveSettings", "no dispatcher");
    if (FSettingsChanged) {
        TSettings settings;
        settings.LockAppTimeout = FSpinLockAppTimeout->value();
        settings.UseTouchID = FSwitchUseTouchID->isChecked();
        settings.UseStyle = FSwitchUseStyle->isChecked();
        settings.SyncIntervalEnabled = FSwitchSyncIntervalEnabled->isChecked();
        settings.SyncInterval = FSpinSyncInterval->value();
        settings.SyncOnLogin = FSwitchSyncOnLogin->isChecked();
        settings.SyncWithoutWifi = FSwitchSyncWithoutWifi->isChecked();
        SaveLocally(std::make_unique<TFluxSettingsAction>(cActionSettings, settings));
        // Every open window applies the style setting.
        SaveLocally(std::make_unique<TFluxAction>(NewGuidString(), cActionStyleChanged, QString()));
    }
    if (FConnectionChanged) {
        // An address typed without a scheme is kept as the field shows it after leaving.
        editServerURLExit();
        SaveLocally(
            std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, ConnectionFromControls()));
    }
}

void TfrmDialogSettings::SaveLocally(std::unique_ptr<TFluxAction> AAction)
{
    // The dialog closes at once; a failure to store is reported whether or not it is still open.
    dmMain->Request(std::move(AAction), dmMain, {}, [](const TStoreErrorEvent& AError) {
        ReportError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: ") + AError.Data());
    });
}

void TfrmDialogSettings::actButtonDoneExecute()
{
    SaveSettings();
    DoneDialog();
}

void TfrmDialogSettings::actButtonCancelExecute()
{
    if (!FSettingsChanged && !FConnectionChanged) {
        CancelDialog();
        return;
    }
    TMessageDialogs::ConfirmYesNo(
        QStringLiteral("Sollen die Einstellungen gespeichert werden?"), TMsgDlgType::mtConfirmation,
        [this] {
            SaveSettings();
            CancelDialog();
        },
        [this] { CancelDialog(); });
}

// ---------------------------------------------------------------------------------------------------------------
// Server address

bool TfrmDialogSettings::IsValidUrl(const QString& AText)
{
    return RegexMatch(AText, cUrlPattern, true);
}

QString TfrmDialogSettings::CleanUpServerUrl(const QString& AText)
{
    QString text = AText.toLower();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

void TfrmDialogSettings::ApplyServerUrlCleanUp()
{
    const QString text = FEditServerURL->text();
    const QString cleaned = CleanUpServerUrl(text);
    if (cleaned == text)
        return;
    const int cursor = FEditServerURL->cursorPosition();
    FEditServerURL->setText(cleaned);
    FEditServerURL->setCursorPosition(std::min(cursor, static_cast<int>(cleaned.size())));
}

void TfrmDialogSettings::editServerURLTyping()
{
    FSwitchHttps->setChecked(FEditServerURL->text().toLower().startsWith(cHttps));
    if (!FEditServerURL->isReadOnly())
        ApplyServerUrlCleanUp();
}

void TfrmDialogSettings::editServerURLExit()
{
    ApplyServerUrlCleanUp();
    const QString text = FEditServerURL->text();
    if (!text.isEmpty() && !text.startsWith(cHttp) && !text.startsWith(cHttps)) {
        FEditServerURL->setText(cHttps + text);
        FSwitchHttps->setChecked(FEditServerURL->text().startsWith(cHttps));
    }
}

void TfrmDialogSettings::switchHttpsSwitch(bool AChecked)
{
    QString text = FEditServerURL->text().toLower();
    const QString& from = AChecked ? cHttp : cHttps;
    const QString& to = AChecked ? cHttps : cHttp;
    const qsizetype at = text.indexOf(from);
    if (at < 0)
        return;
    text.replace(at, from.size(), to);
    FEditServerURL->setText(text);
}

bool TfrmDialogSettings::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Each list is laid out for its own width, also when it was hidden behind another tab.
    if (AEvent->type() == QEvent::Resize) {
        if (AWatched == FUi->lbSettingsGeneral || AWatched == FUi->lbSettingsServer)
            LayoutSettingsListBox(static_cast<QListWidget*>(AWatched));
        else if (AWatched == FUi->lvSettingsLog)
            LayoutLog();
    }
    if (AWatched == FEditServerURL && AEvent->type() == QEvent::FocusOut)
        editServerURLExit();
    if (AEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (AWatched == FEditServerURL) {
                ApplyServerUrlCleanUp();
                FEditUsername->setFocus();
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
    return TfrmDialogBase::eventFilter(AWatched, AEvent);
}

// ---------------------------------------------------------------------------------------------------------------
// Connection test

void TfrmDialogSettings::actTestServerConnectionExecute()
{
    if (FTestConnectionThread)
        return;
    editServerURLExit();
    const QString address = FEditServerURL->text();
    if (!IsValidUrl(address)) {
        FEditServerURL->setFocus();
        TMessageDialogs::Error(QStringLiteral("\"%1\" ist keine gültige URL.").arg(address));
        return;
    }
    HideVirtualKeyboard();
    FTestConnectionThread = new TTestConnectionThread(ConnectionFromControls(), this);
    FTestConnectionThread->setObjectName(QStringLiteral("FTestConnectionThread"));
    connect(FTestConnectionThread, &QThread::finished, this, &TfrmDialogSettings::TestConnectionThreadTerminated);
    UpdateActions();
    FTestConnectionThread->start();
}

void TfrmDialogSettings::TestConnectionThreadTerminated()
{
    TTestConnectionThread* thread = std::exchange(FTestConnectionThread, nullptr);
    if (!thread)
        return;
    thread->wait();
    const QString result = thread->ResultText();
    delete thread;
    UpdateActions();
    if (!result.isEmpty())
        TMessageDialogs::Error(result);
    else
        TMessageDialogs::Info(QStringLiteral("Verbindung erfolgreich."));
}

void TfrmDialogSettings::UpdateActions()
{
    const bool idle = FTestConnectionThread == nullptr;
    for (QAction* action : {ActionDone(), ActionCancel(), FUi->actSettingsLogClear, FUi->actSettingsLogToEnd,
                            FUi->actTestServerConnection})
        action->setEnabled(idle);
}

void TfrmDialogSettings::DetachTestConnection()
{
    TTestConnectionThread* thread = std::exchange(FTestConnectionThread, nullptr);
    if (!thread)
        return;
    // Nobody waits for the result any more.
    disconnect(thread, nullptr, this, nullptr);
    ::DetachTestConnection(thread);
}

// ---------------------------------------------------------------------------------------------------------------
// Log and info tabs

void TfrmDialogSettings::actSettingsLogClearExecute()
{
    TMessageDialogs::ConfirmYesNo(QStringLiteral("Soll das Protokoll geleert werden?"), TMsgDlgType::mtConfirmation,
                                  [this] {
                                      ++FLogGeneration;
                                      FUi->lvSettingsLog->clear();
                                      ClearLoggedLines();
                                  },
                                  {});
}

void TfrmDialogSettings::actSettingsLogToEndExecute()
{
    QListWidget* list = FUi->lvSettingsLog;
    if (list->count() == 0)
        return;
    list->setCurrentRow(list->count() - 1);
    list->scrollToBottom();
}

void TfrmDialogSettings::RequestLogFile(QString& AFullName, QString& AFileDesc, bool& ADeleteSourceAfterAction)
{
    QStringList lines;
    for (int row = 0; row < FUi->lvSettingsLog->count(); ++row)
        lines << FUi->lvSettingsLog->item(row)->text();
    AFullName = ReserveOwnerOnlyFile(GetTempDataPath(), QStringLiteral("Quenor-Protokoll.txt"));
    WriteFileData(AFullName, lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    AFileDesc = QStringLiteral("Quenor-Protokoll");
    ADeleteSourceAfterAction = true;
}

void TfrmDialogSettings::LoadSysInfoList()
{
    QListWidget* list = FUi->lvSettingsInfo;
    list->clear();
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
    add(QStringLiteral("Kompatible Server-Versionen"),
        QStringLiteral("R%1 bis R%2").arg(cCompatibleServerFrom).arg(cCompatibleServerTo));
    add(QStringLiteral("Verwendetes Bildmaterial"), QStringLiteral("Symbole: eigene Zeichnungen des Quenor-Projekts"));
    add(QStringLiteral("Rechtliche Hinweise"),
        QStringLiteral("© Quenor-Projekt. Alle Rechte vorbehalten. Quenor verwendet Qt, Firebird, OpenSSL, libcurl "
                       "und Poppler unter deren eigenen Lizenzen."));
}

void TfrmDialogSettings::ClosePopups()
{
    FShareButton->ClosePopup();
}

// ---------------------------------------------------------------------------------------------------------------

void TfrmDialogSettings::showEvent(QShowEvent* AEvent)
{
    TfrmDialogBase::showEvent(AEvent);
    LayoutTabs();
    LayoutLists();
    if (!AEvent->spontaneous() && !ScreenshotDir().isEmpty())
        QTimer::singleShot(0, this, [this] { SaveScreenshot(this, QStringLiteral("frmDialogSettings")); });
}

void TfrmDialogSettings::resizeEvent(QResizeEvent* AEvent)
{
    TfrmDialogBase::resizeEvent(AEvent);
    LayoutTabs();
    LayoutLists();
}
