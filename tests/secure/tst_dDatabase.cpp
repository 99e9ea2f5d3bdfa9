/*
 * Tests TdmDatabase and the meta and data databases it owns, against the real embedded engine.
 * Each case gets a fresh temporary data folder and a TdmDatabase built from the default
 * configuration. Meta() and Data() reach the two databases: the meta one is stored unencrypted,
 * and the data one is created and opened with a key. Cases that need only a ready data database
 * copy the program's template through CopyNewDataDatabase. Cases that need a clean process run a
 * disabled case of this same executable as a child.
 */
#include "secure/dDatabase.h"

#include "core/uSupport.h"
#include "secure/uFBCryptPlugIn.h"

#include "TestDatabases.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <ibase.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A second key, different from cKey, for the wrong-key and re-create cases.
const QString cKey = cTestDataKey;
const QString cOtherKey = QStringLiteral("00112233445566778899AABBCCDDEEF0");

QByteArray ReadFile(const QString& AFileName)
{
    QFile file(AFileName);
    // EXPECT rather than ASSERT, so the case goes on. An unopened file then reads as an empty
    // array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AFileName.toStdString();
    return file.readAll();
}

mode_t FileMode(const QString& AFileName)
{
    struct stat st = {};
    EXPECT_EQ(::stat(QFile::encodeName(AFileName).constData(), &st), 0);
    // Keeps the permission, setuid, setgid and sticky bits, for comparison with values such as
    // 0600. A failed stat leaves the zeroed struct and gives 0.
    return st.st_mode & 07777;
}

// Real databases of the embedded engine in a folder of the test's own.
class TDatabaseTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Keeps the engine's lock folder below Qt's test locations instead of the user's data folder.
        QStandardPaths::setTestModeEnabled(true);
    }

    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        TDatabaseConfig config = DefaultDatabaseConfig();
        // The trailing slash is needed: database file names are appended to DataFolder directly,
        // as UpdateDatabaseFileName below does.
        config.DataFolder = FFolder.path() + QLatin1Char('/');
        FDatabase = std::make_unique<TdmDatabase>(config);
    }

    // Closes both databases inside the case, before the temporary folder is removed.
    void TearDown() override { FDatabase.reset(); }

    /// For tests about what a data database does rather than how it is made: a copy of the test program's
    /// one made database (under cKey), in place of creating one.
    void CopyNewDataDatabase()
    {
        const TDatabaseConfig config = FDatabase->Config();
        // The old TdmDatabase is destroyed first, and a new one with the same configuration
        // receives the copy.
        FDatabase.reset();
        ASSERT_FALSE(TemplateDataDatabase().isEmpty());
        FDatabase = std::make_unique<TdmDatabase>(config);
        CopyTemplateDataDatabase(*FDatabase);
    }

    TMetaDB& Meta() { return FDatabase->MetaDB(); }
    TDataDB& Data() { return FDatabase->DataDB(); }

    QString CountRows(TBaseDB& ADatabase, const QString& ATag = {})
    {
        // Returns the count as text, for example "2". A tag is bound as a parameter, never pasted
        // into the statement.
        if (ATag.isEmpty())
            return ADatabase.Connection().ExecuteScalar(QStringLiteral("SELECT COUNT(*) FROM meta")).toString();
        return ADatabase.Connection()
            .ExecuteScalar(QStringLiteral("SELECT COUNT(*) FROM meta WHERE tag = ?"), {ATag})
            .toString();
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TdmDatabase> FDatabase;
};

TEST(TDatabaseConfig, EnginePasswordIsAProgramSettingWithItsDefault)
{
    QTemporaryDir settingsFolder;
    ASSERT_TRUE(settingsFolder.isValid());
    // Points user-scope native settings at the temporary folder, so the settings written below do
    // not touch the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    EXPECT_EQ(DefaultDatabaseConfig().Password, QStringLiteral("plumtiger"));
    EXPECT_EQ(DefaultDatabaseConfig().UserName, QStringLiteral("SYSDBA"));
    {
        // The inner scope destroys the QSettings before DefaultDatabaseConfig reads again, so the
        // new password is already stored then. DefaultDatabaseConfig reads the value again on each
        // call.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tav"),
                           QStringLiteral("Quenor"));
        settings.setValue(QStringLiteral("Database/Password"), QStringLiteral("anderes"));
    }
    EXPECT_EQ(DefaultDatabaseConfig().Password, QStringLiteral("anderes"));
}

TEST_F(TDatabaseTest, TheEngineKeepsItsLockAndTraceFilesInTheOwnerOnlyRuntimeFolder)
{
    Meta().CreateDatabase();
    Meta().Connect();

    // Mapped into memory by the engine: on a full data disk a write to them would end the process with SIGBUS.
    const QString lockFolder = TFBClientLibrary::LockFolder();
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    EXPECT_TRUE(lockFolder.startsWith(runtime + QLatin1Char('/'))) << lockFolder.toStdString();
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(lockFolder).constData(), &info), 0);
    // The folder must be owner-only and owned by the effective user. It must not be empty, because
    // the engine put its files there.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_FALSE(QDir(lockFolder).entryList(QDir::Files).isEmpty());
    // Nothing but the meta database file appears in the data folder.
    EXPECT_EQ(QDir(FFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QString::fromLatin1(cMetaDatabaseFileName)});
}

TEST_F(TDatabaseTest, NoDatabaseIsAttachedWithTooLittleFreeSpace)
{
    Meta().CreateDatabase();
    TDatabaseConfig config = FDatabase->Config();
    FDatabase.reset();
    // More than any disk has free: the check, not the disk, is what this case is about; the table of damaged and
    // full data folders has the real full file system.
    config.MinimumFreeBytes = std::numeric_limits<qint64>::max();
    FDatabase = std::make_unique<TdmDatabase>(config);
    try {
        Meta().Connect();
        ADD_FAILURE() << "attached";
    } catch (const ENoSpace& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Zu wenig Speicherplatz im Datenordner \"%1")
                                               .arg(QDir::toNativeSeparators(config.DataFolder))))
            << e.what();
    }
    // The refusal comes before the attach, so the meta database stays unconnected.
    EXPECT_FALSE(Meta().Connected());
}

TEST_F(TDatabaseTest, NewMetaDatabaseHoldsExactlyMetaVersionOne)
{
    EXPECT_FALSE(Meta().DatabaseExists());
    Meta().CreateDatabase();
    EXPECT_TRUE(Meta().DatabaseExists());
    EXPECT_FALSE(Meta().Connected());
    EXPECT_EQ(CountRows(Meta()), QStringLiteral("1"));
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("METAVERSION")), QStringLiteral("1"));
    EXPECT_EQ(Meta().GetMetaVersion(), 1);
    EXPECT_TRUE(Meta().Connected()); // opened by its first statement
    EXPECT_EQ(FileMode(Meta().DatabaseFileName()), 0600);
}

TEST_F(TDatabaseTest, SettingATagTwiceLeavesOneRowUnderTheUpperCaseTag)
{
    Meta().CreateDatabase();
    Meta().SetMetaFieldValue(QStringLiteral("lasttab"), QStringLiteral("tabWorkflow"));
    Meta().SetMetaFieldValue(QStringLiteral("LastTab"), QStringLiteral("tabContacts"));
    // Tags are stored in upper case, so the second set updates the same row. The two rows are that
    // row and METAVERSION.
    EXPECT_EQ(CountRows(Meta(), QStringLiteral("LASTTAB")), QStringLiteral("1"));
    EXPECT_EQ(CountRows(Meta()), QStringLiteral("2"));
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("LASTTAB")), QStringLiteral("tabContacts"));
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("lasttab")), QStringLiteral("tabContacts"));
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("NOSUCHTAG"), QStringLiteral("fallback")),
              QStringLiteral("fallback"));
}

TEST_F(TDatabaseTest, TypedAccessorsUseTheStoredEncodings)
{
    Meta().CreateDatabase();
    Meta().SetMetaFieldValue(QStringLiteral("Number"), int32_t(-42));
    Meta().SetMetaFieldValue(QStringLiteral("Flag"), true);
    const QDateTime when(QDate(2024, 5, 17), QTime(10, 30, 15, 250));
    Meta().SetMetaFieldValue(QStringLiteral("When"), when);
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("NUMBER")), QStringLiteral("-42"));
    // A stored true reads back as "-1".
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("FLAG")), QStringLiteral("-1"));
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("WHEN")), EncodeMetaDateTime(when));
    EXPECT_EQ(Meta().GetMetaFieldValueAsInt(QStringLiteral("number"), 0), -42);
    EXPECT_TRUE(Meta().GetMetaFieldValueAsBool(QStringLiteral("flag"), false));
    // Milliseconds are lost on reading back: 10:30:15.250 comes back as 10:30:15.000.
    EXPECT_EQ(Meta().GetMetaFieldValueAsDateTime(QStringLiteral("when"), {}), when.addMSecs(-250));
    // A missing tag yields the given default for each type.
    EXPECT_EQ(Meta().GetMetaFieldValueAsInt(QStringLiteral("missing"), 7), 7);
    EXPECT_FALSE(Meta().GetMetaFieldValueAsBool(QStringLiteral("missing"), false));
    Meta().SetMetaFieldValue(QStringLiteral("Text"), QStringLiteral("abc"));
    EXPECT_THROW_MSG((void)Meta().GetMetaFieldValueAsInt(QStringLiteral("Text"), 0), EConvertError,
                     QStringLiteral("'abc' ist kein gültiger Integerwert"));
}

TEST_F(TDatabaseTest, ValueOverTwoThousandCharactersIsRefusedByTheEngineAndChangesNothing)
{
    Meta().CreateDatabase();
    Meta().SetMetaFieldValue(QStringLiteral("KEEP"), QStringLiteral("old"));
    // 2000 copies of ä take 4000 bytes in UTF-8 and are still stored. The limit counts characters.
    const QString longest(2000, QChar(0x00E4));
    Meta().SetMetaFieldValue(QStringLiteral("LONGEST"), longest);
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("LONGEST")), longest);

    const QString tooLong(2001, QLatin1Char('x'));
    try {
        Meta().SetMetaFieldValue(QStringLiteral("KEEP"), tooLong);
        ADD_FAILURE() << "a value of 2001 characters was stored";
    } catch (const EFirebirdError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("string right truncation"))) << e.what();
    }
    // An insert of a new tag is refused like the update was. KEEP keeps "old", and the rows stay
    // at 3: METAVERSION, KEEP and LONGEST.
    EXPECT_THROW((Meta().SetMetaFieldValue(QStringLiteral("NEWTAG"), tooLong)), EFirebirdError);
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("KEEP")), QStringLiteral("old"));
    EXPECT_EQ(CountRows(Meta()), QStringLiteral("3"));
}

TEST_F(TDatabaseTest, ValuesAreBoundNotPastedIntoTheStatement)
{
    Meta().CreateDatabase();
    const QString hostile = QStringLiteral("x'; DELETE FROM meta; --");
    // The same text serves as tag and value. Both are bound, so the table ends with 2 rows:
    // METAVERSION and this one.
    Meta().SetMetaFieldValue(hostile, hostile);
    EXPECT_EQ(Meta().GetMetaFieldValue(hostile), hostile);
    EXPECT_EQ(CountRows(Meta()), QStringLiteral("2"));
}

TEST_F(TDatabaseTest, NewMetaDatabaseLoadsTheSettingsDefaults)
{
    Meta().CreateDatabase();
    TSettings expected;
    expected.LockAppTimeout = 10;
    expected.UseTouchID = false;
    expected.UseStyle = false;
    expected.SyncIntervalEnabled = true;
    expected.SyncInterval = 10;
    expected.SyncOnLogin = true;
    expected.SyncWithoutWifi = false;
    expected.InboxCheckInterval = 5;
    EXPECT_EQ(Meta().LoadSettings(), expected);
}

TEST_F(TDatabaseTest, SettingsSurviveReopeningWithoutTheirUnstoredFields)
{
    Meta().CreateDatabase();
    TSettings settings;
    settings.LockAppTimeout = 25;
    settings.TouchIDSupported = true;
    settings.UseTouchID = true;
    settings.GlobalIDMode = TGlobalIDMode::gimBothID;
    settings.GlobalIDModeHeader = QStringLiteral("Beide");
    settings.LastBrowsingDir = QStringLiteral("/home/anna/Dokumente");
    settings.UseStyle = true;
    settings.SyncIntervalEnabled = false;
    settings.SyncInterval = 1440;
    settings.SyncOnLogin = false;
    settings.SyncWithoutWifi = true;
    settings.InboxCheckInterval = 0;
    Meta().SaveSettings(settings);
    EXPECT_EQ(Meta().GetMetaFieldValue(QStringLiteral("settingsusestyle")), QStringLiteral("-1"));
    Meta().Disconnect();

    // TouchIDSupported, GlobalIDMode and GlobalIDModeHeader are not stored, so after reopening
    // they come back with their defaults.
    TSettings expected = settings;
    expected.TouchIDSupported = false;
    expected.GlobalIDMode = TGlobalIDMode::gimDefaultOnlyTopID;
    expected.GlobalIDModeHeader.clear();
    EXPECT_EQ(Meta().LoadSettings(), expected);
    // 10 rows: METAVERSION plus the nine stored settings.
    EXPECT_EQ(CountRows(Meta()), QStringLiteral("10"));
}

TEST_F(TDatabaseTest, UndecodableStoredBooleanFailsTheLoad)
{
    Meta().CreateDatabase();
    Meta().SetMetaFieldValue(QStringLiteral("SETTINGSUSESTYLE"), QStringLiteral("2"));
    // "2" is accepted and reads as true; only text that is not a number is refused.
    EXPECT_TRUE(Meta().LoadSettings().UseStyle);
    Meta().SetMetaFieldValue(QStringLiteral("SETTINGSUSESTYLE"), QStringLiteral("yes"));
    EXPECT_THROW_MSG((void)Meta().LoadSettings(), EConvertError,
                     QStringLiteral("'yes' ist kein gültiger boolescher Wert"));
}

TEST_F(TDatabaseTest, MissingScriptResourceIsReportedAndTheVersionWriteFails)
{
    // Replaces the schema with a script resource that does not exist, so no META table is created
    // and the METAVERSION write that follows must fail.
    class TMetaDBWithoutScript : public TMetaDB
    {
    public:
        using TMetaDB::TMetaDB;
        void CreateSchema() override
        {
            RunResourceScript(QStringLiteral("SQL_NOSUCHSCRIPT"));
            SetMetaFieldValue(QStringLiteral("METAVERSION"), int32_t(1));
        }
        void UpdateDatabaseFileName() override
        {
            // Its own file in the test's data folder, so no file of Meta() is touched.
            Connection().Params().Database = Config().DataFolder + QStringLiteral("noscript.fdb");
        }
    };
    QStringList reported;
    const int observer = AddLogObserver([&reported](const QString& ALine) {
        if (ALine.contains(QStringLiteral("Fehler bei GetResourceAsString: ")))
            reported.append(ALine.mid(ALine.indexOf(QStringLiteral("Fehler bei GetResourceAsString: "))));
    });
    // A connection of its own, separate from FDatabase's.
    TFBConnection connection;
    TMetaDBWithoutScript database(connection, FDatabase->Config());
    database.UpdateDatabaseFileName();
    try {
        database.CreateDatabase();
        ADD_FAILURE() << "created a database without its table";
    } catch (const EFirebirdError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("META"))) << e.what();
    }
    // Removed before any assertion can return from the case, so the observer never outlives the
    // local list it fills.
    RemoveLogObserver(observer);
    // The missing resource is logged exactly once.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.first().startsWith(QStringLiteral("Fehler bei GetResourceAsString: ")))
        << reported.first().toStdString();
    EXPECT_FALSE(database.Connected());
}

TEST_F(TDatabaseTest, ConnectionWithoutDriverLinkIsRefused)
{
    // An unknown driver ID makes CreateDatabase fail before any file is made.
    Meta().Connection().Params().DriverID = QStringLiteral("Interbase");
    EXPECT_THROW_MSG(Meta().CreateDatabase(), Exception, QStringLiteral("DriverLink \"Interbase\" nicht gefunden"));
}

TEST_F(TDatabaseTest, FirstConnectionOfTheProcessRegistersThePlugInBeforeTheEngineLoads)
{
    // The registration happens once per process. When an earlier case in this process already made
    // it, this case cannot watch it happen.
    if (FBCryptPlugInMaster())
        GTEST_SKIP() << "needs a process of its own (CTest runs every case alone)";
    Meta().CreateDatabase();
    ASSERT_NE(FBCryptPlugInMaster(), nullptr);
    EXPECT_TRUE(FBCryptPlugInKey().isEmpty()); // the meta database hands over the empty key
    // Encryption only works when the engine took the registration, which it does before its first attach.
    Data().CreateDatabase(cKey);
    Data().Connect(cKey);
    EXPECT_EQ(Data().Connection().DatabaseInfoInteger(fb_info_crypt_state), fb_info_crypt_encrypted);
}

TEST_F(TDatabaseTest, DataDatabaseIsEncryptedAndOpensOnlyWithItsKey)
{
    Meta().CreateDatabase();
    Data().CreateDatabase(cKey);
    // Creating leaves the data database closed, and its file is owner read/write only.
    EXPECT_FALSE(Data().Connected());
    EXPECT_EQ(FileMode(Data().DatabaseFileName()), 0600);

    Data().Connect(cKey);
    EXPECT_EQ(Data().Connection().DatabaseInfoInteger(fb_info_crypt_state), fb_info_crypt_encrypted);
    EXPECT_EQ(Data().GetMetaVersion(), 1);
    EXPECT_EQ(CountRows(Data()), QStringLiteral("1"));
    Data().Disconnect();

    try {
        // A different key must fail with the engine's own message.
        Data().Connect(cOtherKey);
        ADD_FAILURE() << "the data database opened under a wrong key";
    } catch (const EFirebirdError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid crypt key"));
    }
    // Disconnect after the failed attempt, so the following Connect with the right key starts from
    // a closed state.
    Data().Disconnect();
    Data().Connect(cKey);
    EXPECT_EQ(Data().GetMetaVersion(), 1);
}

// A signal that interrupted some earlier call of the thread leaves EINTR in errno; the event loop carries on
// and later closes the databases on its way out. Closing must still end (it once spun for ever in the engine).
// The closing runs in a process of its own, which is ended when it does not finish in time.
TEST_F(TDatabaseTest, ClosingEndsWithAnInterruptedCallLeftInErrno)
{
    QProcess child;
    // The child finds the folder to use through QUENOR_TEST_FOLDER.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUENOR_TEST_FOLDER"), FFolder.path());
    child.setProcessEnvironment(environment);
    // Merged channels let the output below hold gtest's summary together with any error text.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same executable, limited to the disabled case, which runs only because of the
    // also-run-disabled flag.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=TDatabaseTest.DISABLED_CloseWithAnInterruptedCallLeftInErrno")});
    ASSERT_TRUE(child.waitForStarted());
    // 30 seconds. When closing hangs, the child is killed and the case fails with its output.
    const bool ended = child.waitForFinished(30000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray output = child.readAll();
    ASSERT_TRUE(ended) << "closing the databases did not end\n" << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST_F(TDatabaseTest, DISABLED_CloseWithAnInterruptedCallLeftInErrno)
{
    const QString folder = qEnvironmentVariable("QUENOR_TEST_FOLDER");
    // Refuses to run on its own, without the parent's folder.
    ASSERT_FALSE(folder.isEmpty()) << "runs only as the child of ClosingEndsWithAnInterruptedCallLeftInErrno";
    TDatabaseConfig config = FDatabase->Config();
    FDatabase.reset();
    config.DataFolder = folder + QLatin1Char('/');
    FDatabase = std::make_unique<TdmDatabase>(config);
    Meta().CreateDatabase();
    Meta().Connect();
    Data().CreateDatabase(cKey);
    Data().Connect(cKey);
    Data().SetMetaFieldValue(QStringLiteral("LASTTAB"), QStringLiteral("tabWorkplace"));
    EXPECT_EQ(Data().GetMetaFieldValue(QStringLiteral("LASTTAB"), QString()), QStringLiteral("tabWorkplace"));

    // EINTR is set before each of the three closing steps: data, meta and the whole TdmDatabase.
    // Each step must still return.
    errno = EINTR;
    Data().Disconnect();
    errno = EINTR;
    Meta().Disconnect();
    errno = EINTR;
    FDatabase.reset();
}

TEST_F(TDatabaseTest, TheKeyStringIsHandedOutInABufferTheCallerCanWipe)
{
    Meta().CreateDatabase();
    CopyNewDataDatabase();
    Data().Connect(cKey);
    // The copy must not share its buffer with the database. Otherwise wiping it would only drop a
    // reference and leave the key in memory.
    QString key = Data().GetCryptKey();
    EXPECT_EQ(key, cKey);
    // Shared with the database, a wipe of this string would only drop a reference.
    EXPECT_TRUE(key.isDetached());
    const QChar* buffer = key.constData();
    WipeKeyMaterial(key);
    // The wipe works in place: same buffer, first character now 0.
    EXPECT_EQ(key.constData(), buffer);
    EXPECT_EQ(buffer[0].unicode(), 0);
    // The database keeps its own key and opens again with it.
    EXPECT_EQ(Data().GetCryptKey(), cKey);
    Data().Disconnect();
    Data().Connect(cKey);
    EXPECT_EQ(Data().GetMetaVersion(), 1);
}

TEST_F(TDatabaseTest, ConnectionSettingsDefaultAndRoundTrip)
{
    Meta().CreateDatabase();
    CopyNewDataDatabase();
    Data().Connect(cKey);
    TConnectionSettings expected;
    // The defaults a new data database returns.
    expected.Server = QStringLiteral("http://127.0.0.1");
    expected.Port = 55001;
    expected.UseSSL = false;
    EXPECT_EQ(Data().LoadConnectionSettings(), expected);

    TConnectionSettings settings;
    settings.Server = QStringLiteral("https://dms.example.org");
    settings.Port = 443;
    settings.UseSSL = true;
    settings.Username = QStringLiteral("anna");
    settings.Password = QStringLiteral("geheim");
    Data().SaveConnectionSettings(settings);
    Data().Disconnect();
    Data().Connect(cKey);
    EXPECT_EQ(Data().LoadConnectionSettings(), settings);
}

// The plain text of a stored value never reaches the encrypted file, while the unencrypted meta file shows it.
TEST_F(TDatabaseTest, StoredTextIsAbsentFromTheEncryptedFileButVisibleInTheMetaFile)
{
    const QString marker = QStringLiteral("QuenorMarkierungBenutzer7Q3Z");
    Meta().CreateDatabase();
    Data().CreateDatabase(cKey);
    Data().Connect(cKey);
    TConnectionSettings settings;
    settings.Username = marker;
    Data().SaveConnectionSettings(settings);
    EXPECT_EQ(Data().LoadConnectionSettings().Username, marker);
    Data().Disconnect();
    Meta().SetMetaFieldValue(QStringLiteral("PROBE"), marker);
    Meta().Disconnect();

    const QByteArray needle = marker.toUtf8();
    const QByteArray dataFile = ReadFile(Data().DatabaseFileName());
    // More than 4096 bytes, so an empty or failed read cannot pass the absence checks below.
    EXPECT_GT(dataFile.size(), 4096);
    EXPECT_FALSE(dataFile.contains(needle));
    // Neither the value nor its tag appears in the encrypted file in plain form.
    EXPECT_FALSE(dataFile.contains(QByteArray("SETTINGSCONNECTIONUSERNAME")));
    // The same marker is readable in the unencrypted meta file, so the check above is not passing
    // just because the value was never written.
    EXPECT_TRUE(ReadFile(Meta().DatabaseFileName()).contains(needle));
}

TEST_F(TDatabaseTest, QueriesGiveIntegersTextsNullsAndBinaryBlobsWhole)
{
    Meta().CreateDatabase();
    CopyNewDataDatabase();
    Data().Connect(cKey);
    TFBConnection& db = Data().Connection();
    db.Execute(QStringLiteral("CREATE TABLE probe (id INTEGER, name VARCHAR(20), data BLOB SUB_TYPE 0)"));
    // Several segments long, with zeros and every other byte value.
    QByteArray blob(200000, '\0');
    for (qsizetype i = 0; i < blob.size(); ++i)
        blob[i] = char((i * 7) % 256);
    db.Execute(QStringLiteral("INSERT INTO probe (id, name, data) VALUES (?, ?, ?)"),
               {1, QStringLiteral("Müller"), blob});
    db.Execute(QStringLiteral("INSERT INTO probe (id, name, data) VALUES (?, ?, ?)"), {2, QVariant(), QByteArray()});
    db.Execute(QStringLiteral("INSERT INTO probe (id, name, data) VALUES (?, ?, ?)"),
               {3, QStringLiteral(""), QVariant()});

    const QList<QVariantList> rows = db.Query(QStringLiteral("SELECT id, name, data FROM probe ORDER BY id"));
    ASSERT_EQ(rows.size(), 3);
    // INTEGER columns come back as LongLong.
    EXPECT_EQ(rows[0][0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(rows[0][0].toLongLong(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Müller"));
    EXPECT_EQ(rows[0][2].typeId(), QMetaType::QByteArray);
    EXPECT_TRUE(rows[0][2].toByteArray() == blob);
    EXPECT_TRUE(rows[1][1].isNull());
    // An empty blob comes back empty but not null, and an empty string comes back non-null too;
    // only SQL NULL is null.
    EXPECT_EQ(rows[1][2].toByteArray(), QByteArray());
    EXPECT_FALSE(rows[1][2].isNull());
    EXPECT_EQ(rows[2][1].toString(), QString());
    EXPECT_FALSE(rows[2][1].isNull());
    EXPECT_TRUE(rows[2][2].isNull());
    // A query with no matching rows gives an empty list.
    EXPECT_TRUE(db.Query(QStringLiteral("SELECT id FROM probe WHERE id > ?"), {3}).isEmpty());
}

TEST_F(TDatabaseTest, ADataDatabaseWithoutTheOfflineTablesGetsThemWhenItOpens)
{
    Meta().CreateDatabase();
    CopyNewDataDatabase();
    Data().Connect(cKey);
    const QString count = QStringLiteral(
        "SELECT COUNT(*) FROM rdb$relations WHERE rdb$relation_name IN ('OFFLINE_CACHE', 'OFFLINE_PIN')");
    EXPECT_EQ(Data().Connection().ExecuteScalar(count).toInt(), 2);
    // As a database made before the offline copies existed: the same version, only the key/value table.
    Data().Connection().Execute(QStringLiteral("DROP TABLE offline_cache"));
    Data().Connection().Execute(QStringLiteral("DROP TABLE offline_pin"));
    Data().Disconnect();
    Data().Connect(cKey);
    // Connecting created both tables again, and left the version and the single meta row as they
    // were.
    EXPECT_EQ(Data().Connection().ExecuteScalar(count).toInt(), 2);
    EXPECT_EQ(Data().GetMetaVersion(), 1);
    EXPECT_EQ(CountRows(Data()), QStringLiteral("1"));
}

// One stored METAVERSION and the error Connect must report for it. Stored null means the row is
// deleted.
struct TVersionCase
{
    const char* Name;
    const char* Stored; // nullptr: no METAVERSION row
    const char* Error;
};

void PrintTo(const TVersionCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TDataVersionTest : public TDatabaseTest, public testing::WithParamInterface<TVersionCase>
{
};

TEST_P(TDataVersionTest, ConnectChecksTheSchemaVersionAndStaysOpen)
{
    const TVersionCase& row = GetParam();
    Meta().CreateDatabase();
    CopyNewDataDatabase();
    Data().Connect(cKey);
    if (row.Stored)
        Data().SetMetaFieldValue(QStringLiteral("METAVERSION"), QString::fromUtf8(row.Stored));
    else
        Data().Connection().Execute(QStringLiteral("DELETE FROM meta WHERE tag = ?"), {QStringLiteral("METAVERSION")});
    Data().Disconnect();
    // The check fails after the attach. The connection stays open, as the next line expects.
    EXPECT_THROW_MSG(Data().Connect(cKey), EDatabaseError, QString::fromUtf8(row.Error));
    EXPECT_TRUE(Data().Connected());
}

// A version above 1 fails as an update error. A missing row, text that is not a number, or 0 fails
// as an invalid version.
INSTANTIATE_TEST_SUITE_P(Versions, TDataVersionTest,
                         testing::Values(TVersionCase{"Newer", "2", "Fehler beim Datenbank-Update"},
                                         TVersionCase{"Missing", nullptr, "Ungültige Datenbankversion"},
                                         TVersionCase{"NotANumber", "eins", "Ungültige Datenbankversion"},
                                         TVersionCase{"Zero", "0", "Ungültige Datenbankversion"}),
                         [](const testing::TestParamInfo<TVersionCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

TEST_F(TDatabaseTest, CreatingOverAnExistingFileWipesTheOldBytesFirst)
{
    Meta().CreateDatabase();
    Data().CreateDatabase(cKey);
    // A second name for the old file keeps its bytes reachable after the first name is deleted.
    const QString oldBytes = FFolder.path() + QStringLiteral("/old.fdb");
    // A hard link keeps the old file's contents reachable after CreateDatabase removes the first
    // name.
    ASSERT_EQ(::link(QFile::encodeName(Data().DatabaseFileName()).constData(), QFile::encodeName(oldBytes).constData()),
              0);
    const qint64 oldSize = QFileInfo(oldBytes).size();

    Data().CreateDatabase(cOtherKey);
    const QByteArray old = ReadFile(oldBytes);
    EXPECT_EQ(old.size(), oldSize);
    // The old contents were overwritten with zeros, keeping their size, before the new database
    // was created. The new one then opens with cOtherKey.
    EXPECT_EQ(old.count('\0'), old.size());
    Data().Connect(cOtherKey);
    EXPECT_EQ(Data().GetMetaVersion(), 1);
}

} // namespace
