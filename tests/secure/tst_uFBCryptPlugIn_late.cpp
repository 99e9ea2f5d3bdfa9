#include "secure/uFBCryptPlugIn.h"

#include "TestSupport.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The engine takes the in-process registration only before it loads its first plugin module, which it does
// at the first attach or create of the process. This binary does that in the wrong order on purpose.
TEST(TFBCryptPlugInOrder, RegistrationAfterTheFirstAttachIsIgnoredByTheEngine)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString library = QString::fromLatin1(TFBClientLibrary::cDefaultLibraryName);
    TFBClientLibrary::Load(library);
    ASSERT_EQ(FBCryptPlugInMaster(), nullptr);

    TFBConnection connection;
    connection.Params().Database = folder.filePath(QStringLiteral("late.fdb"));
    connection.Params().UserName = QStringLiteral("SYSDBA");
    connection.Params().CreateDatabase = true;
    connection.Open();

    RegisterFBCryptPlugIn(QStringLiteral("00112233445566778899AABBCCDDEEFF"), library);
    ASSERT_NE(FBCryptPlugInMaster(), nullptr);
    try {
        connection.Execute(QStringLiteral("alter database encrypt with \"TavFBCrypt\" "));
        ADD_FAILURE() << "the engine used a plugin registered after its first attach";
    } catch (const EFirebirdError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Crypt plugin TavFBCrypt failed to load"))) << e.what();
    }
    connection.Close();
}

// At program end: the engine stops, the factory goes and the key string is cleared.
TEST(TFBCryptPlugInShutdown, FinalizeStopsTheEngineAndClearsTheKeyString)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString library = QString::fromLatin1(TFBClientLibrary::cDefaultLibraryName);
    RegisterFBCryptPlugIn(QStringLiteral("00112233445566778899AABBCCDDEEFF"), library);
    ASSERT_NE(FBCryptPlugInFactory(), nullptr);
    {
        TFBConnection connection;
        connection.Params().Database = folder.filePath(QStringLiteral("last.fdb"));
        connection.Params().UserName = QStringLiteral("SYSDBA");
        connection.Params().CreateDatabase = true;
        connection.Open();
        EXPECT_EQ(connection.ExecuteScalar(QStringLiteral("SELECT CAST(? AS VARCHAR(10)) FROM rdb$database"),
                                           {QStringLiteral("x")}),
                  QVariant(QStringLiteral("x")));
        connection.Close();
    }
    FinalizeFBCryptPlugIn();
    EXPECT_EQ(FBCryptPlugInFactory(), nullptr);
    EXPECT_TRUE(FBCryptPlugInKey().isEmpty());
}

} // namespace
