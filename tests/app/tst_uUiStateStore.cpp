/*
 * Tests that TDbUiStateStore keeps the last tab, the groups of remembered entries, sort orders and
 * window states in the databases the fixture opens, so that a second store on the same database
 * reads them back. Remembered entries are stored one value per group and index; a read stops at
 * the requested maximum or at the first empty index. Writing a group replaces all of it. While the
 * data database is disconnected, reads come back empty and writes are lost.
 */
#include "app/uUiStateStore.h"
#include "secure/dDatabase.h"

#include "TestDatabases.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {
class UiStateStore : public testing::Test
{
protected:
    void SetUp() override
    {
        // Test mode points QStandardPaths at test locations, so nothing the store or the databases
        // touch lands in the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(FFolder.isValid());
        // The path gets a trailing slash because OpenTestDatabases is handed a folder prefix, not
        // a folder name.
        FDatabase = OpenTestDatabases(FFolder.path() + QLatin1Char('/'));
        FStore = std::make_unique<TDbUiStateStore>(FDatabase.get());
    }

    QTemporaryDir FFolder;
    // Members are destroyed in reverse order, so FStore goes before the database its raw pointer
    // refers to; swapping these two declarations would leave the store briefly pointing at a freed
    // database.
    std::unique_ptr<TdmDatabase> FDatabase;
    std::unique_ptr<TDbUiStateStore> FStore;
};

TEST_F(UiStateStore, EverythingComesBackFromTheDatabases)
{
    FStore->SetLastTab(QStringLiteral("tabContacts"));
    FStore->SetRememberedEntries(1, {QStringLiteral("Meier=Meier"), QStringLiteral("a=b=c")});
    FStore->SetRememberedEntries(4, {QStringLiteral("101=Kunden")});
    FStore->SetSortOrder(QStringLiteral("famListContacts"), QStringLiteral("Name"));
    FStore->SetWindowState(QStringLiteral("frmMain"), QByteArray("\x01\x02", 2));

    // A fresh store on the same database proves the values were written through, not held in
    // FStore's memory.
    TDbUiStateStore again(FDatabase.get());
    EXPECT_EQ(again.LastTab(), QStringLiteral("tabContacts"));
    // The maximum of 3 is above the two stored entries, so both come back; "a=b=c" shows that a
    // value with several '=' survives unchanged.
    EXPECT_EQ(again.RememberedEntries(1, 3), (QStringList{QStringLiteral("Meier=Meier"), QStringLiteral("a=b=c")}));
    EXPECT_EQ(again.RememberedEntries(4, 10), QStringList{QStringLiteral("101=Kunden")});
    // Group 2 was never written, so it reads as empty rather than failing.
    EXPECT_TRUE(again.RememberedEntries(2, 10).isEmpty());
    EXPECT_EQ(again.SortOrder(QStringLiteral("famListContacts")), QStringLiteral("Name"));
    EXPECT_EQ(again.WindowState(QStringLiteral("frmMain")), QByteArray("\x01\x02", 2));
    // The remembered entries are the user's data: they are kept in the encrypted database only.
    EXPECT_EQ(FDatabase->DataDB().GetMetaFieldValue(QStringLiteral("SUBMENUITEM_1_1")), QStringLiteral("a=b=c"));
}

TEST_F(UiStateStore, AGroupIsReadUpToItsMaximumAndItsFirstGap)
{
    FStore->SetRememberedEntries(3, {QStringLiteral("x=x"), QStringLiteral("y=y"), QStringLiteral("z=z")});
    // With three stored and a maximum of 2, only the first two come back.
    EXPECT_EQ(FStore->RememberedEntries(3, 2), (QStringList{QStringLiteral("x=x"), QStringLiteral("y=y")}));
    // Blanking index 1 leaves "z=z" at index 2, but a read with maximum 3 stops at the gap and
    // returns only "x=x".
    FDatabase->DataDB().SetMetaFieldValue(QStringLiteral("SUBMENUITEM_3_1"), QString());
    EXPECT_EQ(FStore->RememberedEntries(3, 3), QStringList{QStringLiteral("x=x")});
}

TEST_F(UiStateStore, FewerEntriesReplaceTheWholeGroup)
{
    FStore->SetRememberedEntries(2, {QStringLiteral("1=Eins"), QStringLiteral("2=Zwei"), QStringLiteral("3=Drei")});
    // Writing one entry over three must clear indices 1 and 2; otherwise the read below would
    // return the old "2=Zwei" and "3=Drei" after the new entry.
    FStore->SetRememberedEntries(2, {QStringLiteral("2=Zwei")});
    EXPECT_EQ(FStore->RememberedEntries(2, 3), QStringList{QStringLiteral("2=Zwei")});
    // An empty list empties the whole group.
    FStore->SetRememberedEntries(2, {});
    EXPECT_TRUE(FStore->RememberedEntries(2, 3).isEmpty());
    FStore->SetRememberedEntries(2, {QStringLiteral("4=Vier"), QStringLiteral("2=Zwei")});
    // Read through a new store so the result reflects the database, not a cache.
    EXPECT_EQ(TDbUiStateStore(FDatabase.get()).RememberedEntries(2, 3),
              (QStringList{QStringLiteral("4=Vier"), QStringLiteral("2=Zwei")}));
}

TEST_F(UiStateStore, NothingIsReadOrStoredWhileTheDataDatabaseIsClosed)
{
    FStore->SetRememberedEntries(1, {QStringLiteral("alt=alt")});
    // After disconnecting, the store reads nothing and the write of "neu=neu" must not reach the
    // database.
    FDatabase->DataDB().Disconnect();
    EXPECT_TRUE(FStore->RememberedEntries(1, 3).isEmpty());
    FStore->SetRememberedEntries(1, {QStringLiteral("neu=neu")});
    // Reconnecting with the test key shows that the earlier "alt=alt" is still the stored value.
    FDatabase->DataDB().Connect(cTestDataKey);
    EXPECT_EQ(FStore->RememberedEntries(1, 3), QStringList{QStringLiteral("alt=alt")});
}
} // namespace
