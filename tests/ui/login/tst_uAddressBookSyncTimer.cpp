// The automatic address book sync: after logging in and every x minutes while logged in, without questions,
// once the user has copied the contacts by hand and until the user removes them; the cards written off the
// GUI thread, a failure standing in the status bar.
#include "TestDemoServer.h"
#include "TestLogin.h"

#include "app/uFluxActions.h"
#include "core/uAppComServerCmdConsts.h"
#include "device/uAddressBook.h"
#include "device/uAddressBookSyncTimer.h"
#include "device/uAddressBookUtils.h"
#include "device/uVCard.h"
#include "ui/navigation/fContextContact.h"
#include "ui/navigation/fMain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QToolButton>

namespace {
constexpr int cMinuteMs = 150;
const QString cFailure = QStringLiteral("Die automatische Adressbuch-Synchronisierung ist fehlgeschlagen: ");

TSettings SyncSettings(bool AOnLogin, bool AIntervalEnabled, int32_t AInterval = 1)
{
    TSettings settings;
    settings.SyncOnLogin = AOnLogin;
    settings.SyncIntervalEnabled = AIntervalEnabled;
    settings.SyncInterval = AInterval;
    return settings;
}

/// Keeps every thread of the global pool busy until released, so that work queued there waits for it.
class TPoolBlocker
{
public:
    TPoolBlocker()
        : FThreads(QThreadPool::globalInstance()->maxThreadCount())
        , FGates(std::make_shared<TGates>())
    {
        // The tasks share the gates, which so outlive the last of them.
        for (int i = 0; i < FThreads; ++i)
            QThreadPool::globalInstance()->start([gates = FGates] {
                gates->Started.release();
                gates->Open.acquire();
            });
        FGates->Started.acquire(FThreads);
    }
    ~TPoolBlocker() { Release(); }
    TPoolBlocker(const TPoolBlocker&) = delete;
    TPoolBlocker& operator=(const TPoolBlocker&) = delete;

    void Release()
    {
        FGates->Open.release(FThreads);
        FThreads = 0;
    }

private:
    struct TGates
    {
        QSemaphore Started;
        QSemaphore Open;
    };
    int FThreads;
    std::shared_ptr<TGates> FGates;
};

/// The program's modules on the demo server with the address book in a folder of the test's own, and the
/// sync timer following them from the start, its minutes shortened.
class AddressBookSyncTimer : public TLoginFixture
{
protected:
    void SetUp() override
    {
        TLoginFixture::SetUp();
        ASSERT_TRUE(FServer.Running());
        ASSERT_TRUE(FBookDir.isValid());
        FBookFolder = FBookDir.filePath(QStringLiteral("contacts/Quenor"));
        qputenv("QUENOR_ADDRESSBOOK_DIR", FBookFolder.toUtf8());
    }

    /// The timer as the program has it from its start on, its minutes shortened.
    void StartTimer(int AMinuteMs = cMinuteMs)
    {
        FTimer = &FModules->AddressBookSync();
        FTimer->SetMinuteMs(AMinuteMs);
        FEnded = std::make_unique<QSignalSpy>(FTimer, &TAddressBookSyncTimer::SyncEnded);
    }

    void TearDown() override
    {
        FEnded.reset();
        FTimer = nullptr;
        if (FModules)
            Dispatcher().WaitForJobs(cWaitMs);
        // A sync's file work still running would write into the folder about to go.
        QThreadPool::globalInstance()->waitForDone(cWaitMs);
        TLoginFixture::TearDown();
        qunsetenv("QUENOR_ADDRESSBOOK_DIR");
    }

    /// The settings and the server before the login, as a user who set them up earlier has them.
    void Configure(const TSettings& ASettings, int APort)
    {
        Dispatcher().FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionSettings, ASettings));
        TConnectionSettings connection;
        connection.Server = QStringLiteral("http://127.0.0.1");
        connection.Port = APort;
        connection.Username = QStringLiteral("demo");
        connection.Password = QStringLiteral("demo");
        Dispatcher().FluxDispatch(
            std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    }

    /// The first login through the windows, the settings and the server set just before it; the user copies
    /// the contacts by hand right after it unless told otherwise.
    void LogIn(const TSettings& ASettings, int APort, bool ACopiedByHand = true)
    {
        StartTimer();
        CreatePassword(cGoodPassword);
        Configure(ASettings, APort);
        EnterPassword(cGoodPassword);
        ASSERT_NE(MainWindow(), nullptr);
        ASSERT_EVENTUALLY(MainWindow()->isVisible());
        if (ACopiedByHand)
            Session().UiState().SetAutoSyncAllowed(true);
    }

    /// A login in a new run of the program, with the settings and the server stored in the one before, in
    /// which the user copied the contacts by hand (true) or removed them (false), in that order.
    void LogInWithStoredSettings(const TSettings& ASettings, int APort, const QList<bool>& AByHand = {true})
    {
        CreateAndLogIn();
        Configure(ASettings, APort);
        for (const bool allowed : AByHand)
            Session().UiState().SetAutoSyncAllowed(allowed);
        StopModules();
        StartModules();
        StartTimer();
        Flow().CreateForms();
        EnterPassword(cGoodPassword);
        ASSERT_NE(MainWindow(), nullptr);
        ASSERT_EVENTUALLY(MainWindow()->isVisible());
    }

    void LockAndUnlock()
    {
        Flow().ShowLockDialog();
        EXPECT_FALSE(FTimer->TimerActive());
        EnterPassword(cGoodPassword);
        EXPECT_EVENTUALLY(MainWindow()->isVisible());
    }

    [[nodiscard]] int SyncedCards() const
    {
        int count = 0;
        const QDir dir(FBookFolder);
        for (const QString& name : dir.entryList({QStringLiteral("*.vcf")}, QDir::Files)) {
            QFile file(dir.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            // People and companies, not the groups.
            for (const TVCard& card : ReadVCards(file.readAll()))
                count += card.Text(QStringLiteral("KIND")) != QLatin1String("group") ? 1 : 0;
        }
        return count;
    }

    [[nodiscard]] int Ended(qsizetype AIndex) const { return FEnded->at(AIndex).at(0).toInt(); }

    TDemoServerProcess FServer;
    QTemporaryDir FBookDir;
    QString FBookFolder;
    TAddressBookSyncTimer* FTimer = nullptr;
    std::unique_ptr<QSignalSpy> FEnded;
};

struct TLoginCase
{
    const char* Name;
    bool SyncOnLogin;
};

class AddressBookSyncOnLogin : public AddressBookSyncTimer, public testing::WithParamInterface<TLoginCase>
{
};

TEST_P(AddressBookSyncOnLogin, RunsOnceAfterLoggingInWithoutAQuestion)
{
    LogInWithStoredSettings(SyncSettings(GetParam().SyncOnLogin, false), FServer.Port());
    EXPECT_FALSE(FTimer->TimerActive());
    if (GetParam().SyncOnLogin) {
        ASSERT_EVENTUALLY(FEnded->size() == 1);
        EXPECT_GT(Ended(0), 0);
        EXPECT_EQ(SyncedCards(), Ended(0));
    } else {
        EXPECT_FALSE(FTimer->SyncUnderWay());
        ASSERT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
        QCoreApplication::processEvents();
        EXPECT_EQ(SyncedCards(), 0);
    }
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty())
        << TMessageDialogs::ShownMessages().join(u'|').toStdString();

    // Unlocking is no new login.
    LockAndUnlock();
    EXPECT_FALSE(FTimer->SyncUnderWay());
    EXPECT_EQ(FEnded->size(), GetParam().SyncOnLogin ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, AddressBookSyncOnLogin,
                         testing::Values(TLoginCase{"On", true}, TLoginCase{"Off", false}),
                         [](const testing::TestParamInfo<TLoginCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(AddressBookSyncTimer, SynchronisesEveryIntervalWhileLoggedInButNotWhileLocked)
{
    LogIn(SyncSettings(false, true, 1), FServer.Port());
    EXPECT_TRUE(FTimer->TimerActive());
    EXPECT_EQ(FTimer->IntervalMs(), cMinuteMs);
    ASSERT_EVENTUALLY(FEnded->size() >= 2);
    EXPECT_GT(Ended(0), 0);
    EXPECT_EQ(Ended(1), Ended(0));
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty())
        << TMessageDialogs::ShownMessages().join(u'|').toStdString();

    LockAndUnlock();
    EXPECT_TRUE(FTimer->TimerActive());
    // A second sync replaced the contacts of the first.
    ASSERT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
    EXPECT_EVENTUALLY(!FTimer->SyncUnderWay());
    EXPECT_EQ(SyncedCards(), Ended(0));
}

struct TConsentCase
{
    const char* Name;
    QList<bool> ByHand;
    bool Syncs;
};

class AddressBookSyncConsent : public AddressBookSyncTimer, public testing::WithParamInterface<TConsentCase>
{
};

TEST_P(AddressBookSyncConsent, RunsOnlyOnceTheUserHasCopiedTheContactsByHand)
{
    LogInWithStoredSettings(SyncSettings(true, true, 1), FServer.Port(), GetParam().ByHand);
    EXPECT_TRUE(FTimer->TimerActive());
    if (GetParam().Syncs) {
        ASSERT_EVENTUALLY(FEnded->size() >= 1);
        EXPECT_GT(Ended(0), 0);
        EXPECT_EQ(SyncedCards(), Ended(0));
        return;
    }
    // Neither the login nor the timer nor a direct call asks the server or writes a card.
    EXPECT_FALSE(FTimer->SyncUnderWay());
    EXPECT_FALSE(FTimer->SyncNow());
    EXPECT_EQ(Dispatcher().RequestsUnderWay(), 0);
    ASSERT_TRUE(Dispatcher().WaitForJobs(cWaitMs));
    QCoreApplication::processEvents();
    EXPECT_TRUE(FEnded->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(FBookFolder));
}

INSTANTIATE_TEST_SUITE_P(ByHand, AddressBookSyncConsent,
                         testing::Values(TConsentCase{"Never", {}, false}, TConsentCase{"Copied", {true}, true},
                                         TConsentCase{"CopiedThenRemoved", {true, false}, false}),
                         [](const testing::TestParamInfo<TConsentCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

TEST_F(AddressBookSyncTimer, CopyingByHandStartsItAndRemovingByHandStopsIt)
{
    LogIn(SyncSettings(false, true, 1), FServer.Port(), false);
    EXPECT_FALSE(FTimer->SyncNow());

    // The user opens the sync list of the contacts and copies them into the address book.
    Click(MainWindow(), "btnMainContacts");
    ASSERT_EVENTUALLY(MainWindow()->ContextContacts() != nullptr);
    auto* menu = Child<QListWidget>(Child(MainWindow(), "tabContacts"), "lbMenu");
    ASSERT_NE(menu, nullptr);
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < menu->count(); ++i)
        if (menu->item(i)->data(cNavigationNameRole).toString() == QLatin1String("lbiSyncAddressbook"))
            item = menu->item(i);
    ASSERT_NE(item, nullptr);
    const QRect rect = menu->visualItemRect(item);
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 30, rect.center().y()));
    auto* list = Child<TfamListContactsSync>(MainWindow(), "famListContactsSync");
    ASSERT_NE(list, nullptr);
    ASSERT_EVENTUALLY(list->MemTable()->RecordCount() > 0);
    TMessageDialogs::SetNextAnswers({mrOk});
    Click(MainWindow(), "btnAdrBookSync");
    const int copied = SyncedCards();
    ASSERT_GT(copied, 0);
    EXPECT_TRUE(Session().UiState().AutoSyncAllowed());

    // From now on the timer keeps them up to date.
    ASSERT_EVENTUALLY(FEnded->size() >= 1);
    EXPECT_EQ(Ended(0), copied);

    // The user removes them: whatever sync was under way, none brings them back.
    TMessageDialogs::SetNextAnswers({mrOk});
    Click(MainWindow(), "btnAdrBookClear");
    EXPECT_FALSE(Session().UiState().AutoSyncAllowed());
    ASSERT_EVENTUALLY(!FTimer->SyncUnderWay());
    EXPECT_EQ(SyncedCards(), 0);
    EXPECT_FALSE(FTimer->SyncNow());
    EXPECT_TRUE(MainWindow()->StatusNotice().isEmpty()) << MainWindow()->StatusNotice().toStdString();
}

struct TFileWorkCase
{
    const char* Name;
    /// The user removes the synced contacts while the cards wait to be written.
    bool RemovedMeanwhile;
};

class AddressBookSyncFileWork : public AddressBookSyncTimer, public testing::WithParamInterface<TFileWorkCase>
{
};

TEST_P(AddressBookSyncFileWork, RunsOffTheGuiThread)
{
    LogInWithStoredSettings(SyncSettings(false, false), FServer.Port());
    TPoolBlocker pool;
    ASSERT_TRUE(FTimer->SyncNow());

    // The list has come and the GUI thread goes on, while the cards wait for a thread of the pool.
    ASSERT_EVENTUALLY(Dispatcher().RequestsUnderWay() == 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(FTimer->SyncUnderWay());
    EXPECT_TRUE(FEnded->isEmpty());
    EXPECT_EQ(SyncedCards(), 0);
    if (GetParam().RemovedMeanwhile) {
        // What "Addressbuch bereinigen" does.
        Session().UiState().SetAutoSyncAllowed(false);
        TVCardAddressBook book(FBookFolder);
        EXPECT_EQ(ClearAddressBook(book), 0);
    }

    pool.Release();
    ASSERT_EVENTUALLY(FEnded->size() == 1);
    EXPECT_FALSE(FTimer->SyncUnderWay());
    EXPECT_TRUE(MainWindow()->StatusNotice().isEmpty()) << MainWindow()->StatusNotice().toStdString();
    if (GetParam().RemovedMeanwhile) {
        EXPECT_EQ(Ended(0), -1);
        EXPECT_EQ(SyncedCards(), 0);
    } else {
        EXPECT_GT(Ended(0), 0);
        EXPECT_EQ(SyncedCards(), Ended(0));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressBookSyncFileWork,
                         testing::Values(TFileWorkCase{"Writes", false}, TFileWorkCase{"RemovedMeanwhile", true}),
                         [](const testing::TestParamInfo<TFileWorkCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

struct TFailureCase
{
    const char* Name;
    bool ServerReachable;
    bool FolderBlocked;
    /// What the shown message says after the common beginning.
    const char* Reason;
};

class AddressBookSyncFailure : public AddressBookSyncTimer, public testing::WithParamInterface<TFailureCase>
{
};

TEST_P(AddressBookSyncFailure, StandsInTheStatusBarUntilASyncSucceeds)
{
    const TFailureCase& c = GetParam();
    if (c.FolderBlocked) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(FBookFolder).path()));
        QFile blocker(FBookFolder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // Nothing listens on port 1 of the loopback: every connection is refused.
    LogIn(SyncSettings(false, true, 1), c.ServerReachable ? FServer.Port() : 1);

    ASSERT_EVENTUALLY(FEnded->size() >= 3);
    for (qsizetype i = 0; i < FEnded->size(); ++i)
        EXPECT_EQ(Ended(i), -1);
    // Work the user did not start shows no box, neither for the first failure nor for later ones.
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty())
        << TMessageDialogs::ShownMessages().join(u'|').toStdString();
    const QString notice = MainWindow()->StatusNotice();
    EXPECT_TRUE(notice.startsWith(cFailure)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QString::fromUtf8(c.Reason))) << notice.toStdString();
    auto* label = MainWindow()->findChild<QLabel*>(QStringLiteral("lblStatusBarLeft"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->toolTip(), notice);
    EXPECT_FALSE(label->text().isEmpty());
    // However long the notice, the window still shrinks to a narrow width, the notice shortened.
    MainWindow()->resize(500, MainWindow()->height());
    EXPECT_EVENTUALLY(MainWindow()->width() == 500);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());

    if (!c.FolderBlocked)
        return;
    // Once a sync works again, the notice goes; the next failure brings it back.
    ASSERT_TRUE(QFile::remove(FBookFolder));
    ASSERT_EVENTUALLY(Ended(FEnded->size() - 1) > 0);
    EXPECT_TRUE(MainWindow()->StatusNotice().isEmpty());
    EXPECT_TRUE(label->text().isEmpty());
    QFile blocker(FBookFolder);
    ASSERT_TRUE(QDir(FBookFolder).removeRecursively());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EVENTUALLY(MainWindow()->StatusNotice().startsWith(cFailure));
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Causes, AddressBookSyncFailure,
                         testing::Values(TFailureCase{"ServerUnreachable", false, false, ""},
                                         TFailureCase{"FolderBlocked", true, true, "Der Adressbuch-Ordner"}),
                         [](const testing::TestParamInfo<TFailureCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

struct TIntervalCase
{
    const char* Name;
    bool Enabled;
    int32_t Minutes;
    /// The timer's interval in minutes; 0: no timer.
    int ExpectedMinutes;
};

class AddressBookSyncInterval : public AddressBookSyncTimer, public testing::WithParamInterface<TIntervalCase>
{
};

TEST_P(AddressBookSyncInterval, FollowsTheSettings)
{
    const TIntervalCase& c = GetParam();
    StartTimer(60 * 1000);
    Configure(SyncSettings(false, false), FServer.Port());
    Dispatcher().SetAppState(TAppState::asLoggedIn);
    EXPECT_FALSE(FTimer->TimerActive());

    Dispatcher().FluxDispatch(
        std::make_unique<TFluxSettingsAction>(cActionSettings, SyncSettings(false, c.Enabled, c.Minutes)));

    EXPECT_EQ(FTimer->TimerActive(), c.ExpectedMinutes > 0);
    if (c.ExpectedMinutes > 0) {
        EXPECT_EQ(FTimer->IntervalMs(), c.ExpectedMinutes * 60 * 1000);
    }
    EXPECT_FALSE(FTimer->SyncUnderWay());
}

INSTANTIATE_TEST_SUITE_P(Settings, AddressBookSyncInterval,
                         testing::Values(TIntervalCase{"Off", false, 10, 0}, TIntervalCase{"TenMinutes", true, 10, 10},
                                         TIntervalCase{"ZeroIsOneMinute", true, 0, 1},
                                         TIntervalCase{"OneDayAtMost", true, 100000, 1440}),
                         [](const testing::TestParamInfo<TIntervalCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });
} // namespace
