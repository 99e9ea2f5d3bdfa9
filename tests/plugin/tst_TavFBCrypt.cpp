// The TavFBCrypt module inside the real embedded engine. The engine loads it through a private plugin
// configuration; database scenarios run in their own host processes, direct page tests run in this process, which
// exports key_function itself.

#include "TestSupport.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace Firebird;

namespace {
// The byte key_function hands out first. In this process SetHostKey sets it before calling setKey.
// Host processes started by RunHost have their own copy and get their byte on the command line
// instead.
unsigned char GHostKeyByte = 0;
} // namespace

/// This test program is a host of the plugin as well: the configured byte first, then bytes the plugin must ignore.
extern "C" __attribute__((visibility("default"))) int key_function(unsigned char* AKey, int ASize)
{
    // Example with ASize 4 and GHostKeyByte 0x5A: the buffer becomes 5A 81 82 83. Every byte after
    // the first has its high bit set, so a plugin that used them would give results that differ
    // from the plain single-byte XOR the tests expect.
    for (int i = 0; i < ASize; ++i) {
        AKey[i] = i == 0 ? GHostKeyByte : static_cast<unsigned char>(0x80 | i);
    }
    return 0;
}

namespace {
// The limit for a host process to finish, in milliseconds. RunHost uses it again for the wait
// after kill.
constexpr int cWaitMs = 120000;
constexpr auto cEngineFolder = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
// The row text a created database holds. The tests search the raw database file for it, plain or
// XORed with the key byte, and expect the open scenario to print it back after "ROW ".
const QByteArray cMarker = "Quenor-XOR-Marke-0123456789";
// The engine's status text when the host has no key_function. Opening reports it on its own;
// creating reports it after the ALTER DATABASE prefix.
const QByteArray cMissingKeyFunction =
    "Missing correct crypt key -Plugin TavFBCrypt: -TavFBCrypt: the host program exports no key_function";

/// A private engine configuration: firebird.conf, plugins.conf naming the module by its real path, the engine's
/// intl folder and messages, and an owner-only lock folder. One per test process.
class TPrivateEngine
{
public:
    // The function-local static is built on the first call and shared by the host scenarios and
    // the in-process page tests. Its temporary folder is removed only when the process exits.
    static TPrivateEngine& Instance()
    {
        static TPrivateEngine engine;
        return engine;
    }

    [[nodiscard]] bool IsValid() const { return FValid; }
    [[nodiscard]] QString ConfigFolder() const { return FRoot + QStringLiteral("/conf"); }
    [[nodiscard]] QString LockFolder() const { return FRoot + QStringLiteral("/lock"); }
    [[nodiscard]] QString Root() const { return FRoot; }

    // FIREBIRD points the engine at the private conf folder and FIREBIRD_LOCK at the private lock
    // folder. Each child started with this environment therefore loads TavFBCrypt from
    // plugins.conf.
    [[nodiscard]] QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FIREBIRD"), ConfigFolder());
        environment.insert(QStringLiteral("FIREBIRD_LOCK"), LockFolder());
        // In a sanitizer build the leak checker's thread stopper crashes at the host's exit ("Tracer caught
        // signal 11") while the engine's threads run, and the host would fail for that alone.
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        // An existing value is kept and extended. For example, "halt_on_error=1" becomes
        // "halt_on_error=1:detect_leaks=0", and an unset value becomes "detect_leaks=0".
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           (sanitizer.isEmpty() ? QString() : sanitizer + QLatin1Char(':')) +
                               QStringLiteral("detect_leaks=0"));
        return environment;
    }

private:
    // The steps are chained with &&, so the first one that fails stops the rest and leaves FValid
    // false. Every test fixture checks that flag before it runs.
    TPrivateEngine()
    {
        // The engine compares real paths: no symbolic link in the folder or the module path.
        FRoot = QFileInfo(FTemp.path()).canonicalFilePath();
        // Empty when the built module is missing, which makes the whole configuration invalid.
        const QString module = QFileInfo(QStringLiteral(QUENOR_TAVFBCRYPT_MODULE)).canonicalFilePath();
        QDir root(FRoot);
        FValid = FTemp.isValid() && !module.isEmpty() && root.mkdir(QStringLiteral("conf")) &&
                 root.mkdir(QStringLiteral("lock")) &&
                 QFile::setPermissions(LockFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
                 Write(QStringLiteral("firebird.conf"), "") &&
                 Write(QStringLiteral("plugins.conf"),
                       "Plugin = TavFBCrypt {\n\tModule = " + QFile::encodeName(module) + "\n}\n") &&
                 QFile::link(QStringLiteral("%1/intl").arg(QLatin1String(cEngineFolder)),
                             ConfigFolder() + QStringLiteral("/intl")) &&
                 QFile::link(QStringLiteral("%1/firebird.msg").arg(QLatin1String(cEngineFolder)),
                             ConfigFolder() + QStringLiteral("/firebird.msg"));
    }

    // True only when the file opens and every byte is written. For the empty firebird.conf, write
    // returns 0, which equals the size, so it counts as success.
    bool Write(const QString& AName, const QByteArray& AContent) const
    {
        QFile file(ConfigFolder() + QLatin1Char('/') + AName);
        return file.open(QIODevice::WriteOnly) && file.write(AContent) == AContent.size();
    }

    // Declared before FRoot, so it is already created when the constructor body reads its path.
    // Its destruction deletes the whole private configuration.
    QTemporaryDir FTemp;
    QString FRoot;
    bool FValid = false;
};

// The defaults, exit code -1 and empty output, are what a host that timed out or crashed leaves
// behind.
struct THostRun
{
    int FExitCode = -1;
    QByteArray FOutput;
    QByteArray FDebug;
};

/// Runs one scenario of a host executable against the private engine; with ADebug the host asks the plugin
/// for its debug lines.
THostRun RunHost(const char* AHost, const QString& ACommand, const QString& ADatabase, int AKeyByte, bool ADebug = true)
{
    QProcess host;
    QProcessEnvironment environment = TPrivateEngine::Instance().Environment();
    // Removed rather than just left unset, so that a value inherited from the test's own
    // environment cannot switch the plugin's debug lines on.
    if (ADebug)
        environment.insert(QStringLiteral("QUENOR_CRYPT_DEBUG"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("QUENOR_CRYPT_DEBUG"));
    host.setProcessEnvironment(environment);
    // The host receives its command, the database path and the key byte as a decimal number, for
    // example "create", path and "90" for 0x5A.
    host.start(QString::fromUtf8(AHost), {ACommand, ADatabase, QString::number(AKeyByte)});
    THostRun run;
    // On timeout the host is killed and reaped, and the default run is returned, so its exit code
    // never matches 0 or 1.
    if (!host.waitForFinished(cWaitMs)) {
        host.kill();
        host.waitForFinished(cWaitMs);
        return run;
    }
    // A crash counts as -1, like a timeout.
    run.FExitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    // Only stdout is trimmed. The debug lines on stderr keep their trailing newlines, and the
    // tests match on those.
    run.FOutput = host.readAllStandardOutput().trimmed();
    run.FDebug = host.readAllStandardError();
    return run;
}

// XORs every byte with the key byte. For example, 'Q' (0x51) with 0x5A gives 0x0B. Key 0 returns
// the text unchanged, and 0xFF inverts every bit.
QByteArray Xored(const QByteArray& AText, int AKeyByte)
{
    QByteArray result = AText;
    for (char& c : result) {
        c = static_cast<char>(c ^ AKeyByte);
    }
    return result;
}

QByteArray FileContent(const QString& AFileName)
{
    QFile file(AFileName);
    // Gives an empty array when the file cannot be opened, so the contains checks fail instead of
    // aborting.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TEngineScenario : public ::testing::Test
{
protected:
    // Stops every scenario when the private configuration could not be built.
    void SetUp() override { ASSERT_TRUE(TPrivateEngine::Instance().IsValid()); }

    QString Database(const char* AName) const { return FFolder.path() + QLatin1Char('/') + QLatin1String(AName); }

    // Each case gets a new folder below the canonical root, so database paths contain no symbolic
    // link either.
    QTemporaryDir FFolder{TPrivateEngine::Instance().Root() + QStringLiteral("/db-XXXXXX")};
};

struct TKeyCase
{
    const char* FName;
    int FKeyByte;
};

// Lets gtest print a parameter by its name instead of as raw bytes.
void PrintTo(const TKeyCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.FName;
}

class TEncryptedDatabase : public TEngineScenario, public ::testing::WithParamInterface<TKeyCase>
{
};

TEST_P(TEncryptedDatabase, IsCreatedWithTheHostKeyAndReopened)
{
    const int key = GetParam().FKeyByte;
    const QString database = Database("crypt.fdb");

    const THostRun create = RunHost(QUENOR_CRYPT_HOST, QStringLiteral("create"), database, key);
    ASSERT_EQ(create.FExitCode, 0) << create.FOutput.toStdString();
    EXPECT_EQ(create.FOutput, QByteArray("STATE encrypted"));
    // The engine calls setKey with no key holders and an empty key name. The plugin must take its
    // key from the host's key_function alone.
    EXPECT_TRUE(create.FDebug.contains("TMyCrypt.setKey: length=0 Assigned( sources )= False KeyName= \n"));
    EXPECT_TRUE(create.FDebug.contains("TMyCrypt.setKey: key set\n"));
    EXPECT_TRUE(create.FDebug.contains("TMyCrypt.setInfo\n"));
    EXPECT_TRUE(create.FDebug.contains("TMyCrypt.encrypt: length=8176\n"));

    // Only the first byte of the host's key material counts; with 0 the rows stay readable in the file.
    const QByteArray file = FileContent(database);
    EXPECT_TRUE(file.contains(Xored(cMarker, key)));
    // Only key 0 leaves the plain marker in the file, because Xored with 0 is the marker itself.
    EXPECT_EQ(file.contains(cMarker), key == 0);

    const THostRun open = RunHost(QUENOR_CRYPT_HOST, QStringLiteral("open"), database, key);
    ASSERT_EQ(open.FExitCode, 0) << open.FOutput.toStdString();
    EXPECT_EQ(open.FOutput, "STATE encrypted\nROW " + cMarker);
    EXPECT_TRUE(open.FDebug.contains("TMyCrypt.decrypt: length=8176\n"));
}

// The lambda turns each case's name into the test name suffix, for example
// IsCreatedWithTheHostKeyAndReopened/Typical.
INSTANTIATE_TEST_SUITE_P(KeyBytes, TEncryptedDatabase,
                         ::testing::Values(TKeyCase{"Zero", 0x00}, TKeyCase{"Typical", 0x5A},
                                           TKeyCase{"AllBits", 0xFF}),
                         [](const ::testing::TestParamInfo<TKeyCase>& AInfo) { return AInfo.param.FName; });

TEST_F(TEngineScenario, WithoutTheDebugSwitchThePluginIsSilent)
{
    const QString database = Database("quiet.fdb");
    // The last argument false removes the debug switch from the host's environment.
    const THostRun create = RunHost(QUENOR_CRYPT_HOST, QStringLiteral("create"), database, 0x5A, false);
    ASSERT_EQ(create.FExitCode, 0) << create.FOutput.toStdString();
    EXPECT_EQ(create.FOutput, QByteArray("STATE encrypted"));
    EXPECT_TRUE(FileContent(database).contains(Xored(cMarker, 0x5A)));
    EXPECT_FALSE(create.FDebug.contains("TMyCrypt")) << create.FDebug.toStdString();

    const THostRun open = RunHost(QUENOR_CRYPT_HOST, QStringLiteral("open"), database, 0x5A, false);
    ASSERT_EQ(open.FExitCode, 0) << open.FOutput.toStdString();
    EXPECT_EQ(open.FOutput, "STATE encrypted\nROW " + cMarker);
    EXPECT_FALSE(open.FDebug.contains("TMyCrypt")) << open.FDebug.toStdString();
}

TEST_F(TEngineScenario, ReopeningWithAnotherHostKeyIsRefused)
{
    const QString database = Database("crypt.fdb");
    ASSERT_EQ(RunHost(QUENOR_CRYPT_HOST, QStringLiteral("create"), database, 0x5A).FExitCode, 0);

    // The database was created with 0x5A and is opened with 0x33. The engine refuses it, and the
    // host exits with 1.
    const THostRun open = RunHost(QUENOR_CRYPT_HOST, QStringLiteral("open"), database, 0x33);
    EXPECT_EQ(open.FExitCode, 1);
    EXPECT_EQ(open.FOutput, QByteArray("ERROR Invalid crypt key"));
}

TEST_F(TEngineScenario, HostWithoutKeyFunctionCannotEncrypt)
{
    const QString database = Database("plain.fdb");
    const THostRun create = RunHost(QUENOR_CRYPT_HOST_NOEXPORT, QStringLiteral("create"), database, 0x5A);
    EXPECT_EQ(create.FExitCode, 1);
    EXPECT_EQ(create.FOutput, "ERROR unsuccessful metadata update -ALTER DATABASE failed -" + cMissingKeyFunction);
    // A library of the host exports key_function as well; only the main executable counts.
    EXPECT_TRUE(create.FDebug.contains("host linked with crypt_host_library\n"));
    // The library's export is present in the process, yet setKey still reports no key_function. No
    // key is set and no page is encrypted.
    EXPECT_TRUE(create.FDebug.contains("TMyCrypt.setKey: the host program exports no key_function\n"));
    EXPECT_FALSE(create.FDebug.contains("TMyCrypt.setKey: key set"));
    EXPECT_FALSE(create.FDebug.contains("TMyCrypt.encrypt"));
}

TEST_F(TEngineScenario, HostWithoutKeyFunctionCannotOpenAnEncryptedDatabase)
{
    const QString database = Database("crypt.fdb");
    ASSERT_EQ(RunHost(QUENOR_CRYPT_HOST, QStringLiteral("create"), database, 0x5A).FExitCode, 0);

    // The database was created by the exporting host. The host without the export must fail before
    // any page is decrypted.
    const THostRun open = RunHost(QUENOR_CRYPT_HOST_NOEXPORT, QStringLiteral("open"), database, 0x5A);
    EXPECT_EQ(open.FExitCode, 1);
    EXPECT_EQ(open.FOutput, "ERROR " + cMissingKeyFunction);
    EXPECT_FALSE(open.FDebug.contains("TMyCrypt.decrypt"));
}

/// One plugin instance, created by the engine's plugin manager from the private configuration in this process.
class TMyCryptPage : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The same private configuration as the host scenarios, but read by the engine inside this
        // test process.
        TPrivateEngine& engine = TPrivateEngine::Instance();
        ASSERT_TRUE(engine.IsValid());
        // Read by the engine once, on its first use in this process.
        ::setenv("FIREBIRD", QFile::encodeName(engine.ConfigFolder()).constData(), 1);
        ::setenv("FIREBIRD_LOCK", QFile::encodeName(engine.LockFolder()).constData(), 1);
    }

    void SetUp() override
    {
        // A ThrowStatusWrapper turns every error status the plugin sets into an FbException, so
        // the page tests see plugin errors as throws.
        IMaster* master = fb_get_master_interface();
        FPluginManager = master->getPluginManager();
        FStatus = std::make_unique<ThrowStatusWrapper>(master->getStatus());
        try {
            // Asks the plugin manager for a DB_CRYPT plugin named TavFBCrypt with no extra
            // configuration. It comes from plugins.conf in the private conf folder.
            IPluginSet* plugins =
                FPluginManager->getPlugins(FStatus.get(), IPluginManager::TYPE_DB_CRYPT, "TavFBCrypt", nullptr);
            FPlugin = static_cast<IDbCryptPlugin*>(plugins->getPlugin(FStatus.get()));
            // The set is released right after its first plugin is taken; the plugin itself is
            // released in TearDown.
            plugins->release();
        } catch (const FbException&) {
            FPlugin = nullptr;
        }
        // A null plugin, whether the set was empty or the lookup threw, fails the case here.
        ASSERT_NE(FPlugin, nullptr);
    }

    void TearDown() override
    {
        if (FPlugin != nullptr) {
            // Returned through the same manager that created it. The status wrapper is disposed
            // for every case, whether or not a plugin was found.
            FPluginManager->releasePlugin(FPlugin);
        }
        FStatus->dispose();
    }

    /// Hands the key byte to the plugin the way the engine does: through setKey without key holders.
    void SetHostKey(int AKeyByte)
    {
        // Must come before setKey, because setKey is where the plugin calls key_function, as its
        // "key set" and "exports no key_function" debug lines show.
        GHostKeyByte = static_cast<unsigned char>(AKeyByte);
        FPlugin->setKey(FStatus.get(), 0, nullptr, "");
    }

    static std::vector<unsigned char> Page()
    {
        // The same length as the pages the engine scenarios see in the plugin's debug lines. The
        // byte is i*7 + i/256, so each 256-byte block is shifted by one: byte 1 is 7, byte 256 is
        // 1 and byte 512 is 2.
        std::vector<unsigned char> page(8176);
        for (std::size_t i = 0; i < page.size(); ++i) {
            page[i] = static_cast<unsigned char>(i * 7 + i / 256);
        }
        return page;
    }

    IPluginManager* FPluginManager = nullptr;
    std::unique_ptr<ThrowStatusWrapper> FStatus;
    IDbCryptPlugin* FPlugin = nullptr;
};

class TMyCryptRoundTrip : public TMyCryptPage, public ::testing::WithParamInterface<TKeyCase>
{
};

TEST_P(TMyCryptRoundTrip, ChangesEveryByteAndRestoresThePage)
{
    const int key = GetParam().FKeyByte;
    SetHostKey(key);
    const std::vector<unsigned char> page = Page();
    std::vector<unsigned char> encrypted(page.size());
    std::vector<unsigned char> decrypted(page.size());

    FPlugin->encrypt(FStatus.get(), static_cast<unsigned>(page.size()), page.data(), encrypted.data());
    for (std::size_t i = 0; i < page.size(); ++i) {
        // With these keys each byte must change, because the key is not 0, and equal page[i] ^
        // key. ASSERT stops at the first byte that differs and reports its index.
        ASSERT_EQ(encrypted[i], page[i] ^ key) << "byte " << i;
    }
    FPlugin->decrypt(FStatus.get(), static_cast<unsigned>(encrypted.size()), encrypted.data(), decrypted.data());
    // Decrypting into a separate buffer must give the original page back exactly.
    EXPECT_EQ(decrypted, page);
}

INSTANTIATE_TEST_SUITE_P(KeyBytes, TMyCryptRoundTrip,
                         ::testing::Values(TKeyCase{"One", 0x01}, TKeyCase{"Typical", 0x5A}, TKeyCase{"AllBits", 0xFF}),
                         [](const ::testing::TestParamInfo<TKeyCase>& AInfo) { return AInfo.param.FName; });

TEST_F(TMyCryptPage, KeyByteZeroLeavesThePageUnchanged)
{
    SetHostKey(0);
    const std::vector<unsigned char> page = Page();
    // The target is pre-filled with 0xEE, and page byte 0 is 0, so a plugin that left the target
    // untouched would not pass.
    std::vector<unsigned char> encrypted(page.size(), 0xEE);

    FPlugin->encrypt(FStatus.get(), static_cast<unsigned>(page.size()), page.data(), encrypted.data());
    EXPECT_EQ(encrypted, page);
}

TEST_F(TMyCryptPage, PageOfLengthZeroCopiesNothingAndSucceeds)
{
    SetHostKey(0x5A);
    const std::vector<unsigned char> page = Page();
    std::vector<unsigned char> target(16, 0xEE);

    // With length 0, both calls must set no error status, which the wrapper would throw, and must
    // leave all 16 target bytes at 0xEE.
    EXPECT_NO_THROW(FPlugin->encrypt(FStatus.get(), 0, page.data(), target.data()));
    EXPECT_NO_THROW(FPlugin->decrypt(FStatus.get(), 0, page.data(), target.data()));
    EXPECT_EQ(target, std::vector<unsigned char>(16, 0xEE));
}
} // namespace
