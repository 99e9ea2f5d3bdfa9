/*
 * Tests the database encryption plugin by calling it through the same interfaces the Firebird
 * engine uses. A factory creates an instance, setKey copies the registered key string into it, and
 * encrypt and decrypt must match a reference TCMCCipher built from that key. Registration is
 * process-wide: the first successful call loads the client library and fixes the master interface,
 * and later calls only replace the key string, so results depend on what earlier tests registered.
 * TEngineStatus and TPlugIn wrap the status object and the plugin reference so that each test
 * releases what it creates.
 */
#include "secure/uFBCryptPlugIn.h"

#include "secure/uCMC.h"

#include "TestSupport.h"

#include <firebird/Interface.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Firebird;

namespace {

const QString cKey = QStringLiteral("00112233445566778899AABBCCDDEEFF");
const QString cOtherKey = QStringLiteral("FFEEDDCCBBAA99887766554433221100");
constexpr unsigned cEnginePage = 4080; // a 4096-byte page without its header
// 16 is the shortest length that passes the plugin's positive-multiple-of-16 rule.
constexpr unsigned cEngineSample = 16;

using TBytes = std::vector<uint8_t>;

// Byte i is (i * 13 + seed) truncated to 8 bits, so seed 3 gives 3, 16, 29, and so on. Different
// seeds give different pages to compare.
TBytes Pattern(size_t ALength, int ASeed)
{
    TBytes bytes(ALength);
    for (size_t i = 0; i < ALength; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + static_cast<size_t>(ASeed));
    return bytes;
}

// A status of the engine, checked by hand as the engine does after each plugin call.
class TEngineStatus
{
public:
    // A master must already be registered, because getStatus is called on FBCryptPlugInMaster()
    // without a null check.
    TEngineStatus()
        : FRaw(FBCryptPlugInMaster()->getStatus())
        , FWrapper(FRaw)
    {}
    ~TEngineStatus() { FRaw->dispose(); }
    CheckStatusWrapper* operator->() { return &FWrapper; }
    CheckStatusWrapper* Get() { return &FWrapper; }
    [[nodiscard]] bool Failed() const { return (FWrapper.getState() & IStatus::STATE_ERRORS) != 0; }
    [[nodiscard]] QString Text()
    {
        // The buffer is zero-filled, so a status without errors formats to an empty string.
        char buffer[1024] = {};
        FBCryptPlugInMaster()->getUtilInterface()->formatStatus(buffer, sizeof(buffer), &FWrapper);
        return QString::fromUtf8(buffer);
    }

private:
    IStatus* FRaw;
    CheckStatusWrapper FWrapper;
};

// The plugin as the engine sees it: created through the registered factory, released when done.
class TPlugIn
{
public:
    TPlugIn()
    {
        TEngineStatus status;
        // The factory returns the base plugin interface, which is cast to the database crypt
        // interface.
        FPlugIn = static_cast<IDbCryptPlugin*>(FBCryptPlugInFactory()->createPlugin(status.Get(), nullptr));
        EXPECT_FALSE(status.Failed());
    }
    ~TPlugIn()
    {
        if (FPlugIn) {
            // Zero means this wrapper held the last reference, so any extra addRef left behind
            // makes the test fail here.
            EXPECT_EQ(FPlugIn->release(), 0);
        }
    }
    IDbCryptPlugin* operator->() const { return FPlugIn; }
    IDbCryptPlugin* Get() const { return FPlugIn; }

private:
    IDbCryptPlugin* FPlugIn = nullptr;
};

// The registration errors need a process whose engine is not known yet; CTest runs each case alone, and
// these come first for a run of the whole binary.
TEST(TFBCryptPlugInRegistration, MissingLibraryIsReported)
{
    // These errors can only be seen before the first successful registration in the process.
    if (FBCryptPlugInMaster())
        GTEST_SKIP() << "needs a process of its own";
    EXPECT_THROW_MSG(RegisterFBCryptPlugIn(cKey, QStringLiteral("libquenor-nichtda.so.2")), EFileNotFoundException,
                     QStringLiteral("Firebird-DLL \"libquenor-nichtda.so.2\" nicht vorhanden."));
    // A failed registration leaves no master behind, so a later call can still load a real
    // library.
    EXPECT_EQ(FBCryptPlugInMaster(), nullptr);
}

TEST(TFBCryptPlugInRegistration, LibraryWithoutMasterInterfaceIsReported)
{
    if (FBCryptPlugInMaster())
        GTEST_SKIP() << "needs a process of its own";
    EXPECT_THROW_MSG(RegisterFBCryptPlugIn(cKey, QStringLiteral("libcrypto.so.3")), ENotSupportedException,
                     QStringLiteral("Falsche Firebird-DLL \"libcrypto.so.3\" oder falsche Version."));
    EXPECT_EQ(FBCryptPlugInMaster(), nullptr);
}

TEST(TFBCryptPlugInRegistration, LaterCallsOnlyReplaceTheKeyString)
{
    RegisterFBCryptPlugIn(cKey, QString::fromLatin1(TFBClientLibrary::cDefaultLibraryName));
    IMaster* master = FBCryptPlugInMaster();
    ASSERT_NE(master, nullptr);
    ASSERT_NE(FBCryptPlugInFactory(), nullptr);
    EXPECT_EQ(FBCryptPlugInKey(), cKey);
    // A library that does not exist proves that nothing is loaded a second time.
    RegisterFBCryptPlugIn(cOtherKey, QStringLiteral("libquenor-nichtda.so.2"));
    EXPECT_EQ(FBCryptPlugInKey(), cOtherKey);
    EXPECT_EQ(FBCryptPlugInMaster(), master);
    // An empty key string is stored rather than rejected here. It only fails later in setKey.
    RegisterFBCryptPlugIn(QString(), QStringLiteral("libquenor-nichtda.so.2"));
    EXPECT_TRUE(FBCryptPlugInKey().isEmpty());
}

class TFBCryptPlugInTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The key is registered again because earlier tests may have left cOtherKey or an empty
        // key. The library name has no effect once a library is loaded.
        RegisterFBCryptPlugIn(cKey, QString::fromLatin1(TFBClientLibrary::cDefaultLibraryName));
        ASSERT_NE(FBCryptPlugInFactory(), nullptr);
    }
};

TEST_F(TFBCryptPlugInTest, EncryptsEnginePagesAndSamplesWithTheCMCCipher)
{
    TPlugIn plugin;
    TEngineStatus status;
    // The key name argument is not used. The key comes from the registered string.
    plugin->setKey(status.Get(), 0, nullptr, "ignored");
    ASSERT_FALSE(status.Failed()) << status.Text().toStdString();
    const TCMCCipher reference(cKey);
    // Both the full engine page and the minimal block length must match the reference cipher and
    // round-trip.
    for (const unsigned length : {cEnginePage, cEngineSample}) {
        const TBytes page = Pattern(length, static_cast<int>(length));
        TBytes encrypted(length);
        TBytes expected(length);
        reference.Encrypt(page.data(), expected.data(), length);
        plugin->encrypt(status.Get(), length, page.data(), encrypted.data());
        ASSERT_FALSE(status.Failed()) << status.Text().toStdString();
        EXPECT_EQ(encrypted, expected);
        TBytes decrypted(length);
        plugin->decrypt(status.Get(), length, encrypted.data(), decrypted.data());
        ASSERT_FALSE(status.Failed()) << status.Text().toStdString();
        EXPECT_EQ(decrypted, page);
    }
}

TEST_F(TFBCryptPlugInTest, InstanceKeepsTheKeyItCopiedInSetKey)
{
    TPlugIn plugin;
    TEngineStatus status;
    plugin->setKey(status.Get(), 0, nullptr, nullptr);
    ASSERT_FALSE(status.Failed());
    // Replacing the registered key after setKey must not change this instance's key.
    RegisterFBCryptPlugIn(cOtherKey, QString());
    const TBytes page = Pattern(cEnginePage, 1);
    TBytes encrypted(cEnginePage);
    TBytes expected(cEnginePage);
    TCMCCipher(cKey).Encrypt(page.data(), expected.data(), cEnginePage);
    plugin->encrypt(status.Get(), cEnginePage, page.data(), encrypted.data());
    EXPECT_EQ(encrypted, expected);

    // A new instance that calls setKey now picks up cOtherKey.
    TPlugIn second;
    second->setKey(status.Get(), 0, nullptr, nullptr);
    TCMCCipher(cOtherKey).Encrypt(page.data(), expected.data(), cEnginePage);
    second->encrypt(status.Get(), cEnginePage, page.data(), encrypted.data());
    EXPECT_EQ(encrypted, expected);
}

TEST_F(TFBCryptPlugInTest, EmptyKeyStringFailsSetKey)
{
    RegisterFBCryptPlugIn(QString(), QString());
    TPlugIn plugin;
    TEngineStatus status;
    plugin->setKey(status.Get(), 0, nullptr, nullptr);
    ASSERT_TRUE(status.Failed());
    EXPECT_EQ(status.Text(), QStringLiteral("TavFBCrypt: kein Schlüssel gesetzt"));
    // Without a key no page passes unprocessed.
    const TBytes page = Pattern(cEnginePage, 2);
    TBytes target(cEnginePage, 0x77);
    // init clears the setKey error, so the next check sees only what encrypt reports.
    status->init();
    plugin->encrypt(status.Get(), cEnginePage, page.data(), target.data());
    EXPECT_TRUE(status.Failed());
    // The target still holds only 0x77 bytes, so encrypt wrote nothing without a key.
    EXPECT_EQ(target, TBytes(cEnginePage, 0x77));
}

class TFBCryptPlugInLength : public TFBCryptPlugInTest, public testing::WithParamInterface<unsigned>
{
};

TEST_P(TFBCryptPlugInLength, BadLengthFailsInTheStatusAndLeavesTheTargetUntouched)
{
    TPlugIn plugin;
    TEngineStatus status;
    plugin->setKey(status.Get(), 0, nullptr, nullptr);
    ASSERT_FALSE(status.Failed());
    const unsigned length = GetParam();
    // The extra 16 bytes give the zero-length case valid buffers, and they show that no bytes past
    // the length were written.
    const TBytes page = Pattern(length + 16, 3);
    TBytes target(length + 16, 0x77);
    plugin->encrypt(status.Get(), length, page.data(), target.data());
    ASSERT_TRUE(status.Failed());
    EXPECT_EQ(status.Text(), QStringLiteral("TavFBCrypt: Seitenlänge ist kein positives Vielfaches von 16"));
    status->init();
    plugin->decrypt(status.Get(), length, page.data(), target.data());
    EXPECT_TRUE(status.Failed());
    EXPECT_EQ(target, TBytes(length + 16, 0x77));
}

// 0 is not positive, 4100 leaves a remainder of 4 when divided by 16, and 4081 is one byte more
// than a full page.
INSTANTIATE_TEST_SUITE_P(Lengths, TFBCryptPlugInLength, testing::Values(0u, 4100u, 4081u),
                         [](const testing::TestParamInfo<unsigned>& AInfo) {
                             return "Length" + std::to_string(AInfo.param);
                         });

TEST_F(TFBCryptPlugInTest, ReferenceCountAndOwner)
{
    TEngineStatus status;
    auto* plugin = static_cast<IDbCryptPlugin*>(FBCryptPlugInFactory()->createPlugin(status.Get(), nullptr));
    ASSERT_NE(plugin, nullptr);
    // The count goes from 1 to 2, and release returns the remaining 1.
    plugin->addRef();
    EXPECT_EQ(plugin->release(), 1);
    EXPECT_EQ(plugin->getOwner(), nullptr);
    // setOwner stores the pointer as given, so getOwner returns the same pointer.
    plugin->setOwner(plugin);
    EXPECT_EQ(plugin->getOwner(), plugin);
    // setInfo accepts a null info pointer without setting an error.
    plugin->setInfo(status.Get(), nullptr);
    EXPECT_FALSE(status.Failed());
    // Releasing the factory's reference brings the count to zero.
    EXPECT_EQ(plugin->release(), 0);
}

// The engine calls one instance from several threads at once.
TEST_F(TFBCryptPlugInTest, OneInstanceServesSeveralThreads)
{
    TPlugIn plugin;
    {
        TEngineStatus status;
        plugin->setKey(status.Get(), 0, nullptr, nullptr);
        ASSERT_FALSE(status.Failed());
    }
    const TCMCCipher reference(cKey);
    constexpr int cThreads = 6;
    // Each thread writes only its own slot, and the slots are read only after every thread has
    // been joined.
    std::vector<int> mismatches(cThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread uses its own status object, and only the plugin instance is shared.
            TEngineStatus status;
            const TBytes page = Pattern(cEnginePage, t);
            TBytes expected(cEnginePage);
            reference.Encrypt(page.data(), expected.data(), cEnginePage);
            TBytes encrypted(cEnginePage);
            TBytes decrypted(cEnginePage);
            for (int round = 0; round < 100; ++round) {
                plugin->encrypt(status.Get(), cEnginePage, page.data(), encrypted.data());
                plugin->decrypt(status.Get(), cEnginePage, encrypted.data(), decrypted.data());
                // The status is never reset with init, so one failure is also counted in every
                // later round.
                if (status.Failed() || encrypted != expected || decrypted != page)
                    ++mismatches[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(cThreads, 0));
}

} // namespace
