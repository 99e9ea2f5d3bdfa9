/*
 * Tests TCMCCipher, a length-preserving page cipher that can run on OpenSSL or on the processor's
 * AES-NI or VAES instructions, chosen when the cipher is built. Pages are built by Pattern and
 * passed through the Encrypt and Decrypt helpers. Known-answer rows pin the exact bytes for
 * several page lengths on every engine, and a second suite checks the instruction engines against
 * OpenSSL over many lengths. Further tests cover the automatic engine choice, wrong keys,
 * determinism, in-place and unaligned buffers, the spread of a one-byte change, the one-block
 * construction rebuilt from plain AES, refused lengths, key-string encoding and one instance
 * shared by several threads. Tests for an engine the processor lacks are skipped, not failed.
 */
#include "secure/uCMC.h"

#include "TestSupport.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Thirty-two hexadecimal digits, handed to the cipher as text; the one-block test shows the key
// material is hashed from this string, not parsed from its digits.
const QString cKey = QStringLiteral("00112233445566778899AABBCCDDEEFF");

// Both engines run every test that touches the page passes; they must give the same bytes.
const auto cEngines = testing::Values(TCMCEngine::OpenSSL, TCMCEngine::AesNi, TCMCEngine::Vaes);

// Used only by the test-name generators; gtest accepts those names only when they are made of
// letters, digits and underscores, as each of the four names is.
std::string EngineName(TCMCEngine AEngine)
{
    switch (AEngine) {
    case TCMCEngine::Auto:
        return "Auto";
    case TCMCEngine::OpenSSL:
        return "OpenSSL";
    case TCMCEngine::AesNi:
        return "AesNi";
    case TCMCEngine::Vaes:
        return "Vaes";
    }
    // Reached only for a value outside the enumerators, because every enumerator returns inside
    // the switch.
    return "?";
}

// Skips the test on a processor that lacks the instructions of the engine it asks for.
#define SKIP_WITHOUT_ENGINE(AEngine)                                                                                   \
    if (!TCMCCipher::IsAvailable(AEngine))                                                                             \
    GTEST_SKIP() << "this processor cannot run the engine"

// Byte i is (i * 7 + seed) mod 256, so seed 3 gives 3, 10, 17, ...; because 7 is odd, the sequence
// repeats only every 256 bytes. The known-answer rows store just Length and Seed, so their
// reference pages are exactly this formula.
TBytes Pattern(size_t ALength, int ASeed)
{
    TBytes bytes(ALength);
    for (size_t i = 0; i < ALength; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(ASeed));
    return bytes;
}

// Out of place, into a fresh buffer of the page's length; the length check is left to the cipher.
TBytes Encrypt(const TCMCCipher& ACipher, const TBytes& APage)
{
    TBytes out(APage.size());
    ACipher.Encrypt(APage.data(), out.data(), APage.size());
    return out;
}

TBytes Decrypt(const TCMCCipher& ACipher, const TBytes& APage)
{
    TBytes out(APage.size());
    ACipher.Decrypt(APage.data(), out.data(), APage.size());
    return out;
}

// Upper case, so that the result compares equal to the Expected strings, which are written in
// upper case.
QByteArray Hex(const TBytes& ABytes)
{
    return QByteArray(reinterpret_cast<const char*>(ABytes.data()), static_cast<qsizetype>(ABytes.size()))
        .toHex()
        .toUpper();
}

// One AES-256 block in ECB mode with padding switched off, so EncryptUpdate writes all 16 bytes at
// once and no final call is needed. AKey must point to 32 bytes. A failing OpenSSL call is
// recorded as a test failure, but the block is still returned.
std::array<uint8_t, 16> AesBlock(const uint8_t* AKey, const uint8_t* ABlock)
{
    std::array<uint8_t, 16> out = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, AKey, nullptr), 1);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &length, ABlock, 16), 1);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// Rows from tst_uCMC_vectors.py, a separate implementation over Python's "cryptography" package.
struct TKnownAnswer
{
    // The key string given to the cipher as text; the vectors use hexadecimal digits only.
    const char* Name;
    const char* Key;
    // Page length in bytes; every row uses a multiple of 16.
    size_t Length;
    int Seed;
    const char* Expected; // ciphertext in hex up to 48 bytes, else SHA-256 of the ciphertext
};

void PrintTo(const TKnownAnswer& ARow, std::ostream* AOut)
{
    *AOut << ARow.Name;
}

// Each row is paired with each engine in cEngines, so a row yields one test per engine.
class TCMCKnownAnswer : public testing::TestWithParam<std::tuple<TKnownAnswer, TCMCEngine>>
{
};

TEST_P(TCMCKnownAnswer, EncryptsToTheReferenceAndBack)
{
    const auto& [row, engine] = GetParam();
    SKIP_WITHOUT_ENGINE(engine);
    const TCMCCipher cipher(QString::fromLatin1(row.Key), engine);
    // Stops the test if the requested engine was replaced by another, since the bytes compared
    // next would then come from a different engine.
    ASSERT_EQ(cipher.Engine(), engine);
    const TBytes page = Pattern(row.Length, row.Seed);
    const TBytes encrypted = Encrypt(cipher, page);
    // Up to 48 bytes the ciphertext is compared as 96 hexadecimal digits; longer pages are
    // compared through their SHA-256 digest, so the 4080-byte row stores 64 digits instead of
    // 8160.
    if (row.Length <= 48) {
        EXPECT_EQ(Hex(encrypted), QByteArray(row.Expected));
    } else {
        const QByteArray raw(reinterpret_cast<const char*>(encrypted.data()), static_cast<qsizetype>(encrypted.size()));
        EXPECT_EQ(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex().toUpper(),
                  QByteArray(row.Expected));
    }
    // The same cipher object also has to reverse its own output exactly.
    EXPECT_EQ(Decrypt(cipher, encrypted), page);
}

// The lengths 4080, 4096 and 16400 are 255, 256 and 1025 blocks of 16 bytes, counts that the
// engine-agreement suite also covers.
const TKnownAnswer cVectors[] = {
    {"OneBlock", "00112233445566778899AABBCCDDEEFF", 16, 0, "C7070B146988FF663FF7E2FAFB37407C"},
    {"TwoBlocks", "00112233445566778899AABBCCDDEEFF", 32, 1,
     "A4C362443A61035D591BEF0F96C37A53D94AB0F7776AEDE68B3FA4BDBB6E03C2"},
    {"ThreeBlocks", "0F1E2D3C4B5A69788796A5B4C3D2E1F0", 48, 2,
     "2443C8A2A048D39955CC5C52F1D78851D51932E18211ED176812E2EF24067706BD5BF92815BA01618142AF10059B1F88"},
    {"SevenBlocks", "0F1E2D3C4B5A69788796A5B4C3D2E1F0", 112, 5,
     "AA98E93A9578567779A9A802A7E532AED9538F669D274CA0F42CA06B27CC413D"},
    {"NineBlocks", "00112233445566778899AABBCCDDEEFF", 144, 6,
     "5613818EBAA3F270736186C998CEA85453976D19801C08116F437BE389063D7A"},
    {"EnginePage4080", "00112233445566778899AABBCCDDEEFF", 4080, 3,
     "98F294410B7FDE910E28F6A525223FFF3718C6CF92BC8A8AA215AC065F619FE4"},
    {"FullPage4096", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 4096, 4,
     "4CAB5651162618457452B753B3CA213A290BD36BDD248EA8F58220F7B7F23E7E"},
    {"LargePage16400", "0123456789ABCDEF0123456789ABCDEF", 16400, 7,
     "D7E4380262A576D73F4707DC4CC0EEDEFC16B7EE018415249F96ACBBD2762206"},
};

// Names come out as row and engine joined by an underscore, for example OneBlock_Vaes.
INSTANTIATE_TEST_SUITE_P(Vectors, TCMCKnownAnswer, testing::Combine(testing::ValuesIn(cVectors), cEngines),
                         [](const testing::TestParamInfo<std::tuple<TKnownAnswer, TCMCEngine>>& AInfo) {
                             return std::string(std::get<0>(AInfo.param).Name) + "_" +
                                    EngineName(std::get<1>(AInfo.param));
                         });

// Every page length through two groups of the parallel pass plus a few long ones, the engine's page among them:
// the engines on the processor's instructions agree with OpenSSL in both directions (decrypting arbitrary bytes
// included).
class TCMCEnginesAgree : public testing::TestWithParam<std::tuple<size_t, TCMCEngine>>
{
};

// Three checks: the engine encrypts exactly as OpenSSL does, it decrypts OpenSSL's ciphertext back
// to the page, and decrypting the plain pattern, bytes that never came from Encrypt, gives the
// same result as OpenSSL.
TEST_P(TCMCEnginesAgree, WithOpenSSL)
{
    const auto [blocks, engine] = GetParam();
    SKIP_WITHOUT_ENGINE(engine);
    // The block count also serves as the seed, so each length gets its own page.
    const size_t length = blocks * 16;
    const TCMCCipher openssl(cKey, TCMCEngine::OpenSSL);
    const TCMCCipher cipher(cKey, engine);
    const TBytes page = Pattern(length, static_cast<int>(blocks));
    const TBytes encrypted = Encrypt(openssl, page);
    EXPECT_EQ(Encrypt(cipher, page), encrypted);
    EXPECT_EQ(Decrypt(cipher, encrypted), page);
    EXPECT_EQ(Decrypt(cipher, page), Decrypt(openssl, page));
}

// Every count from 1 to 33, then 255, 256, 1023 and 1025: 37 lengths in all, each run on the two
// instruction engines.
std::vector<size_t> BlockCounts()
{
    std::vector<size_t> counts;
    for (size_t blocks = 1; blocks <= 33; ++blocks)
        counts.push_back(blocks);
    for (const size_t blocks : {255, 256, 1023, 1025})
        counts.push_back(blocks);
    return counts;
}

// OpenSSL is left out of this list because it is the reference that the other engines are compared
// with.
INSTANTIATE_TEST_SUITE_P(Lengths, TCMCEnginesAgree,
                         testing::Combine(testing::ValuesIn(BlockCounts()),
                                          testing::Values(TCMCEngine::AesNi, TCMCEngine::Vaes)),
                         [](const testing::TestParamInfo<std::tuple<size_t, TCMCEngine>>& AInfo) {
                             return "Blocks" + std::to_string(std::get<0>(AInfo.param)) + "_" +
                                    EngineName(std::get<1>(AInfo.param));
                         });

TEST(TCMCCipher, AutoTakesTheFastestEngineAvailable)
{
    // The expected choice goes by preference: VAES if available, otherwise AES-NI, otherwise
    // OpenSSL.
    const TCMCEngine expected = TCMCCipher::IsAvailable(TCMCEngine::Vaes)    ? TCMCEngine::Vaes
                                : TCMCCipher::IsAvailable(TCMCEngine::AesNi) ? TCMCEngine::AesNi
                                                                             : TCMCEngine::OpenSSL;
    // The one-argument constructor has to make that same choice.
    EXPECT_EQ(TCMCCipher(cKey).Engine(), expected);
    EXPECT_EQ(TCMCCipher(cKey, TCMCEngine::OpenSSL).Engine(), TCMCEngine::OpenSSL);
    // OpenSSL has to count as available everywhere, because it is the last choice in the chain
    // above.
    EXPECT_TRUE(TCMCCipher::IsAvailable(TCMCEngine::OpenSSL));
}

class TCMCEngineTest : public testing::TestWithParam<TCMCEngine>
{
};

TEST_P(TCMCEngineTest, RoundTripRestoresThePageAndAKeyOneDigitOffDoesNot)
{
    SKIP_WITHOUT_ENGINE(GetParam());
    const TBytes page = Pattern(4080, 9);
    const TBytes encrypted = Encrypt(TCMCCipher(cKey, GetParam()), page);
    EXPECT_NE(encrypted, page);
    EXPECT_EQ(Decrypt(TCMCCipher(cKey, GetParam()), encrypted), page);
    // The same key string with its last digit changed from F to 0 must not restore the page.
    EXPECT_NE(Decrypt(TCMCCipher(QStringLiteral("00112233445566778899AABBCCDDEEF0"), GetParam()), encrypted), page);
}

// Runs on the engine chosen by default; no random value enters, so equal pages under one key give
// equal bytes.
TEST(TCMCCipher, IdenticalPagesGiveIdenticalCiphertexts)
{
    const TCMCCipher cipher(cKey);
    EXPECT_EQ(Encrypt(cipher, Pattern(4080, 1)), Encrypt(cipher, Pattern(4080, 1)));
}

// In place, and on a buffer that does not start on a 16-byte boundary.
TEST_P(TCMCEngineTest, WorksInPlaceAndUnaligned)
{
    SKIP_WITHOUT_ENGINE(GetParam());
    const TCMCCipher cipher(cKey, GetParam());
    const TBytes page = Pattern(4080, 5);
    TBytes storage(page.size() + 3);
    uint8_t* buffer = storage.data() + 3;
    std::memcpy(buffer, page.data(), page.size());
    cipher.Encrypt(buffer, buffer, page.size());
    // The in-place result has to match the out-of-place result of the same page.
    EXPECT_EQ(TBytes(buffer, buffer + page.size()), Encrypt(cipher, page));
    cipher.Decrypt(buffer, buffer, page.size());
    EXPECT_EQ(TBytes(buffer, buffer + page.size()), page);
}

class TCMCOneByteChange : public testing::TestWithParam<size_t>
{
};

// A wide block: one changed byte anywhere changes every block of the ciphertext (a block staying equal by
// chance has probability 2^-128).
TEST_P(TCMCOneByteChange, ChangesEveryCiphertextBlock)
{
    const TCMCCipher cipher(cKey);
    TBytes page = Pattern(4080, 2);
    const TBytes before = Encrypt(cipher, page);
    // Flips the lowest bit of the byte at the chosen position.
    page[GetParam()] ^= 0x01;
    const TBytes after = Encrypt(cipher, page);
    size_t differentBytes = 0;
    // 4080 bytes are 255 blocks, and each of them is compared on its own.
    for (size_t block = 0; block < page.size() / 16; ++block) {
        EXPECT_NE(std::memcmp(before.data() + block * 16, after.data() + block * 16, 16), 0) << "block " << block;
    }
    for (size_t i = 0; i < page.size(); ++i)
        differentBytes += before[i] != after[i] ? 1 : 0;
    // Each byte stays equal with probability 1/256; far more than 95% must change.
    EXPECT_GT(differentBytes, page.size() * 95 / 100);
}

// The first byte, the middle byte (2040 of 4080) and the last byte.
INSTANTIATE_TEST_SUITE_P(Positions, TCMCOneByteChange, testing::Values(size_t(0), size_t(2040), size_t(4079)),
                         [](const testing::TestParamInfo<size_t>& AInfo) {
                             return "Byte" + std::to_string(AInfo.param);
                         });

// With one block M is zero, so C1 = E_K1(E_K1(P1 xor T')) xor T', T' = E_K2(0).
TEST_P(TCMCEngineTest, OneBlockPageIsDoubleAesUnderTheBlockKey)
{
    SKIP_WITHOUT_ENGINE(GetParam());
    // SHA-512 gives 64 bytes: the first 32 are taken as K1 and the next 32 as K2. toUtf8 matches
    // KeyStringBytes here only because cKey holds ASCII characters.
    const QByteArray material = QCryptographicHash::hash(cKey.toUtf8(), QCryptographicHash::Sha512);
    const auto* k1 = reinterpret_cast<const uint8_t*>(material.constData());
    const auto* k2 = k1 + 32;
    const std::array<uint8_t, 16> zero = {};
    // T' is AES under K2 of an all-zero block.
    const std::array<uint8_t, 16> tweak = AesBlock(k2, zero.data());
    const TBytes page = Pattern(16, 11);
    std::array<uint8_t, 16> block = {};
    for (size_t i = 0; i < 16; ++i)
        block[i] = page[i] ^ tweak[i];
    // The masked block is encrypted twice under K1; the tweak is then applied again below.
    block = AesBlock(k1, AesBlock(k1, block.data()).data());
    TBytes expected(16);
    for (size_t i = 0; i < 16; ++i)
        expected[i] = block[i] ^ tweak[i];
    EXPECT_EQ(Encrypt(TCMCCipher(cKey, GetParam()), page), expected);
}

struct TBadLength
{
    const char* Name;
    size_t Length;
};

void PrintTo(const TBadLength& ARow, std::ostream* AOut)
{
    *AOut << ARow.Name;
}

class TCMCBadLength : public testing::TestWithParam<std::tuple<TBadLength, TCMCEngine>>
{
};

// The target has 16 extra bytes and is prefilled with 0x5A, so it is never empty even at length 0,
// and any write made before the refusal would show.
TEST_P(TCMCBadLength, FailsAndLeavesTheTargetUntouched)
{
    SKIP_WITHOUT_ENGINE(std::get<1>(GetParam()));
    const size_t length = std::get<0>(GetParam()).Length;
    const TCMCCipher cipher(cKey, std::get<1>(GetParam()));
    const TBytes page = Pattern(length + 16, 3);
    TBytes target(length + 16, 0x5A);
    // 0 is not positive, and 15 and 4100 are not multiples of 16, since 4100 is 4096 + 4.
    const QString message = QStringLiteral("Ungültige Seitenlänge %1 (kein positives Vielfaches von 16).").arg(length);
    EXPECT_THROW_MSG(cipher.Encrypt(page.data(), target.data(), length), ECMCError, message);
    EXPECT_THROW_MSG(cipher.Decrypt(page.data(), target.data(), length), ECMCError, message);
    // Both refused calls together must leave every byte of the target as it was.
    EXPECT_EQ(target, TBytes(length + 16, 0x5A));
}

INSTANTIATE_TEST_SUITE_P(Lengths, TCMCBadLength,
                         testing::Combine(testing::Values(TBadLength{"Zero", 0}, TBadLength{"Fifteen", 15},
                                                          TBadLength{"Page4100", 4100}),
                                          cEngines),
                         [](const testing::TestParamInfo<std::tuple<TBadLength, TCMCEngine>>& AInfo) {
                             return std::string(std::get<0>(AInfo.param).Name) + "_" +
                                    EngineName(std::get<1>(AInfo.param));
                         });

TEST(TCMCCipher, KeyBytesEncodeEachUtf16UnitOnItsOwn)
{
    // UTF-8 per unit: 'ä' (U+00E4) becomes C3 A4 and '€' (U+20AC) becomes E2 82 AC, the same as
    // standard UTF-8 for characters outside the surrogate range.
    EXPECT_EQ(TCMCCipher::KeyStringBytes(QStringLiteral("0A")), QByteArray("0A"));
    EXPECT_EQ(TCMCCipher::KeyStringBytes(QStringLiteral("\u00E4\u20AC")), QByteArray("\xC3\xA4\xE2\x82\xAC"));
    // U+1F600 is the surrogate pair D83D DE00; each half is encoded as if it were a character.
    EXPECT_EQ(TCMCCipher::KeyStringBytes(QString::fromUtf16(u"\U0001F600")).toHex(), QByteArray("eda0bdedb880"));
}

TEST_P(TCMCEngineTest, OneInstanceServesSeveralThreads)
{
    SKIP_WITHOUT_ENGINE(GetParam());
    // A single const instance is used by every thread; the expected ciphertexts are computed
    // first, on this thread.
    const TCMCCipher cipher(cKey, GetParam());
    std::vector<TBytes> pages;
    std::vector<TBytes> expected;
    for (int i = 0; i < 8; ++i) {
        pages.push_back(Pattern(4080, i));
        expected.push_back(Encrypt(cipher, pages.back()));
    }
    std::vector<TBytes> results(pages.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < pages.size(); ++t) {
        // t is captured by value and every thread writes only results[t], so the threads share
        // nothing they write.
        threads.emplace_back([&, t] {
            TBytes out;
            for (int round = 0; round < 50; ++round) {
                out = Encrypt(cipher, pages[t]);
                // On a failed round trip the thread returns early and leaves results[t] empty,
                // which makes the comparison below fail.
                if (Decrypt(cipher, out) != pages[t])
                    return;
            }
            results[t] = out;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(results, expected);
}

// One instance per engine, named after it by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, TCMCEngineTest, cEngines,
                         [](const testing::TestParamInfo<TCMCEngine>& AInfo) { return EngineName(AInfo.param); });

} // namespace
