#include "secure/uCMC.h"

#include "TestSupport.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

const QString cKey = QStringLiteral("00112233445566778899AABBCCDDEEFF");

TBytes Pattern(size_t ALength, int ASeed)
{
    TBytes bytes(ALength);
    for (size_t i = 0; i < ALength; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(ASeed));
    return bytes;
}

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

QByteArray Hex(const TBytes& ABytes)
{
    return QByteArray(reinterpret_cast<const char*>(ABytes.data()), static_cast<qsizetype>(ABytes.size()))
        .toHex()
        .toUpper();
}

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
    const char* Name;
    const char* Key;
    size_t Length;
    int Seed;
    const char* Expected; // ciphertext in hex up to 48 bytes, else SHA-256 of the ciphertext
};

void PrintTo(const TKnownAnswer& ARow, std::ostream* AOut)
{
    *AOut << ARow.Name;
}

class TCMCKnownAnswer : public testing::TestWithParam<TKnownAnswer>
{
};

TEST_P(TCMCKnownAnswer, EncryptsToTheReferenceAndBack)
{
    const TKnownAnswer& row = GetParam();
    const TCMCCipher cipher(QString::fromLatin1(row.Key));
    const TBytes page = Pattern(row.Length, row.Seed);
    const TBytes encrypted = Encrypt(cipher, page);
    if (row.Length <= 48) {
        EXPECT_EQ(Hex(encrypted), QByteArray(row.Expected));
    } else {
        const QByteArray raw(reinterpret_cast<const char*>(encrypted.data()), static_cast<qsizetype>(encrypted.size()));
        EXPECT_EQ(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex().toUpper(),
                  QByteArray(row.Expected));
    }
    EXPECT_EQ(Decrypt(cipher, encrypted), page);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, TCMCKnownAnswer,
    testing::Values(
        TKnownAnswer{"OneBlock", "00112233445566778899AABBCCDDEEFF", 16, 0, "C7070B146988FF663FF7E2FAFB37407C"},
        TKnownAnswer{"TwoBlocks", "00112233445566778899AABBCCDDEEFF", 32, 1,
                     "A4C362443A61035D591BEF0F96C37A53D94AB0F7776AEDE68B3FA4BDBB6E03C2"},
        TKnownAnswer{
            "ThreeBlocks", "0F1E2D3C4B5A69788796A5B4C3D2E1F0", 48, 2,
            "2443C8A2A048D39955CC5C52F1D78851D51932E18211ED176812E2EF24067706BD5BF92815BA01618142AF10059B1F88"},
        TKnownAnswer{"EnginePage4080", "00112233445566778899AABBCCDDEEFF", 4080, 3,
                     "98F294410B7FDE910E28F6A525223FFF3718C6CF92BC8A8AA215AC065F619FE4"},
        TKnownAnswer{"FullPage4096", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 4096, 4,
                     "4CAB5651162618457452B753B3CA213A290BD36BDD248EA8F58220F7B7F23E7E"}),
    [](const testing::TestParamInfo<TKnownAnswer>& AInfo) { return std::string(AInfo.param.Name); });

TEST(TCMCCipher, RoundTripRestoresThePageAndAKeyOneDigitOffDoesNot)
{
    const TBytes page = Pattern(4080, 9);
    const TBytes encrypted = Encrypt(TCMCCipher(cKey), page);
    EXPECT_NE(encrypted, page);
    EXPECT_EQ(Decrypt(TCMCCipher(cKey), encrypted), page);
    EXPECT_NE(Decrypt(TCMCCipher(QStringLiteral("00112233445566778899AABBCCDDEEF0")), encrypted), page);
}

TEST(TCMCCipher, IdenticalPagesGiveIdenticalCiphertexts)
{
    const TCMCCipher cipher(cKey);
    EXPECT_EQ(Encrypt(cipher, Pattern(4080, 1)), Encrypt(cipher, Pattern(4080, 1)));
}

TEST(TCMCCipher, WorksInPlace)
{
    const TCMCCipher cipher(cKey);
    const TBytes page = Pattern(4080, 5);
    TBytes buffer = page;
    cipher.Encrypt(buffer.data(), buffer.data(), buffer.size());
    EXPECT_EQ(buffer, Encrypt(cipher, page));
    cipher.Decrypt(buffer.data(), buffer.data(), buffer.size());
    EXPECT_EQ(buffer, page);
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
    page[GetParam()] ^= 0x01;
    const TBytes after = Encrypt(cipher, page);
    size_t differentBytes = 0;
    for (size_t block = 0; block < page.size() / 16; ++block) {
        EXPECT_NE(std::memcmp(before.data() + block * 16, after.data() + block * 16, 16), 0) << "block " << block;
    }
    for (size_t i = 0; i < page.size(); ++i)
        differentBytes += before[i] != after[i] ? 1 : 0;
    // Each byte stays equal with probability 1/256; far more than 95% must change.
    EXPECT_GT(differentBytes, page.size() * 95 / 100);
}

INSTANTIATE_TEST_SUITE_P(Positions, TCMCOneByteChange, testing::Values(size_t(0), size_t(2040), size_t(4079)),
                         [](const testing::TestParamInfo<size_t>& AInfo) {
                             return "Byte" + std::to_string(AInfo.param);
                         });

// With one block M is zero, so C1 = E_K1(E_K1(P1 xor T')) xor T', T' = E_K2(0).
TEST(TCMCCipher, OneBlockPageIsDoubleAesUnderTheBlockKey)
{
    const QByteArray material = QCryptographicHash::hash(cKey.toUtf8(), QCryptographicHash::Sha512);
    const auto* k1 = reinterpret_cast<const uint8_t*>(material.constData());
    const auto* k2 = k1 + 32;
    const std::array<uint8_t, 16> zero = {};
    const std::array<uint8_t, 16> tweak = AesBlock(k2, zero.data());
    const TBytes page = Pattern(16, 11);
    std::array<uint8_t, 16> block = {};
    for (size_t i = 0; i < 16; ++i)
        block[i] = page[i] ^ tweak[i];
    block = AesBlock(k1, AesBlock(k1, block.data()).data());
    TBytes expected(16);
    for (size_t i = 0; i < 16; ++i)
        expected[i] = block[i] ^ tweak[i];
    EXPECT_EQ(Encrypt(TCMCCipher(cKey), page), expected);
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

class TCMCBadLength : public testing::TestWithParam<TBadLength>
{
};

TEST_P(TCMCBadLength, FailsAndLeavesTheTargetUntouched)
{
    const size_t length = GetParam().Length;
    const TCMCCipher cipher(cKey);
    const TBytes page = Pattern(length + 16, 3);
    TBytes target(length + 16, 0x5A);
    const QString message = QStringLiteral("Ungültige Seitenlänge %1 (kein positives Vielfaches von 16).").arg(length);
    EXPECT_THROW_MSG(cipher.Encrypt(page.data(), target.data(), length), ECMCError, message);
    EXPECT_THROW_MSG(cipher.Decrypt(page.data(), target.data(), length), ECMCError, message);
    EXPECT_EQ(target, TBytes(length + 16, 0x5A));
}

INSTANTIATE_TEST_SUITE_P(Lengths, TCMCBadLength,
                         testing::Values(TBadLength{"Zero", 0}, TBadLength{"Fifteen", 15},
                                         TBadLength{"Page4100", 4100}),
                         [](const testing::TestParamInfo<TBadLength>& AInfo) { return std::string(AInfo.param.Name); });

TEST(TCMCCipher, KeyBytesEncodeEachUtf16UnitOnItsOwn)
{
    EXPECT_EQ(TCMCCipher::KeyStringBytes(QStringLiteral("0A")), QByteArray("0A"));
    EXPECT_EQ(TCMCCipher::KeyStringBytes(QStringLiteral("\u00E4\u20AC")), QByteArray("\xC3\xA4\xE2\x82\xAC"));
    // U+1F600 is the surrogate pair D83D DE00; each half is encoded as if it were a character.
    EXPECT_EQ(TCMCCipher::KeyStringBytes(QString::fromUtf16(u"\U0001F600")).toHex(), QByteArray("eda0bdedb880"));
}

TEST(TCMCCipher, OneInstanceServesSeveralThreads)
{
    const TCMCCipher cipher(cKey);
    std::vector<TBytes> pages;
    std::vector<TBytes> expected;
    for (int i = 0; i < 8; ++i) {
        pages.push_back(Pattern(4080, i));
        expected.push_back(Encrypt(cipher, pages.back()));
    }
    std::vector<TBytes> results(pages.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < pages.size(); ++t) {
        threads.emplace_back([&, t] {
            TBytes out;
            for (int round = 0; round < 50; ++round) {
                out = Encrypt(cipher, pages[t]);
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

} // namespace
