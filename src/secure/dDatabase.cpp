/*
 * Manages the two local Firebird databases: an unencrypted meta database and a page-encrypted data
 * database, both storing settings as tagged texts in a table meta. TdmDatabase copies the
 * configuration, prepares the data folder and binds one database object to each of its two
 * connections, pointing each at its file. Each database object installs a hook that runs before
 * every opening. The hook checks free space and hands the key to the crypt plugin. TDataDB creates
 * its file by opening with the create flag, requesting encryption and polling until the engine
 * reports it done, then reopening to run the schema script. Connect checks the stored schema
 * version.
 */
#include "dDatabase.h"

#include "core/uSupport.h"
#include "uFBCryptPlugIn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>
#include <QThread>

#include <ibase.h>

#include <sys/stat.h>

// Resources of a static library register only when something refers to them.
static void InitSqlResources()
{
    // Makes the sql resource with the creation scripts reachable; TdmDatabase's constructor calls
    // this before any script can run.
    Q_INIT_RESOURCE(sql);
}

namespace {

// With a 10 ms interval and the 60000 ms limit below, CreateDatabase polls the crypt state at most
// about 6000 times.
constexpr int cCryptPollIntervalMs = 10;
// The engine encrypts a new, empty database in well under a second; a state that never arrives means the
// engine's crypt thread failed, and waiting longer would hang the app.
constexpr qint64 cCryptTimeoutMs = 60000;

// The tag is bound as a parameter in all three statements; SetMetaFieldValue tries the UPDATE
// first and falls back to the INSERT.
const QString cSelectMeta = QStringLiteral("SELECT val FROM meta WHERE tag = ?");
const QString cUpdateMeta = QStringLiteral("UPDATE meta SET val = ? WHERE tag = ?");
const QString cInsertMeta = QStringLiteral("INSERT INTO meta (tag, val) VALUES (?, ?)");

// The lock table and the trace and monitoring files start at about a megabyte together.
constexpr qint64 cMinimumLockFolderBytes = 2 * 1024 * 1024;

// Bytes in binary megabytes with one decimal, for the no-space message: 1572864 gives "1.5", and
// the 8388608-byte default minimum gives "8.0".
QString Megabytes(qint64 ABytes)
{
    return QString::number(double(ABytes) / (1024 * 1024), 'f', 1);
}

} // namespace

TDatabaseConfig DefaultDatabaseConfig()
{
    // Only the password comes from the native user settings; the folder and library come from the
    // support functions.
    TDatabaseConfig config;
    config.DataFolder = GetLocalDataPath();
    config.LibraryName = TFBClientLibrary::DefaultLibraryName();
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tav"),
                             QStringLiteral("Quenor"));
    config.Password =
        settings.value(QLatin1String(cDatabasePasswordSetting), QLatin1String(cDefaultDatabasePassword)).toString();
    return config;
}

void RequireFreeSpace(const QString& AFolder, qint64 AMinimum, const QString& AFolderKind)
{
    const QStorageInfo storage(AFolder);
    // A folder whose storage is invalid or not ready passes without a check.
    if (!storage.isValid() || !storage.isReady())
        return;
    const qint64 available = storage.bytesAvailable();
    // A negative count means the size is unknown and also passes. For example, 5 MB free against
    // the 8 MB default minimum falls through and throws.
    if (available < 0 || available >= AMinimum)
        return;
    throw ENoSpace(QStringLiteral("Zu wenig Speicherplatz im %1 \"%2\": frei sind %3 MB, nötig sind mindestens %4 MB. "
                                  "Bitte geben Sie Speicherplatz frei und versuchen Sie es erneut.")
                       .arg(AFolderKind, QDir::toNativeSeparators(AFolder), Megabytes(available), Megabytes(AMinimum)));
}

// TBaseDB

TBaseDB::TBaseDB(TFBConnection& AConnection, const TDatabaseConfig& AConfig)
    : FConnection(AConnection)
    , FConfig(AConfig)
{
    // The hook captures this, so it must not outlive the object; the destructor clears it.
    FConnection.SetBeforeConnect([this](TFBConnection& AOpening) { BeforeConnect(AOpening); });
    // The driver, character set, page size and credentials are set once here; each later Open uses
    // these parameters.
    TFBConnection::TParams& params = FConnection.Params();
    params.DriverID = QString::fromLatin1(TFBDriverLink::cDriverID);
    params.CharacterSet = QStringLiteral("UTF8");
    params.PageSize = 4096;
    params.UserName = FConfig.UserName;
    params.Password = FConfig.Password;
}

TBaseDB::~TBaseDB()
{
    // The connection belongs to TdmDatabase and outlives this object; a later Open would otherwise
    // call into a destroyed one.
    FConnection.SetBeforeConnect({});
}

// Every opening hands this database's key string to the plugin first; the first one of the process also
// loads the engine and registers the plugin, before the engine loads any plugin module of its own.
void TBaseDB::BeforeConnect(TFBConnection& AConnection)
{
    RequireFreeSpace(FConfig.DataFolder, FConfig.MinimumFreeBytes, QStringLiteral("Datenordner"));
    // The lock folder is checked only when Master() yields a value, which is not yet the case on
    // the first opening of the process.
    if (TFBClientLibrary::Master())
        RequireFreeSpace(TFBClientLibrary::LockFolder(), cMinimumLockFolderBytes, QStringLiteral("Laufzeitordner"));
    const QString driverID = AConnection.Params().DriverID;
    const TFBDriverLink* link = TFBDriverLink::Find(driverID);
    if (!link)
        throw Exception(QStringLiteral("DriverLink \"%1\" nicht gefunden").arg(driverID));
    // The key is wiped on both the success and the exception path, so no copy stays behind after
    // the plugin has it.
    QString key = GetCryptKey();
    try {
        RegisterFBCryptPlugIn(key, link->VendorLib());
    } catch (...) {
        WipeKeyMaterial(key);
        throw;
    }
    WipeKeyMaterial(key);
}

void TBaseDB::Disconnect()
{
    FConnection.Close();
}

bool TBaseDB::DatabaseExists() const
{
    // An empty file name answers false without touching the file system.
    const QString fileName = DatabaseFileName();
    return !fileName.isEmpty() && QFileInfo(fileName).isFile();
}

std::optional<QString> TBaseDB::LookupMetaFieldValue(const QString& ATag)
{
    const QVariant value = FConnection.ExecuteScalar(cSelectMeta, {NormalizeMetaTag(ATag)});
    // A null result, whether there is no row or the value is NULL, counts as absent so that the
    // caller's default applies.
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

QString TBaseDB::GetMetaFieldValue(const QString& ATag, const QString& ADefaultValue)
{
    return LookupMetaFieldValue(ATag).value_or(ADefaultValue);
}

int32_t TBaseDB::GetMetaFieldValueAsInt(const QString& ATag, int32_t ADefaultValue)
{
    // The default is encoded and decoded again, so a missing tag and a stored one take the same
    // decode path. A stored text that does not decode raises.
    return DecodeMetaInteger(GetMetaFieldValue(ATag, EncodeMetaInteger(ADefaultValue)));
}

bool TBaseDB::GetMetaFieldValueAsBool(const QString& ATag, bool ADefaultValue)
{
    return DecodeMetaBoolean(GetMetaFieldValue(ATag, EncodeMetaBoolean(ADefaultValue)));
}

QDateTime TBaseDB::GetMetaFieldValueAsDateTime(const QString& ATag, const QDateTime& ADefaultValue)
{
    const std::optional<QString> text = LookupMetaFieldValue(ATag);
    // Unlike the integer and boolean getters, the default is returned as is and only stored text
    // is decoded.
    return text ? DecodeMetaDateTime(*text) : ADefaultValue;
}

int32_t TBaseDB::GetMetaVersion()
{
    try {
        // Any Exception becomes -1, for example a database without a meta table, so callers can
        // treat it like a missing version.
        return GetMetaFieldValueAsInt(QString::fromLatin1(cTagMetaVersion), -1);
    } catch (const Exception&) {
        return -1;
    }
}

void TBaseDB::SetMetaFieldValue(const QString& ATag, const QString& AValue)
{
    const QString tag = NormalizeMetaTag(ATag);
    // An update that touches no row means the tag is new: the first save of a tag inserts, and
    // later saves update the one row.
    if (FConnection.Execute(cUpdateMeta, {AValue, tag}) == 0)
        FConnection.Execute(cInsertMeta, {tag, AValue});
}

void TBaseDB::SetMetaFieldValue(const QString& ATag, int32_t AValue)
{
    SetMetaFieldValue(ATag, EncodeMetaInteger(AValue));
}

void TBaseDB::SetMetaFieldValue(const QString& ATag, bool AValue)
{
    SetMetaFieldValue(ATag, EncodeMetaBoolean(AValue));
}

void TBaseDB::SetMetaFieldValue(const QString& ATag, const QDateTime& AValue)
{
    SetMetaFieldValue(ATag, EncodeMetaDateTime(AValue));
}

void TBaseDB::RunResourceScript(const QString& AResourceName)
{
    FConnection.ExecuteScript(GetResourceAsString(AResourceName));
}

void TBaseDB::WipeDatabaseFile()
{
    SecureDeleteFile(DatabaseFileName());
}

// TMetaDB

void TMetaDB::CreateSchema()
{
    RunResourceScript(QStringLiteral("SQL_CREATEMETADATABASESCRIPT"));
    // A new meta database starts at schema version 1.
    SetMetaFieldValue(QString::fromLatin1(cTagMetaVersion), int32_t(1));
}

void TMetaDB::UpdateDatabaseFileName()
{
    Connection().Params().Database = Config().DataFolder + QLatin1String(cMetaDatabaseFileName);
}

void TMetaDB::CreateDatabase()
{
    // Closing before the wipe leaves no attachment on the file being replaced.
    Disconnect();
    WipeDatabaseFile();
    TFBConnection::TParams& params = Connection().Params();
    // The create flag is set for this one Open only. It is cleared on both paths so that later
    // openings attach rather than create.
    params.CreateDatabase = true;
    try {
        Connection().Open();
        params.CreateDatabase = false;
        CreateSchema();
    } catch (...) {
        params.CreateDatabase = false;
        try {
            Disconnect();
        } catch (const Exception&) {
            // The first error is the one worth reporting.
        }
        // Rethrows the original error after the cleanup, whose own failure is swallowed.
        throw;
    }
    Disconnect();
}

void TMetaDB::Connect()
{
    Connection().Open();
}

TSettings TMetaDB::LoadSettings()
{
    TSettings settings;
    settings.LockAppTimeout = GetMetaFieldValueAsInt(QLatin1String(cTagSettingsLockAppTimeout), cDefaultLockAppTimeout);
    settings.UseTouchID = GetMetaFieldValueAsBool(QLatin1String(cTagSettingsUseTouchID), cDefaultUseTouchID);
    settings.UseStyle = GetMetaFieldValueAsBool(QLatin1String(cTagSettingsUseStyle), cDefaultUseStyle);
    settings.LastBrowsingDir = GetMetaFieldValue(QLatin1String(cTagSettingsLastBrowsingDir));
    settings.SyncIntervalEnabled =
        GetMetaFieldValueAsBool(QLatin1String(cTagSettingsSyncIntervalEnabled), cDefaultSyncIntervalEnabled);
    settings.SyncInterval = GetMetaFieldValueAsInt(QLatin1String(cTagSettingsSyncInterval), cDefaultSyncInterval);
    settings.SyncOnLogin = GetMetaFieldValueAsBool(QLatin1String(cTagSettingsSyncOnLogin), cDefaultSyncOnLogin);
    settings.SyncWithoutWifi =
        GetMetaFieldValueAsBool(QLatin1String(cTagSettingsSyncWithoutWifi), cDefaultSyncWithoutWifi);
    settings.InboxCheckInterval =
        GetMetaFieldValueAsInt(QLatin1String(cTagSettingsInboxCheckInterval), cDefaultInboxCheckInterval);
    return settings;
}

void TMetaDB::SaveSettings(const TSettings& ASettings)
{
    SetMetaFieldValue(QLatin1String(cTagSettingsLockAppTimeout), ASettings.LockAppTimeout);
    SetMetaFieldValue(QLatin1String(cTagSettingsUseTouchID), ASettings.UseTouchID);
    SetMetaFieldValue(QLatin1String(cTagSettingsUseStyle), ASettings.UseStyle);
    SetMetaFieldValue(QLatin1String(cTagSettingsLastBrowsingDir), ASettings.LastBrowsingDir);
    SetMetaFieldValue(QLatin1String(cTagSettingsSyncIntervalEnabled), ASettings.SyncIntervalEnabled);
    SetMetaFieldValue(QLatin1String(cTagSettingsSyncInterval), ASettings.SyncInterval);
    SetMetaFieldValue(QLatin1String(cTagSettingsSyncOnLogin), ASettings.SyncOnLogin);
    SetMetaFieldValue(QLatin1String(cTagSettingsSyncWithoutWifi), ASettings.SyncWithoutWifi);
    SetMetaFieldValue(QLatin1String(cTagSettingsInboxCheckInterval), ASettings.InboxCheckInterval);
}

// TDataDB

TDataDB::~TDataDB() = default;

QString TDataDB::GetCryptKey() const
{
    // Reads the stored UTF-16 bytes back as QChars, two bytes each: a 32-character key is held as
    // 64 bytes and comes back as 32 characters.
    return QString(reinterpret_cast<const QChar*>(FDBKey.Data()), qsizetype(FDBKey.Size() / sizeof(QChar)));
}

void TDataDB::SetKey(const QString& aCryptKey)
{
    // Copies the string's UTF-16 code units into FDBKey, so BeforeConnect can hand them to the
    // plugin through GetCryptKey on the next Open.
    FDBKey = TSecureBytes(aCryptKey.constData(), size_t(aCryptKey.size()) * sizeof(QChar));
}

void TDataDB::CreateSchema()
{
    RunResourceScript(QStringLiteral("SQL_CREATEDATABASESCRIPT"));
    SetMetaFieldValue(QString::fromLatin1(cTagMetaVersion), int32_t(1));
    // A new database gets the offline tables at once instead of on its next opening.
    EnsureOfflineTables();
}

void TDataDB::EnsureOfflineTables()
{
    // The offline tables only add to version 1: a database made before them gets them on its next opening, and a
    // program without them still opens the database.
    const QVariant present = Connection().ExecuteScalar(
        QStringLiteral("SELECT COUNT(*) FROM rdb$relations WHERE rdb$relation_name = 'OFFLINE_CACHE'"));
    // A count of zero runs the creation script; a database that already has OFFLINE_CACHE is left
    // as it is.
    if (present.toInt() == 0)
        RunResourceScript(QStringLiteral("SQL_CREATEOFFLINECACHESCRIPT"));
}

void TDataDB::UpdateDatabaseFileName()
{
    Connection().Params().Database = Config().DataFolder + QLatin1String(cDataDatabaseFileName);
}

void TDataDB::CreateDatabase(const QString& aCryptKey)
{
    // An attachment still open under the old key would be reused by the engine without looking at the new one.
    Disconnect();
    WipeDatabaseFile();
    TFBConnection::TParams& params = Connection().Params();
    params.CreateDatabase = true;
    // The key must be in place before Open, because BeforeConnect passes it to the plugin during
    // the opening.
    SetKey(aCryptKey);
    try {
        Connection().Open();
        params.CreateDatabase = false;
        // The plugin name is our constant, not a value: the statement has nothing to bind.
        Connection().Execute(
            QStringLiteral("alter database encrypt with \"%1\" ").arg(QLatin1String(cFBCryptPlugInName)));
        QElapsedTimer waited;
        waited.start();
        // Waits until the engine reports the new database encrypted; a timeout throws into the
        // catch below, which closes the connection.
        while (Connection().DatabaseInfoInteger(fb_info_crypt_state) != fb_info_crypt_encrypted) {
            if (waited.elapsed() > cCryptTimeoutMs)
                throw EDatabaseError(QStringLiteral("Die Verschlüsselung der Datenbank wurde nicht abgeschlossen."));
            QThread::msleep(cCryptPollIntervalMs);
        }
        // The second Open runs with the create flag already cleared, so it attaches to the file
        // just created.
        Disconnect();
        Connection().Open();
        CreateSchema();
    } catch (...) {
        params.CreateDatabase = false;
        try {
            Disconnect();
        } catch (const Exception&) {
            // The first error is the one worth reporting.
        }
        throw;
    }
    Disconnect();
}

void TDataDB::Connect(const QString& aCryptKey)
{
    // Closing first makes the next Open go through BeforeConnect with the new key, as in
    // CreateDatabase.
    Disconnect();
    SetKey(aCryptKey);
    Connection().Open();
    // A missing or unreadable version comes back as -1 and fails the first check. A version of 2
    // passes it and fails the second, so an unknown version is never opened as the current one.
    const int32_t version = GetMetaVersion();
    if (version <= 0)
        throw EDatabaseError(QStringLiteral("Ungültige Datenbankversion"));
    if (version != cCurrentDataDBVersion)
        throw EDatabaseError(QStringLiteral("Fehler beim Datenbank-Update"));
    // Adds the offline tables to a version-1 database made before them.
    EnsureOfflineTables();
}

TConnectionSettings TDataDB::LoadConnectionSettings()
{
    TConnectionSettings settings;
    // Each field falls back to its default when its tag is missing.
    settings.Server = GetMetaFieldValue(QLatin1String(cTagConnectionServer), QLatin1String(cDefaultConnectionServer));
    settings.Port = GetMetaFieldValueAsInt(QLatin1String(cTagConnectionPort), cDefaultConnectionPort);
    settings.UseSSL = GetMetaFieldValueAsBool(QLatin1String(cTagConnectionUseSSL), cDefaultConnectionUseSSL);
    settings.Username = GetMetaFieldValue(QLatin1String(cTagConnectionUsername));
    settings.Password = GetMetaFieldValue(QLatin1String(cTagConnectionPassword));
    return settings;
}

void TDataDB::SaveConnectionSettings(const TConnectionSettings& ASettings)
{
    SetMetaFieldValue(QLatin1String(cTagConnectionServer), ASettings.Server);
    SetMetaFieldValue(QLatin1String(cTagConnectionPort), ASettings.Port);
    SetMetaFieldValue(QLatin1String(cTagConnectionUseSSL), ASettings.UseSSL);
    SetMetaFieldValue(QLatin1String(cTagConnectionUsername), ASettings.Username);
    SetMetaFieldValue(QLatin1String(cTagConnectionPassword), ASettings.Password);
}

// TdmDatabase

TdmDatabase::TdmDatabase(const TDatabaseConfig& AConfig)
    : FConfig(AConfig)
    , FPhysDriverLink(AConfig.LibraryName)
{
    // The creation scripts come from this resource, so it is registered before any database object
    // exists.
    InitSqlResources();
    // The databases hold the user's data: a folder we create is for the owner only.
    if (!FConfig.DataFolder.isEmpty())
        (void)EnsurePrivateFolder(FConfig.DataFolder, TExistingFolder::efKeep);
    FDataDB = std::make_unique<TDataDB>(DataDBConnection, FConfig);
    // Setting each file name at once lets DatabaseExists answer before any opening.
    FDataDB->UpdateDatabaseFileName();
    FMetaDB = std::make_unique<TMetaDB>(MetaDBConnection, FConfig);
    FMetaDB->UpdateDatabaseFileName();
}

TdmDatabase::~TdmDatabase()
{
    // Both database objects go, and clear their connection hooks, before the connections declared
    // earlier are destroyed.
    FMetaDB.reset();
    FDataDB.reset();
}
