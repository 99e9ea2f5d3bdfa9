// The session without any window: creating, proving, changing and resetting the app password on the real key
// manager and real databases in a folder of the test, and what a header that cannot be stored leaves behind.
#include "app/dMain.h"
#include "app/uSession.h"
#include "core/uSettings.h"
#include "secure/dDatabase.h"
#include "secure/uEncryptionSupport.h"

#include "TestSupport.h"

#include "secure/uGlobalHeaderStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Two passwords strong enough to be accepted; cOther serves as the wrong password and also as the
// new one in changes and resets.
const QString cGood = QStringLiteral("Kx7#mPq2!vLw9$zR");
const QString cOther = QStringLiteral("Tz4&nB8%qYc1@hJs");
// The exact text of every wrong-password refusal, compared in full by the tests below.
const QString cWrongPassword = QStringLiteral("Falsches Kennwort. Bitte prüfen Sie die Eingabe.");
// Tag of the meta row that holds the global header as hex text; HeaderOpensWith and
// RefuseHeaderWrites both depend on it.
const QString cHeaderTag = QStringLiteral("GLOBALHEADER");
// Tag of a row the tests write into the data database as the user's own entry, to see whether a
// later operation keeps or drops the data.
const QString cEntryTag = QStringLiteral("SUBMENUITEM_1_0");

/// The message of the exception the call raises; empty when it raises none. The exception's class must be E.
template <typename E> QString MessageOf(const std::function<void()>& ACall)
{
    // An exception of any type that is neither E nor derived from it passes through uncaught and
    // fails the test; a call that returns normally yields the empty string, which never equals a
    // real message.
    try {
        ACall();
    } catch (const E& e) {
        return e.Message();
    }
    return {};
}

// Fixture giving each test a fresh temporary folder with its own meta and data database, a main
// object, and the session under test.
class Session : public testing::Test
{
protected:
    // Builds the objects in dependency order: the main object is given the database, and the
    // session holds references to both, so neither may be made before what it refers to.
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        TDatabaseConfig config = DefaultDatabaseConfig();
        // The folder is given with a trailing slash, so file names can be appended to it directly.
        config.DataFolder = FFolder.path() + QLatin1Char('/');
        FDatabase = std::make_unique<TdmDatabase>(config);
        FMain = std::make_unique<TdmMain>(FDatabase.get());
        FSession = std::make_unique<TSession>(*FDatabase, *FMain);
    }

    // Destroys the session first, then the main object, then the databases, the reverse of SetUp,
    // so no object outlives what it refers to; the folder, declared first, is destroyed last.
    void TearDown() override
    {
        FSession.reset();
        FMain.reset();
        FDatabase.reset();
    }

    // Shortcuts to the two databases of the fixture: Meta holds the header and the app settings,
    // Data the user's entries and the connection settings.
    TMetaDB& Meta() { return FDatabase->MetaDB(); }
    TDataDB& Data() { return FDatabase->DataDB(); }

    /// First start with the password, logged in, an entry of the user's in the data database.
    void CreateAndUnlock()
    {
        // Start returns false on a first start, when no data database exists yet; Resume then
        // moves the app from unlocked to logged in, as the lock test checks.
        ASSERT_FALSE(FSession->Start());
        FSession->CreatePassword(cGood, cGood);
        FSession->Unlock(cGood);
        FSession->Resume();
        // Written after the login, so tests can later see whether a change keeps this value or a
        // reset drops it.
        Data().SetMetaFieldValue(cEntryTag, QStringLiteral("Kuendigung Meier=Kuendigung Meier"));
    }

    [[nodiscard]] bool HeaderOpensWith(const QString& APassword)
    {
        // Converts the stored hex header to bytes and tries it with a fresh cipher object; true
        // only if this password decrypts it, so a wrong password or a changed header gives false.
        TCipherData cipher(1048576);
        return cipher.DecryptGlobalHeader(APassword, TCipherData::HexToTBytes(Meta().GetMetaFieldValue(cHeaderTag)));
    }

    /// The meta database refuses to store the global header, as a full or damaged one would.
    void RefuseHeaderWrites()
    {
        // The CHECK constraint makes the database reject any row whose tag is the header's, so
        // storing the header fails while other meta rows can still be written.
        Meta().Connection().Execute(
            QStringLiteral("ALTER TABLE meta ADD CONSTRAINT meta_no_header CHECK (tag <> 'GLOBALHEADER')"));
    }

    // Declared before the pointers, so it is destroyed after them, once the databases are closed.
    QTemporaryDir FFolder;
    std::unique_ptr<TdmDatabase> FDatabase;
    std::unique_ptr<TdmMain> FMain;
    std::unique_ptr<TSession> FSession;
};

TEST_F(Session, TheFirstStartCreatesThePasswordTheHeaderAndAnEmptyEncryptedDatabase)
{
    // On a first start the meta database is created but the data database is not; that appears
    // only once a password exists.
    EXPECT_FALSE(FSession->Start());
    EXPECT_TRUE(Meta().DatabaseExists());
    EXPECT_FALSE(Data().DatabaseExists());

    // Creating the password stores the header but leaves the session closed, so Start now reports
    // a data database and the login is still to come.
    FSession->CreatePassword(cGood, cGood);

    EXPECT_TRUE(FSession->Start());
    EXPECT_FALSE(FSession->IsOpen());
    EXPECT_TRUE(HeaderOpensWith(cGood));
    // The second copy of the key, beside the data database: the same header, for the owner only.
    const QString sidecar = FFolder.filePath(QLatin1String(cGlobalHeaderSidecarFileName));
    // The sidecar holds the header as hex text with trailing whitespace; trimmed, it must equal
    // the meta row.
    QFile copy(sidecar);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(copy.readAll()).trimmed(), Meta().GetMetaFieldValue(cHeaderTag));
    // Masking out the owner's read and write bits must leave nothing: no execute bit and no access
    // for group or others.
    EXPECT_EQ(QFileInfo(sidecar).permissions() &
                  ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    FSession->Unlock(cGood);
    EXPECT_TRUE(FSession->IsOpen());
    // A fresh data database is at the current schema version and has the default connection
    // settings.
    EXPECT_EQ(Data().GetMetaVersion(), cCurrentDataDBVersion);
    EXPECT_EQ(Data().LoadConnectionSettings().Port, cDefaultConnectionPort);
}

TEST_F(Session, OnlyTheRightPasswordUnlocksAtStartAndWhileLocked)
{
    CreateAndUnlock();
    // End closes the data database, so the next Unlock is a full login that has to open it again.
    FSession->End();
    ASSERT_FALSE(FSession->IsOpen());

    // A refusal throws EPasswordRefused with the fixed message and leaves the database closed.
    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->Unlock(cOther); }), cWrongPassword);
    EXPECT_FALSE(FSession->IsOpen());
    FSession->Unlock(cGood);
    EXPECT_TRUE(FSession->IsOpen());

    // Locked, the data database stays open and only the password of the last login is compared.
    QSignalSpy locked(FSession.get(), &TSession::LockedChanged);
    // The spy is attached before Lock so it records both the lock and the later resume; each
    // emission carries the new locked state as its first argument.
    FSession->Lock();
    EXPECT_TRUE(FSession->IsLocked());
    EXPECT_EQ(FMain->AppState(), TAppState::asLocked);
    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->Unlock(cOther); }), cWrongPassword);
    // An empty password is refused with the same message, not with a different error.
    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->Unlock(QString()); }), cWrongPassword);
    EXPECT_TRUE(FSession->IsOpen());
    FSession->Unlock(cGood);
    // Unlock proves the password; Resume is what clears the lock and returns the app to the
    // logged-in state.
    FSession->Resume();
    EXPECT_FALSE(FSession->IsLocked());
    EXPECT_EQ(FMain->AppState(), TAppState::asLoggedIn);
    // Exactly two emissions, true and then false; the refused attempts in between emit nothing.
    ASSERT_EQ(locked.size(), 2);
    EXPECT_TRUE(locked.at(0).at(0).toBool());
    EXPECT_FALSE(locked.at(1).at(0).toBool());
}

TEST_F(Session, AMissingHeaderIsReportedAndTheDatabaseStaysClosed)
{
    CreateAndUnlock();
    FSession->End();
    // Both copies of the key are removed, the header row and the sidecar file, so the unlock has
    // no source left.
    Meta().Connection().Execute(QStringLiteral("DELETE FROM meta WHERE tag = 'GLOBALHEADER'"));
    ASSERT_TRUE(QFile::remove(FFolder.filePath(QLatin1String(cGlobalHeaderSidecarFileName))));

    // Caught as the base Exception type and compared by its start only, as the message goes on.
    EXPECT_TRUE(MessageOf<Exception>([&] {
                    FSession->Unlock(cGood);
                }).startsWith(QStringLiteral("Der Schlüssel des App-Kennworts fehlt in der Metadatenbank")));
    EXPECT_FALSE(FSession->IsOpen());
}

TEST_F(Session, WithoutAnyCopyOfTheKeyTheResetOffersAFreshStart)
{
    CreateAndUnlock();
    FSession->End();
    // The connection is closed first, so the meta database file can really be removed.
    Meta().Disconnect();
    ASSERT_TRUE(QFile::remove(Meta().DatabaseFileName()));
    ASSERT_TRUE(QFile::remove(FFolder.filePath(QLatin1String(cGlobalHeaderSidecarFileName))));

    // Start still returns true because the data database is there; neither Start nor the failed
    // unlock creates the meta database again.
    EXPECT_TRUE(FSession->Start());
    EXPECT_FALSE(Meta().DatabaseExists());
    const QString message = MessageOf<Exception>([&] { FSession->Unlock(cGood); });
    EXPECT_TRUE(message.contains(QStringLiteral("App-Kennwort zurücksetzen / Daten löschen"))) << message.toStdString();
    EXPECT_FALSE(Meta().DatabaseExists());

    // ResetPassword works with no meta database and no open session: it creates the meta database
    // with a header for the new password.
    FSession->ResetPassword(cOther, cOther);

    EXPECT_TRUE(Meta().DatabaseExists());
    EXPECT_TRUE(HeaderOpensWith(cOther));
    FSession->Unlock(cOther);
    // The reset starts the data anew, so the entry written by CreateAndUnlock is gone.
    EXPECT_TRUE(Data().GetMetaFieldValue(cEntryTag).isEmpty());
}

TEST_F(Session, TheUnlockRunsTheKeyDerivationOnAWorkerAndAnswersTheAskerLater)
{
    CreateAndUnlock();
    FSession->End();
    QObject asker;
    std::optional<TUnlockOutcome> outcome;

    // The asker is the context object of the answer; the callback runs later on this thread, not
    // inside UnlockAsync.
    FSession->UnlockAsync(cOther, &asker, [&](const TUnlockOutcome& AOutcome) { outcome = AOutcome; });

    // Back at once: the derivation is still running and nothing has been answered on this thread yet.
    EXPECT_TRUE(FSession->IsUnlocking());
    EXPECT_FALSE(outcome.has_value());
    // qWaitFor processes events while it waits, for at most 20 seconds, which gives the answer its
    // chance to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
    // A wrong password comes back as a Refused outcome with the same message the synchronous
    // Unlock throws.
    EXPECT_EQ(outcome->Kind, TUnlockOutcome::TKind::Refused);
    EXPECT_EQ(outcome->Message, cWrongPassword);
    EXPECT_FALSE(FSession->IsOpen());

    outcome.reset();
    FSession->UnlockAsync(cGood, &asker, [&](const TUnlockOutcome& AOutcome) { outcome = AOutcome; });
    EXPECT_FALSE(outcome.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
    // On failure the outcome's message is printed to show why the unlock did not succeed.
    EXPECT_EQ(outcome->Kind, TUnlockOutcome::TKind::Unlocked) << outcome->Message.toStdString();
    EXPECT_TRUE(FSession->IsOpen());
    EXPECT_FALSE(FSession->IsUnlocking());

    // Locked, the password is proven the same way; an asker that has gone hears nothing.
    FSession->Lock();
    bool answered = false;
    {
        // This asker is destroyed at the end of the block, before the derivation finishes.
        QObject gone;
        FSession->UnlockAsync(cGood, &gone, [&](const TUnlockOutcome&) { answered = true; });
    }
    // Waits until the work has ended, then processes events once more, so any queued answer would
    // already have run when answered is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FSession->IsUnlocking(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

/// Whether the range lies in AddressSanitizer's shadow memory (x86-64 layout): terabytes reserved that describe
/// the program's memory and never hold its data; reading them all would take hours.
bool IsSanitizerShadow(quint64 ABegin, quint64 AEnd)
{
#if defined(__SANITIZE_ADDRESS__) && defined(__x86_64__)
    // Bounds of the shadow range as given above; in other builds the function returns false and no
    // region is skipped.
    constexpr quint64 cShadowBegin = 0x00007fff8000ULL;
    constexpr quint64 cShadowEnd = 0x10007fff8000ULL;
    // Only a region lying wholly inside the range is skipped; one that merely overlaps it is still
    // searched.
    return ABegin >= cShadowBegin && AEnd <= cShadowEnd;
#else
    Q_UNUSED(ABegin);
    Q_UNUSED(AEnd);
    return false;
#endif
}

/// Whether the 32 bytes occur anywhere in the readable memory of this process. The needle is handed in masked
/// (XOR 0x5A), so that the search itself never holds it.
bool MemoryHolds(const QByteArray& AMaskedNeedle)
{
    // Lists the mapped regions of the process with their permissions; if it cannot be opened, the
    // function reports false as if nothing were found.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // Read with pread, using the virtual address as the file offset.
    const int memory = ::open("/proc/self/mem", O_RDONLY);
    if (memory < 0)
        return false;
    // Unmasks one byte at a time on demand, so the whole needle never sits in a buffer of its own
    // during the search.
    const auto byteAt = [&](int AIndex) { return char(AMaskedNeedle.at(AIndex) ^ 0x5A); };
    // Regions are read in chunks of 1048576 bytes.
    std::vector<char> chunk(1 << 20);
    bool found = false;
    // Each maps line begins with the address range and the permission field; only readable regions
    // are searched, the vvar and vsyscall regions are skipped, and after a match every remaining
    // line is skipped.
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (found || fields.size() < 2 || !fields[1].startsWith('r') || line.contains("[vvar") ||
            line.contains("[vsyscall"))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        // The range is hexadecimal begin-end: for example "7f00-7f10" gives begin 0x7f00 and end
        // 0x7f10.
        const quint64 begin = range.value(0).toULongLong(nullptr, 16);
        const quint64 end = range.value(1).toULongLong(nullptr, 16);
        if (IsSanitizerShadow(begin, end))
            continue;
        // Steps one chunk less 32 bytes, so reads overlap by 32 bytes: with 1048576-byte chunks
        // the next read starts 1048544 bytes on, and a needle that would start in the last 31
        // bytes of one chunk lies whole in the next.
        for (quint64 at = begin; at < end && !found; at += chunk.size() - 32) {
            // The last read of a region is cut off at the region's end.
            const ssize_t got = ::pread(memory, chunk.data(), std::min<quint64>(chunk.size(), end - at), off_t(at));
            // A read shorter than the needle, or a failed one returning -1, ends the search of
            // this region.
            if (got < 32)
                break;
            const char first = byteAt(0);
            for (const char* p = chunk.data(); !found && p + 32 <= chunk.data() + got; ++p) {
                // memchr looks only at start positions where 32 bytes still fit, from p up to got
                // minus 32 inclusive, hence the +1.
                p = static_cast<const char*>(std::memchr(p, first, size_t(chunk.data() + got - 32 - p) + 1));
                if (!p)
                    break;
                // Compares the other 31 bytes; on a mismatch the for loop's ++p resumes the scan
                // one byte past this candidate.
                int k = 1;
                while (k < 32 && p[k] == byteAt(k))
                    ++k;
                found = k == 32;
            }
        }
    }
    ::close(memory);
    return found;
}

TEST_F(Session, NoUnsaltedHashOfThePasswordStaysInMemoryWhileLoggedInOrLocked)
{
    CreateAndUnlock();
    // The search runs while locked, after a full login has taken place.
    FSession->Lock();
    // A stolen memory dump must not be attacked at the speed of a plain SHA-256.
    QByteArray masked = QCryptographicHash::hash(cGood.toUtf8(), QCryptographicHash::Sha256);
    // Masks the hash in place right after computing it, in the form MemoryHolds expects.
    for (char& byte : masked)
        byte = char(byte ^ 0x5A);
    EXPECT_FALSE(MemoryHolds(masked));
    // The search finds what is there.
    const QByteArray present = QCryptographicHash::hash("a block that is in memory", QCryptographicHash::Sha256);
    // present keeps the unmasked hash alive in memory, so the search must find it; this shows that
    // the false result above does not come from a search that never matches.
    QByteArray presentMasked = present;
    for (char& byte : presentMasked)
        byte = char(byte ^ 0x5A);
    EXPECT_TRUE(MemoryHolds(presentMasked));

    // The unlock still tells the right password from a wrong one.
    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->Unlock(cOther); }), cWrongPassword);
    FSession->Unlock(cGood);
}

TEST_F(Session, AChangeKeepsTheDataAndOnlyTheNewPasswordOpens)
{
    CreateAndUnlock();
    const QString header = Meta().GetMetaFieldValue(cHeaderTag);

    // A wrong old password is refused before anything is written: the header is unchanged and the
    // session stays open.
    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->ChangePassword(cOther, cOther, cOther); }),
              QStringLiteral("Das alte Kennwort ist nicht korrekt."));
    EXPECT_EQ(Meta().GetMetaFieldValue(cHeaderTag), header);
    EXPECT_TRUE(FSession->IsOpen());

    // A successful change closes the session, so the next Unlock is a full login under the new
    // password.
    FSession->ChangePassword(cGood, cOther, cOther);

    EXPECT_FALSE(FSession->IsOpen());
    EXPECT_FALSE(HeaderOpensWith(cGood));
    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->Unlock(cGood); }), cWrongPassword);
    FSession->Unlock(cOther);
    // The entry written before the change is still readable under the new password.
    EXPECT_EQ(Data().GetMetaFieldValue(cEntryTag), QStringLiteral("Kuendigung Meier=Kuendigung Meier"));
}

TEST_F(Session, AResetLeavesAnEmptyDatabaseUnderTheNewPasswordAndKeepsTheAppSettings)
{
    CreateAndUnlock();
    // LockAppTimeout is stored with the meta settings and Port with the data database's connection
    // settings; the reset must keep the first and return the second to its default.
    TSettings settings = FMain->Settings();
    settings.LockAppTimeout = 25;
    Meta().SaveSettings(settings);
    TConnectionSettings connection = Data().LoadConnectionSettings();
    connection.Port = 4711;
    Data().SaveConnectionSettings(connection);
    // The reset is made while locked.
    FSession->Lock();
    // When the views are told to drop the old data, the header is already the new one and the old data still
    // there for them to see.
    QString seenEntry;
    bool headerWasNew = false;
    // Connected before the spy is made, with the session as context; the slot reads the entry and
    // tries the header at the moment DataDropped is emitted.
    QObject::connect(FSession.get(), &TSession::DataDropped, FSession.get(), [&] {
        seenEntry = Data().GetMetaFieldValue(cEntryTag);
        headerWasNew = HeaderOpensWith(cOther);
    });
    QSignalSpy dropped(FSession.get(), &TSession::DataDropped);

    FSession->ResetPassword(cOther, cOther);

    // DataDropped is emitted exactly once for the reset.
    EXPECT_EQ(dropped.size(), 1);
    EXPECT_EQ(seenEntry, QStringLiteral("Kuendigung Meier=Kuendigung Meier"));
    EXPECT_TRUE(headerWasNew);
    EXPECT_FALSE(FSession->IsOpen());
    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->Unlock(cGood); }), cWrongPassword);
    FSession->Unlock(cOther);
    EXPECT_TRUE(Data().GetMetaFieldValue(cEntryTag).isEmpty());
    // The connection port is back at its default, while the meta settings keep the value 25.
    EXPECT_EQ(Data().LoadConnectionSettings().Port, cDefaultConnectionPort);
    EXPECT_EQ(Meta().LoadSettings().LockAppTimeout, 25);
}

// Selects which of the three password operations a parameterized case runs.
enum class TOperation
{
    Create,
    Change,
    Reset,
};

// One case in which the new password is refused; Name becomes the test's name through the lambda
// given to INSTANTIATE_TEST_SUITE_P.
struct TRefusedCase
{
    const char* Name;
    TOperation Operation;
    QString Password;
    QString Confirmation;
    // The exact message expected from EPasswordRefused.
    QString Message;
};

class SessionRefusesTheNewPassword : public Session, public testing::WithParamInterface<TRefusedCase>
{
};

TEST_P(SessionRefusesTheNewPassword, AndChangesNothing)
{
    // For Create the session is at a first start and header stays empty; otherwise the password
    // exists, the user is logged in and the current header is kept for comparison.
    const TRefusedCase& c = GetParam();
    QString header;
    if (c.Operation == TOperation::Create) {
        ASSERT_FALSE(FSession->Start());
    } else {
        CreateAndUnlock();
        header = Meta().GetMetaFieldValue(cHeaderTag);
    }

    const QString message = MessageOf<EPasswordRefused>([&] {
        if (c.Operation == TOperation::Create)
            FSession->CreatePassword(c.Password, c.Confirmation);
        else if (c.Operation == TOperation::Change)
            FSession->ChangePassword(cGood, c.Password, c.Confirmation);
        else
            FSession->ResetPassword(c.Password, c.Confirmation);
    });

    EXPECT_EQ(message, c.Message);
    // The header must be untouched: still the empty value read for Create, or equal to the one
    // read before.
    EXPECT_EQ(Meta().GetMetaFieldValue(cHeaderTag), header);
    if (c.Operation == TOperation::Create) {
        // A refused create must not leave a data database behind.
        EXPECT_FALSE(Data().DatabaseExists());
    } else {
        // A refused change or reset leaves the session open and the entry intact.
        EXPECT_TRUE(FSession->IsOpen());
        EXPECT_EQ(Data().GetMetaFieldValue(cEntryTag), QStringLiteral("Kuendigung Meier=Kuendigung Meier"));
    }
}

// Compared exactly, so its trailing space is part of the expected text.
const QString cMismatch = QStringLiteral("Das neue Kennwort und die Kennwortbestätigung stimmen nicht überein. ");
const QString cTooWeak = QStringLiteral("Passwort-Stärke: Zu schwach.");

// Mismatch cases give a confirmation that differs; the weakness cases give matching passwords that
// are too weak: forty times the same letter, an empty one, and one of three letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionRefusesTheNewPassword,
    testing::Values(TRefusedCase{"CreateMismatch", TOperation::Create, cGood, cOther, cMismatch},
                    TRefusedCase{"CreateTooWeak", TOperation::Create, QString(40, QLatin1Char('a')),
                                 QString(40, QLatin1Char('a')), cTooWeak},
                    TRefusedCase{"ChangeMismatch", TOperation::Change, cOther, cGood, cMismatch},
                    TRefusedCase{"ChangeEmpty", TOperation::Change, QString(), QString(), cTooWeak},
                    TRefusedCase{"ResetMismatch", TOperation::Reset, cOther, cGood, cMismatch},
                    TRefusedCase{"ResetTooWeak", TOperation::Reset, QStringLiteral("abc"), QStringLiteral("abc"),
                                 cTooWeak}),
    [](const testing::TestParamInfo<TRefusedCase>& AInfo) { return std::string(AInfo.param.Name); });

// One operation whose header write the database rejects, with the start of the message expected.
struct THeaderCase
{
    const char* Name;
    TOperation Operation;
    const char* Message;
};

class SessionHeaderWriteFails : public Session, public testing::WithParamInterface<THeaderCase>
{
};

TEST_P(SessionHeaderWriteFails, LeavesTheOldPasswordAndTheDataInPlace)
{
    const THeaderCase& c = GetParam();
    if (c.Operation == TOperation::Create) {
        // With the header write rejected, no data database may be made, and the next Start must
        // still see a first start.
        ASSERT_FALSE(FSession->Start());
        RefuseHeaderWrites();
        EXPECT_TRUE(MessageOf<Exception>([&] {
                        FSession->CreatePassword(cGood, cGood);
                    }).startsWith(QString::fromUtf8(c.Message)));
        EXPECT_FALSE(Data().DatabaseExists());
        EXPECT_FALSE(FSession->Start());
        return;
    }
    CreateAndUnlock();
    const QString header = Meta().GetMetaFieldValue(cHeaderTag);
    // The reset is tried from the locked state, as in the reset test above; the change from the
    // logged-in state.
    if (c.Operation == TOperation::Reset)
        FSession->Lock();
    RefuseHeaderWrites();
    // Checks that the views are never told to drop data when the new header could not be stored.
    QSignalSpy dropped(FSession.get(), &TSession::DataDropped);

    const QString message = MessageOf<Exception>([&] {
        if (c.Operation == TOperation::Change)
            FSession->ChangePassword(cGood, cOther, cOther);
        else
            FSession->ResetPassword(cOther, cOther);
    });

    EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.Message))) << message.toStdString();
    EXPECT_EQ(dropped.size(), 0);
    EXPECT_EQ(Meta().GetMetaFieldValue(cHeaderTag), header);
    // The data database is still open under its key, and what is stored now is kept.
    ASSERT_TRUE(FSession->IsOpen());
    EXPECT_EQ(Data().GetMetaFieldValue(cEntryTag), QStringLiteral("Kuendigung Meier=Kuendigung Meier"));
    // A write after the failure must persist and be read back after a full new login, so the data
    // database still works under its old key.
    TConnectionSettings connection = Data().LoadConnectionSettings();
    connection.Username = QStringLiteral("berta");
    Data().SaveConnectionSettings(connection);
    // The old password still unlocks, locked as well as after a new start.
    FSession->Lock();
    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->Unlock(cOther); }), cWrongPassword);
    FSession->Unlock(cGood);
    FSession->End();
    FSession->Unlock(cGood);
    EXPECT_EQ(Data().LoadConnectionSettings().Username, QStringLiteral("berta"));
}

// Each expected text is only a prefix; the message may go on.
INSTANTIATE_TEST_SUITE_P(
    Operations, SessionHeaderWriteFails,
    testing::Values(THeaderCase{"Create", TOperation::Create, "Das App-Kennwort wurde nicht gespeichert."},
                    THeaderCase{"Change", TOperation::Change, "Das App-Kennwort wurde nicht geändert"},
                    THeaderCase{"Reset", TOperation::Reset, "Das App-Kennwort wurde nicht zurückgesetzt"}),
    [](const testing::TestParamInfo<THeaderCase>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
