#pragma once

#include "core/uExceptions.h"
#include "core/uSettings.h"
#include "uFirebird.h"
#include "uSecureMemory.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

/// Schema version and other failures of the local databases.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

/// Too little free space where the databases or the engine's lock files live; nothing was attached.
class ENoSpace : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

inline constexpr auto cMetaDatabaseFileName = "quenormeta.fdb";
inline constexpr auto cDataDatabaseFileName = "quenor.fdb";
/// The schema version this program writes and accepts for the data database.
inline constexpr int32_t cCurrentDataDBVersion = 1;
/// The program setting that holds the engine password of both databases, and its default.
inline constexpr auto cDatabasePasswordSetting = "Database/Password";
inline constexpr auto cDefaultDatabasePassword = "plumtiger";

/// Where the databases live and how the engine is reached.
struct TDatabaseConfig
{
    /// The data folder with a trailing separator.
    QString DataFolder;
    /// The engine client library handed to dlopen.
    QString LibraryName;
    QString UserName = QStringLiteral("SYSDBA");
    QString Password;
    /// Below this many free bytes in the data folder no database is attached: the engine would fail in the middle
    /// of a write.
    qint64 MinimumFreeBytes = 8 * 1024 * 1024;
};

/// Raises ENoSpace "Zu wenig Speicherplatz im <AFolderKind> ..." when the file system of the folder has fewer than
/// AMinimum bytes free for this user. A folder whose file system cannot be asked passes.
void RequireFreeSpace(const QString& AFolder, qint64 AMinimum, const QString& AFolderKind);

/// The program's configuration: GetLocalDataPath(), TFBClientLibrary::DefaultLibraryName(), and the password
/// from the program setting cDatabasePasswordSetting (QSettings "Tav"/"Quenor"), cDefaultDatabasePassword
/// when unset.
[[nodiscard]] TDatabaseConfig DefaultDatabaseConfig();

/// One local database with the key/value table `meta`. Tags are upper-cased (NormalizeMetaTag) before every
/// lookup and write; values use the encodings of uSettings. Statements on a closed connection open it.
class TBaseDB
{
public:
    TBaseDB(TFBConnection& AConnection, const TDatabaseConfig& AConfig);
    virtual ~TBaseDB();
    Q_DISABLE_COPY_MOVE(TBaseDB)

    virtual void CreateSchema() = 0;
    /// Points the connection at this database's file in the data folder.
    virtual void UpdateDatabaseFileName() = 0;
    /// The key string handed to the page crypt plugin before the connection opens.
    [[nodiscard]] virtual QString GetCryptKey() const { return {}; }

    [[nodiscard]] TFBConnection& Connection() { return FConnection; }
    [[nodiscard]] QString DatabaseFileName() const { return FConnection.Params().Database; }

    void Disconnect();
    [[nodiscard]] bool Connected() const { return FConnection.Connected(); }
    [[nodiscard]] bool DatabaseExists() const;

    [[nodiscard]] QString GetMetaFieldValue(const QString& ATag, const QString& ADefaultValue = {});
    /// Raise EConvertError when the stored text does not decode.
    [[nodiscard]] int32_t GetMetaFieldValueAsInt(const QString& ATag, int32_t ADefaultValue);
    [[nodiscard]] bool GetMetaFieldValueAsBool(const QString& ATag, bool ADefaultValue);
    [[nodiscard]] QDateTime GetMetaFieldValueAsDateTime(const QString& ATag, const QDateTime& ADefaultValue);
    /// METAVERSION as an integer; -1 when missing, not a number, or unreadable.
    [[nodiscard]] int32_t GetMetaVersion();

    /// Updates the row of the tag, or inserts it when there is none. A text over 2000 characters is refused by
    /// the engine (EFirebirdError).
    void SetMetaFieldValue(const QString& ATag, const QString& AValue);
    void SetMetaFieldValue(const QString& ATag, const char* AValue)
    {
        SetMetaFieldValue(ATag, QString::fromUtf8(AValue));
    }
    void SetMetaFieldValue(const QString& ATag, int32_t AValue);
    void SetMetaFieldValue(const QString& ATag, bool AValue);
    void SetMetaFieldValue(const QString& ATag, const QDateTime& AValue);

protected:
    /// Runs a creation script kept as a program resource (":/<name>"). An unreadable resource is reported
    /// by GetResourceAsString and runs as an empty script.
    void RunResourceScript(const QString& AResourceName);
    /// Overwrites an existing database file with zeros and deletes it.
    void WipeDatabaseFile();
    [[nodiscard]] const TDatabaseConfig& Config() const { return FConfig; }

private:
    TFBConnection& FConnection;
    TDatabaseConfig FConfig;

    void BeforeConnect(TFBConnection& AConnection);
    [[nodiscard]] std::optional<QString> LookupMetaFieldValue(const QString& ATag);
};

/// The unencrypted meta database quenormeta.fdb: app settings, global header, last tab.
class TMetaDB : public TBaseDB
{
public:
    using TBaseDB::TBaseDB;

    void CreateSchema() override;
    void UpdateDatabaseFileName() override;

    /// Replaces any file at the path with a new database holding only METAVERSION = 1; closed afterwards.
    void CreateDatabase();
    void Connect();

    [[nodiscard]] TSettings LoadSettings();
    void SaveSettings(const TSettings& ASettings);
};

/// The data database quenor.fdb, encrypted page by page under the key string (the content key as 32
/// upper-case hexadecimal digits).
class TDataDB : public TBaseDB
{
public:
    using TBaseDB::TBaseDB;
    ~TDataDB() override;

    void CreateSchema() override;
    void UpdateDatabaseFileName() override;
    /// A fresh string of its own, which the caller wipes (WipeKeyMaterial) when done with it.
    [[nodiscard]] QString GetCryptKey() const override;

    /// Replaces any file at the path with a new database encrypted under aCryptKey, returns once the engine
    /// reports the encryption complete, with the schema created and the connection closed.
    void CreateDatabase(const QString& aCryptKey);
    /// Opens the database under aCryptKey (closing it first if it is open) and checks the schema version:
    /// "Ungültige Datenbankversion" when missing or not positive, "Fehler beim Datenbank-Update" when not
    /// cCurrentDataDBVersion. A wrong key fails with the engine's error. The connection stays open when the
    /// check raises.
    void Connect(const QString& aCryptKey);

    [[nodiscard]] TConnectionSettings LoadConnectionSettings();
    void SaveConnectionSettings(const TConnectionSettings& ASettings);

    /// Creates the tables of the offline copies (offline_cache, offline_pin) when the database lacks them.
    void EnsureOfflineTables();

private:
    /// The key string's characters, held outside any shared string so that they can really be wiped.
    TSecureBytes FDBKey;

    void SetKey(const QString& aCryptKey);
};

/// Owns the engine link, the two connections and the two database objects. The program's composition root
/// creates one at start-up; tests may create their own on a folder of their own.
class TdmDatabase
{
public:
    explicit TdmDatabase(const TDatabaseConfig& AConfig = DefaultDatabaseConfig());
    ~TdmDatabase();
    Q_DISABLE_COPY_MOVE(TdmDatabase)

    [[nodiscard]] TMetaDB& MetaDB() { return *FMetaDB; }
    [[nodiscard]] TDataDB& DataDB() { return *FDataDB; }
    [[nodiscard]] const TDatabaseConfig& Config() const { return FConfig; }

private:
    TDatabaseConfig FConfig;
    TFBDriverLink FPhysDriverLink;
    TFBConnection DataDBConnection;
    TFBConnection MetaDBConnection;
    std::unique_ptr<TDataDB> FDataDB;
    std::unique_ptr<TMetaDB> FMetaDB;
};
