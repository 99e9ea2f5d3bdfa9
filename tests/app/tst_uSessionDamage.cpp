// The local databases damaged, missing or out of room, at the next login: each case gives a German message or
// opens through the second copy of the key, and nothing is made anew or lost that the user still had.
#include "app/dMain.h"
#include "app/uSession.h"
#include "secure/dDatabase.h"
#include "secure/uEncryptionSupport.h"
#include "secure/uGlobalHeaderStore.h"

#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// The same passwords as in the session tests; the case table below spells them out again as raw
// strings.
const QString cGood = QStringLiteral("Kx7#mPq2!vLw9$zR");
const QString cOther = QStringLiteral("Tz4&nB8%qYc1@hJs");
const QString cEntryTag = QStringLiteral("SUBMENUITEM_1_0");
// The user's entry written during setup; every opening must still find it.
const QString cEntry = QStringLiteral("Kuendigung Meier=Kuendigung Meier");
const QString cHeaderTag = QStringLiteral("GLOBALHEADER");

// How the unlock ended: opened, refused through EPasswordRefused, or failed through another
// Exception.
enum class TResult
{
    Opens,
    Refused,
    Fails,
};

// Where the data folder lives for a case.
enum class TFolder
{
    Plain,
    /// A tmpfs of its own (root only); the case is skipped with its reason otherwise.
    SmallTmpfs,
};

// Declared ahead, so TDamageCase can hold a function that takes the fixture.
class SessionDamage;

struct TDamageCase
{
    const char* Name;
    TFolder Folder;
    // Runs on the fixture after setup has made the databases and before the login under test.
    std::function<void(SessionDamage&)> Damage;
    const char* Password;
    TResult Result;
    /// A pattern the whole message of Refused and Fails must match; empty for Opens.
    const char* Message;
    /// After an opening: the meta database holds the header again, both copies equal.
    bool CopiesRepaired;
    /// After an opening: the unreadable meta database was kept aside, byte for byte.
    bool MetaKeptAside = false;
};

class SessionDamage : public testing::TestWithParam<TDamageCase>
{
public:
    // FFolderPath ends with a slash, so names are appended directly.
    QString Path(const char* AName) const { return FFolderPath + QLatin1String(AName); }
    QString MetaFile() const { return Path(cMetaDatabaseFileName); }
    QString DataFile() const { return Path(cDataDatabaseFileName); }
    QString SidecarFile() const { return Path(cGlobalHeaderSidecarFileName); }

    // Returns an empty array for a file that cannot be opened, so a missing file compares equal to
    // an empty one.
    static QByteArray Read(const QString& AFile)
    {
        QFile file(AFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Truncates and rewrites the whole file; a failed assertion ends only this helper.
    static void Write(const QString& AFile, const QByteArray& ABytes)
    {
        QFile file(AFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(ABytes), ABytes.size());
    }

    /// The header as the meta database holds it, one byte changed.
    void ChangeMetaHeaderByte(int AOffset, char AValue)
    {
        // Opens a database object of its own on the folder, reads the hex header, changes one byte
        // of its binary form and stores it back as hex; the sidecar is left alone.
        TDatabaseConfig config = Config();
        TdmDatabase database(config);
        QByteArray header = TCipherData::HexToTBytes(database.MetaDB().GetMetaFieldValue(cHeaderTag));
        header[AOffset] = AValue;
        database.MetaDB().SetMetaFieldValue(cHeaderTag, TCipherData::TBytesToHex(header));
    }

    void ChangeSidecarByte(int AOffset, char AValue)
    {
        // The same change on the sidecar, written back as hex with a trailing newline, the form in
        // which the sidecar is read.
        QByteArray header = TCipherData::HexToTBytes(QString::fromLatin1(Read(SidecarFile())));
        header[AOffset] = AValue;
        Write(SidecarFile(), TCipherData::TBytesToHex(header).toLatin1() + '\n');
    }

    // Shortens the file to ASize bytes with POSIX truncate; the cases below use 3000.
    void Truncate(const QString& AFile, qint64 ASize) { ASSERT_EQ(::truncate(QFile::encodeName(AFile), ASize), 0); }

    void MakeReadOnly()
    {
        // Permission bits do not stop root, so as root the folder, a tmpfs mounted in SetUp for
        // this case, is remounted read-only instead.
        if (::geteuid() == 0) {
            ASSERT_EQ(Run({QStringLiteral("mount"), QStringLiteral("-o"), QStringLiteral("remount,ro"), FFolderPath}),
                      0);
            return;
        }
        // Otherwise each file becomes read-only for its owner, and the folder readable and
        // searchable but not writable, so no file can be created in it.
        for (const QString& file : {MetaFile(), DataFile(), SidecarFile()})
            ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
        ASSERT_TRUE(QFile::setPermissions(FFolderPath, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    void FillFileSystem()
    {
        // Writes 64 KiB blocks until one is not written whole, filling the 24 MiB tmpfs; the
        // filler file stays in the folder and is part of the listing taken afterwards.
        QFile filler(Path("filler.bin"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 16, 'x');
        while (filler.write(block) == block.size())
            ;
        filler.close();
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        // A subfolder of the temporary root, so that a tmpfs can be mounted on it.
        FFolderPath = FRoot.path() + QStringLiteral("/data/");
        ASSERT_TRUE(QDir().mkpath(FFolderPath));
        const TDamageCase& c = GetParam();
        // A small tmpfs is mounted for the full file system case and, as root, for the read-only
        // case, which needs a mount of its own to remount read-only.
        if (c.Folder == TFolder::SmallTmpfs || (std::string(c.Name) == "ReadOnlyFolder" && ::geteuid() == 0)) {
            // Mounting needs root, so without it the test is skipped with its reason.
            if (::geteuid() != 0)
                GTEST_SKIP() << "a full file system needs a small tmpfs of its own, which only root may mount";
            ASSERT_EQ(Run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=24m,mode=0700"), QStringLiteral("tmpfs"), FFolderPath}),
                      0);
            // Remembered so that TearDown unmounts.
            FMounted = true;
        }
        // A first start with a password and an entry of the user's, then the program ends.
        {
            // Scoped so that session, main object and database are destroyed before the damage is
            // done; the meta connection is closed explicitly.
            auto database = std::make_unique<TdmDatabase>(Config());
            TdmMain main(database.get());
            TSession session(*database, main);
            ASSERT_FALSE(session.Start());
            session.CreatePassword(cGood, cGood);
            session.Unlock(cGood);
            database->DataDB().SetMetaFieldValue(cEntryTag, cEntry);
            session.End();
            database->MetaDB().Disconnect();
        }
        // Setup must have written the second copy, or the cases that rely on it would prove
        // nothing.
        ASSERT_TRUE(QFile::exists(SidecarFile()));
    }

    void TearDown() override
    {
        // Unmounts the tmpfs, or gives the folder its write permission back, so the temporary root
        // can be removed.
        if (FMounted)
            EXPECT_EQ(Run({QStringLiteral("umount"), FFolderPath}), 0);
        else
            (void)QFile::setPermissions(FFolderPath,
                                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    TDatabaseConfig Config() const
    {
        TDatabaseConfig config = DefaultDatabaseConfig();
        config.DataFolder = FFolderPath;
        return config;
    }

    // Runs an external command with its output passed through; returns its exit code, or -1 if it
    // does not end normally within 30 seconds.
    static int Run(const QStringList& ACommand)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(ACommand.first(), ACommand.mid(1));
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir FRoot;
    QString FFolderPath;
    bool FMounted = false;
};

TEST_P(SessionDamage, GivesItsMessageAndKeepsWhatIsThere)
{
    const TDamageCase& c = GetParam();
    // The damage comes first; the snapshots below are taken of the damaged state.
    c.Damage(*this);
    const QStringList before = QDir(FFolderPath).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const QByteArray data = Read(DataFile());
    const QByteArray meta = Read(MetaFile());
    const QByteArray sidecar = Read(SidecarFile());

    auto database = std::make_unique<TdmDatabase>(Config());
    auto main = std::make_unique<TdmMain>(database.get());
    auto owned = std::make_unique<TSession>(*database, *main);
    TSession& session = *owned;
    // A data database is there: the login window comes, and nothing is made at the start.
    EXPECT_TRUE(session.Start());
    EXPECT_EQ(QDir(FFolderPath).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);

    QString message;
    TResult result = TResult::Opens;
    // EPasswordRefused is tried first, so a refusal is told apart from other failures even where
    // both handlers could match.
    try {
        session.Unlock(QString::fromUtf8(c.Password));
    } catch (const EPasswordRefused& e) {
        result = TResult::Refused;
        message = e.Message();
    } catch (const Exception& e) {
        result = TResult::Fails;
        message = e.Message();
    }

    EXPECT_EQ(result, c.Result) << message.toStdString();
    // The pattern is anchored at both ends, so the whole message must match; the empty pattern of
    // an opening matches only an empty message.
    const QRegularExpression expected(QStringLiteral("^(") + QString::fromUtf8(c.Message) + QStringLiteral(")$"),
                                      QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(expected.match(message).hasMatch()) << message.toStdString();

    if (result == TResult::Opens) {
        EXPECT_EQ(database->DataDB().GetMetaFieldValue(cEntryTag), cEntry);
        // A meta database that could not be read is kept aside, never overwritten.
        const QStringList aside = QDir(FFolderPath).entryList({QStringLiteral("quenormeta.fdb.beschaedigt-*")});
        // Exactly one copy kept aside when the case expects it, otherwise none; that copy must
        // equal the damaged meta file read before the login.
        ASSERT_EQ(aside.size(), c.MetaKeptAside ? 1 : 0);
        if (c.MetaKeptAside) {
            EXPECT_EQ(Read(FFolderPath + aside.first()), meta);
        }
        // Repaired means that the meta database's header equals the sidecar's byte for byte and
        // opens with the good password.
        if (c.CopiesRepaired) {
            const QByteArray stored = TCipherData::HexToTBytes(database->MetaDB().GetMetaFieldValue(cHeaderTag));
            EXPECT_EQ(stored, TCipherData::HexToTBytes(QString::fromLatin1(Read(SidecarFile()))));
            TCipherData cipher(1048576);
            EXPECT_TRUE(cipher.DecryptGlobalHeader(cGood, stored));
        }
    } else {
        // Refused or failed: every file as it was, none made anew, none removed.
        EXPECT_FALSE(session.IsOpen());
        // Nothing created or removed, and each of the three files unchanged.
        EXPECT_EQ(QDir(FFolderPath).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
        EXPECT_EQ(Read(DataFile()), data);
        EXPECT_EQ(Read(MetaFile()), meta);
        EXPECT_EQ(Read(SidecarFile()), sidecar);
    }
    // Ends the session and destroys the objects in reverse order of creation.
    session.End();
    owned.reset();
    main.reset();
    database.reset();
}

// Regular expressions: dots and quotes in the expected texts are escaped, and .* stands for the
// varying rest.
const char* const cWrong = "Falsches Kennwort\\. Bitte prüfen Sie die Eingabe\\.";
const char* const cDamagedKey = "Der gespeicherte Schlüssel des App-Kennworts ist beschädigt .*Kennwort zurücksetzen.*";
const char* const cDataDamaged = "Die Datenbank \".*/quenor\\.fdb\" ist beschädigt oder unvollständig .*";

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionDamage,
    testing::Values(
        TDamageCase{"MetaDatabaseMissing", TFolder::Plain,
                    [](SessionDamage& ATest) {
                        // Both copies of the key are gone: the login fails instead of making a new
                        // meta database.
                        ASSERT_TRUE(QFile::remove(ATest.MetaFile()));
                        ASSERT_TRUE(QFile::remove(ATest.SidecarFile()));
                    },
                    "Kx7#mPq2!vLw9$zR", TResult::Fails,
                    "Die Metadatenbank \"quenormeta\\.fdb\" fehlt im Datenordner .*Kennwort zurücksetzen.*", false},
        TDamageCase{"MetaDatabaseMissingTheSecondCopyOpens", TFolder::Plain,
                    [](SessionDamage& ATest) { ASSERT_TRUE(QFile::remove(ATest.MetaFile())); }, "Kx7#mPq2!vLw9$zR",
                    TResult::Opens, "", true},
        TDamageCase{"HeaderDamagedInBothCopies", TFolder::Plain,
                    [](SessionDamage& ATest) {
                        // A different byte is changed in each copy, so neither copy decrypts.
                        ATest.ChangeMetaHeaderByte(1, 'X');
                        ATest.ChangeSidecarByte(2, 'X');
                    },
                    "Kx7#mPq2!vLw9$zR", TResult::Fails, cDamagedKey, false},
        TDamageCase{"HeaderDamagedInTheMetaDatabaseOnly", TFolder::Plain,
                    [](SessionDamage& ATest) { ATest.ChangeMetaHeaderByte(0, 7); }, "Kx7#mPq2!vLw9$zR", TResult::Opens,
                    "", true},
        TDamageCase{"ExponentOutOfRange", TFolder::Plain,
                    [](SessionDamage& ATest) {
                        // The same byte gets the same value in both copies, so neither copy can
                        // serve.
                        ATest.ChangeMetaHeaderByte(4, 0x24);
                        ATest.ChangeSidecarByte(4, 0x24);
                    },
                    "Kx7#mPq2!vLw9$zR", TResult::Fails, cDamagedKey, false},
        TDamageCase{"ExponentOutOfRangeInTheMetaDatabaseOnly", TFolder::Plain,
                    [](SessionDamage& ATest) { ATest.ChangeMetaHeaderByte(4, 9); }, "Kx7#mPq2!vLw9$zR", TResult::Opens,
                    "", true},
        TDamageCase{"WrappedKeyChangedInTheMetaDatabaseOnly", TFolder::Plain,
                    [](SessionDamage& ATest) { ATest.ChangeMetaHeaderByte(40, 0x11); }, "Kx7#mPq2!vLw9$zR",
                    TResult::Opens, "", true},
        TDamageCase{"WrongPassword", TFolder::Plain, [](SessionDamage&) {}, "Tz4&nB8%qYc1@hJs", TResult::Refused,
                    cWrong, false},
        TDamageCase{
            "WrongPasswordAndTheCopiesDiffer", TFolder::Plain,
            [](SessionDamage& ATest) { ATest.ChangeMetaHeaderByte(70, 0x11); }, "Tz4&nB8%qYc1@hJs", TResult::Refused,
            "Das Kennwort öffnet keine der beiden Kopien des gespeicherten Schlüssels: .*Kennwort zurücksetzen.*",
            false},
        TDamageCase{"DataDatabaseTruncated", TFolder::Plain,
                    [](SessionDamage& ATest) { ATest.Truncate(ATest.DataFile(), 3000); }, "Kx7#mPq2!vLw9$zR",
                    TResult::Fails, cDataDamaged, false},
        TDamageCase{"MetaDatabaseTruncatedNoSecondCopy", TFolder::Plain,
                    [](SessionDamage& ATest) {
                        // The meta database is damaged and there is no sidecar: the damage is
                        // reported, with no copy to recover from.
                        ATest.Truncate(ATest.MetaFile(), 3000);
                        ASSERT_TRUE(QFile::remove(ATest.SidecarFile()));
                    },
                    "Kx7#mPq2!vLw9$zR", TResult::Fails,
                    "Die Datenbank \".*/quenormeta\\.fdb\" ist beschädigt oder unvollständig .*", false},
        TDamageCase{"MetaDatabaseTruncatedTheSecondCopyOpens", TFolder::Plain,
                    [](SessionDamage& ATest) { ATest.Truncate(ATest.MetaFile(), 3000); }, "Kx7#mPq2!vLw9$zR",
                    TResult::Opens, "", true, true},
        TDamageCase{"ReadOnlyFolder", TFolder::Plain, [](SessionDamage& ATest) { ATest.MakeReadOnly(); },
                    "Kx7#mPq2!vLw9$zR", TResult::Fails,
                    "Die Datenbank \".*/quenor\\.fdb\" kann nicht geschrieben werden: Der Datenordner .* ist "
                    "schreibgeschützt.*",
                    false},
        TDamageCase{
            "FullFileSystem", TFolder::SmallTmpfs, [](SessionDamage& ATest) { ATest.FillFileSystem(); },
            "Kx7#mPq2!vLw9$zR", TResult::Fails,
            "Zu wenig Speicherplatz im Datenordner \".*\": frei sind .* MB, nötig sind mindestens 8\\.0 MB\\. .*",
            false}),
    [](const testing::TestParamInfo<TDamageCase>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
