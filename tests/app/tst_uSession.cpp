// The session without any window: creating, proving, changing and resetting the app password on the real key
// manager and real databases in a folder of the test, and what a header that cannot be stored leaves behind.
#include "app/dMain.h"
#include "app/uSession.h"
#include "core/uSettings.h"
#include "secure/dDatabase.h"
#include "secure/uEncryptionSupport.h"

#include "TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString cGood = QStringLiteral("Kx7#mPq2!vLw9$zR");
const QString cOther = QStringLiteral("Tz4&nB8%qYc1@hJs");
const QString cWrongPassword = QStringLiteral("Falsches Kennwort. Bitte prüfen Sie die Eingabe.");
const QString cHeaderTag = QStringLiteral("GLOBALHEADER");
const QString cEntryTag = QStringLiteral("SUBMENUITEM_1_0");

/// The message of the exception the call raises; empty when it raises none. The exception's class must be E.
template <typename E> QString MessageOf(const std::function<void()>& ACall)
{
    try {
        ACall();
    } catch (const E& e) {
        return e.Message();
    }
    return {};
}

class Session : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        TDatabaseConfig config = DefaultDatabaseConfig();
        config.DataFolder = FFolder.path() + QLatin1Char('/');
        FDatabase = std::make_unique<TdmDatabase>(config);
        FMain = std::make_unique<TdmMain>(FDatabase.get());
        FSession = std::make_unique<TSession>(*FDatabase, *FMain);
    }

    void TearDown() override
    {
        FSession.reset();
        FMain.reset();
        FDatabase.reset();
    }

    TMetaDB& Meta() { return FDatabase->MetaDB(); }
    TDataDB& Data() { return FDatabase->DataDB(); }

    /// First start with the password, logged in, an entry of the user's in the data database.
    void CreateAndUnlock()
    {
        ASSERT_FALSE(FSession->Start());
        FSession->CreatePassword(cGood, cGood);
        FSession->Unlock(cGood);
        FSession->Resume();
        Data().SetMetaFieldValue(cEntryTag, QStringLiteral("Kuendigung Meier=Kuendigung Meier"));
    }

    [[nodiscard]] bool HeaderOpensWith(const QString& APassword)
    {
        TCipherData cipher(1048576);
        return cipher.DecryptGlobalHeader(APassword, TCipherData::HexToTBytes(Meta().GetMetaFieldValue(cHeaderTag)));
    }

    /// The meta database refuses to store the global header, as a full or damaged one would.
    void RefuseHeaderWrites()
    {
        Meta().Connection().Execute(
            QStringLiteral("ALTER TABLE meta ADD CONSTRAINT meta_no_header CHECK (tag <> 'GLOBALHEADER')"));
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TdmDatabase> FDatabase;
    std::unique_ptr<TdmMain> FMain;
    std::unique_ptr<TSession> FSession;
};

TEST_F(Session, TheFirstStartCreatesThePasswordTheHeaderAndAnEmptyEncryptedDatabase)
{
    EXPECT_FALSE(FSession->Start());
    EXPECT_TRUE(Meta().DatabaseExists());
    EXPECT_FALSE(Data().DatabaseExists());

    FSession->CreatePassword(cGood, cGood);

    EXPECT_TRUE(FSession->Start());
    EXPECT_FALSE(FSession->IsOpen());
    EXPECT_TRUE(HeaderOpensWith(cGood));
    FSession->Unlock(cGood);
    EXPECT_TRUE(FSession->IsOpen());
    EXPECT_EQ(Data().GetMetaVersion(), cCurrentDataDBVersion);
    EXPECT_EQ(Data().LoadConnectionSettings().Port, cDefaultConnectionPort);
}

TEST_F(Session, OnlyTheRightPasswordUnlocksAtStartAndWhileLocked)
{
    CreateAndUnlock();
    FSession->End();
    ASSERT_FALSE(FSession->IsOpen());

    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->Unlock(cOther); }), cWrongPassword);
    EXPECT_FALSE(FSession->IsOpen());
    FSession->Unlock(cGood);
    EXPECT_TRUE(FSession->IsOpen());

    // Locked, the data database stays open and only the password of the last login is compared.
    QSignalSpy locked(FSession.get(), &TSession::LockedChanged);
    FSession->Lock();
    EXPECT_TRUE(FSession->IsLocked());
    EXPECT_EQ(FMain->AppState(), TAppState::asLocked);
    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->Unlock(cOther); }), cWrongPassword);
    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->Unlock(QString()); }), cWrongPassword);
    EXPECT_TRUE(FSession->IsOpen());
    FSession->Unlock(cGood);
    FSession->Resume();
    EXPECT_FALSE(FSession->IsLocked());
    EXPECT_EQ(FMain->AppState(), TAppState::asLoggedIn);
    ASSERT_EQ(locked.size(), 2);
    EXPECT_TRUE(locked.at(0).at(0).toBool());
    EXPECT_FALSE(locked.at(1).at(0).toBool());
}

TEST_F(Session, AMissingHeaderIsReportedAndTheDatabaseStaysClosed)
{
    CreateAndUnlock();
    FSession->End();
    Meta().Connection().Execute(QStringLiteral("DELETE FROM meta WHERE tag = 'GLOBALHEADER'"));

    EXPECT_EQ(MessageOf<Exception>([&] { FSession->Unlock(cGood); }), QStringLiteral("Error Message"));
    EXPECT_FALSE(FSession->IsOpen());
}

TEST_F(Session, AChangeKeepsTheDataAndOnlyTheNewPasswordOpens)
{
    CreateAndUnlock();
    const QString header = Meta().GetMetaFieldValue(cHeaderTag);

    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->ChangePassword(cOther, cOther, cOther); }),
              QStringLiteral("Das alte Kennwort ist nicht korrekt."));
    EXPECT_EQ(Meta().GetMetaFieldValue(cHeaderTag), header);
    EXPECT_TRUE(FSession->IsOpen());

    FSession->ChangePassword(cGood, cOther, cOther);

    EXPECT_FALSE(FSession->IsOpen());
    EXPECT_FALSE(HeaderOpensWith(cGood));
    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->Unlock(cGood); }), cWrongPassword);
    FSession->Unlock(cOther);
    EXPECT_EQ(Data().GetMetaFieldValue(cEntryTag), QStringLiteral("Kuendigung Meier=Kuendigung Meier"));
}

TEST_F(Session, AResetLeavesAnEmptyDatabaseUnderTheNewPasswordAndKeepsTheAppSettings)
{
    CreateAndUnlock();
    TSettings settings = FMain->Settings();
    settings.LockAppTimeout = 25;
    Meta().SaveSettings(settings);
    TConnectionSettings connection = Data().LoadConnectionSettings();
    connection.Port = 4711;
    Data().SaveConnectionSettings(connection);
    FSession->Lock();
    // When the views are told to drop the old data, the header is already the new one and the old data still
    // there for them to see.
    QString seenEntry;
    bool headerWasNew = false;
    QObject::connect(FSession.get(), &TSession::DataDropped, FSession.get(), [&] {
        seenEntry = Data().GetMetaFieldValue(cEntryTag);
        headerWasNew = HeaderOpensWith(cOther);
    });
    QSignalSpy dropped(FSession.get(), &TSession::DataDropped);

    FSession->ResetPassword(cOther, cOther);

    EXPECT_EQ(dropped.size(), 1);
    EXPECT_EQ(seenEntry, QStringLiteral("Kuendigung Meier=Kuendigung Meier"));
    EXPECT_TRUE(headerWasNew);
    EXPECT_FALSE(FSession->IsOpen());
    EXPECT_EQ(MessageOf<EPasswordRefused>([&] { FSession->Unlock(cGood); }), cWrongPassword);
    FSession->Unlock(cOther);
    EXPECT_TRUE(Data().GetMetaFieldValue(cEntryTag).isEmpty());
    EXPECT_EQ(Data().LoadConnectionSettings().Port, cDefaultConnectionPort);
    EXPECT_EQ(Meta().LoadSettings().LockAppTimeout, 25);
}

enum class TOperation
{
    Create,
    Change,
    Reset,
};

struct TRefusedCase
{
    const char* Name;
    TOperation Operation;
    QString Password;
    QString Confirmation;
    QString Message;
};

class SessionRefusesTheNewPassword : public Session, public testing::WithParamInterface<TRefusedCase>
{
};

TEST_P(SessionRefusesTheNewPassword, AndChangesNothing)
{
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
    EXPECT_EQ(Meta().GetMetaFieldValue(cHeaderTag), header);
    if (c.Operation == TOperation::Create) {
        EXPECT_FALSE(Data().DatabaseExists());
    } else {
        EXPECT_TRUE(FSession->IsOpen());
        EXPECT_EQ(Data().GetMetaFieldValue(cEntryTag), QStringLiteral("Kuendigung Meier=Kuendigung Meier"));
    }
}

const QString cMismatch = QStringLiteral("Das neue Kennwort und die Kennwortbestätigung stimmen nicht überein. ");
const QString cTooWeak = QStringLiteral("Passwort-Stärke: Zu schwach.");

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
    if (c.Operation == TOperation::Reset)
        FSession->Lock();
    RefuseHeaderWrites();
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

INSTANTIATE_TEST_SUITE_P(
    Operations, SessionHeaderWriteFails,
    testing::Values(THeaderCase{"Create", TOperation::Create, "Das App-Kennwort wurde nicht gespeichert."},
                    THeaderCase{"Change", TOperation::Change, "Das App-Kennwort wurde nicht geändert"},
                    THeaderCase{"Reset", TOperation::Reset, "Das App-Kennwort wurde nicht zurückgesetzt"}),
    [](const testing::TestParamInfo<THeaderCase>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
