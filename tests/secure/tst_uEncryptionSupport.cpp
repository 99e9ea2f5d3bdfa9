/*
 * Tests TCipherData against vectors computed independently, and against its own round trips. A
 * password-protected global header is written by NewGlobalHeader, or read by DecryptGlobalHeader,
 * and sets the master key; string encryption, file encryption, ChangePassword and CEKAsHexString
 * all throw without it. Output that depends on random bytes is made repeatable by TPinnedRandom,
 * which feeds chosen chunks through TestSeam::SetRandomSource for as long as it lives. File tests
 * write to a temporary folder of the CipherFiles fixture. The remaining groups cover header
 * tampering, the hexadecimal helpers, the password rating and RandomBytes from several threads.
 */
#include "secure/uEncryptionSupport.h"
#include "secure/uRandom.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <set>
#include <thread>

namespace {
// Vectors printed by tst_uEncryptionSupport_vectors.py (Python's hashlib/hmac and the openssl command line).
const char* const cPassword = "Grüne Äpfel 4711!";
const char* const cHeaderHex =
    "005461760F0102030405060708090A0B0C0D0E0F101112131415161718191A1BF6213F48AAE488DF48C6BB82B9C3EABDFAF576FD348DBEB7"
    "B68DD4C02AD6D1C7BB2DC1069B534995C53974729AD1B695";
const char* const cHeaderCek = "67F1FF790A10CBB94B1F372C78D4A0FC";
// The same header with exponent 20, as new headers are written.
const char* const cHeader20Hex =
    "00546176140102030405060708090A0B0C0D0E0F101112131415161718191A1B8C71DE8A082C3D216C56601D4A6F37F69B77054E46C7"
    "686A7ADF8D17A11409B60DFC1FEA3E353C5D77961F12A061619B";
const char* const cHeader36Hex =
    "0054617624303132333435363738393A3B3C3D3E3F404142434445464748494A2C11C355DE96A96E9BBF1CD2ED22D77BC588E80BA66615"
    "5C5A079420441C3E927858CC1C5A3AAAE7001DE202B1F71FD4";
const char* const cHeader36Cek = "2A152C6CB6214ADBBF26D5E0017BF0E2";
// The same master key under exponent 10, the smallest accepted.
const char* const cHeader10Hex =
    "005461760A303132333435363738393A3B3C3D3E3F404142434445464748494A10A21AA948D65D05F4BA6E7BB373DF557A7635F31A91A2"
    "8B6C1EA74B7D506C1BB94B52F0FC4F353B0011B9A5932417A1";
const char* const cStringPlain = "Grüße, Welt! 😀";
const char* const cStringCipher =
    "EBESExQVFhcYGRobHB0eH4PBIbIYUwp64yvo+muGoUwo/v17Cjs+zOGxJcaHiEZg4jFp5DxO8LBJeNajV/Ythw==";
const char* const cStringEmptyCipher = "EBESExQVFhcYGRobHB0eH0nqATpJ+fhX+wOAYDwmYQwsJ4pFcRehmwXi/jidRqFQ";
const char* const cFileKey = "Akte 2024/17";
const char* const cFileHex =
    "6B191A4F0F3FF0D5946AE47A381EEFDA030A11181F262D343B424950575E656C52B535C04DE81FA2C0F5CAD2B252CD42E1D59DA32DC117"
    "9B04A40EDB18E9BA26535A61686F767D848B9299A000546176170B2B65FB87F2B63A28E9E27A22D557EF7899A27F3DB150B751B90A2888"
    "270A9875BBFF3E943D36C2CE0757F9A01E1022C529B949E0C0FC1857A7DE26644D14F97586B70EB139DD65EC73D03B6BCF616EC85F2074"
    "DD4BC6143CC91C2994505D889B453A";
const char* const cFileEmptyHex =
    "C5FB7889043B065F0C9F9FAE567CF56B000000000000000000000000000000005F0FA72C61198077CE44EE31793C0A4C730DBB98D7E8D7"
    "E32EA98393270AC026FFFFFFFFFFFFFFFFFFFFFFFF00546176";

// 1 MiB, the block size used for streaming unless a test chooses a smaller one.
constexpr int32_t cMiB = 1048576;

QString Utf8(const char* AText)
{
    return QString::fromUtf8(AText);
}

QByteArray Hex(const char* AText)
{
    return QByteArray::fromHex(AText);
}

/// AStart, AStart + AStep, ... (mod 256), ACount bytes.
QByteArray Sequence(int AStart, int ACount, int AStep = 1)
{
    // The byte value is reduced modulo 256 by masking; for example Sequence(3, 64, 7) starts 03,
    // 0A, 11.
    QByteArray result(ACount, '\0');
    for (int i = 0; i < ACount; ++i)
        result[i] = char((AStart + AStep * i) & 0xFF);
    return result;
}

QByteArray ReadFile(const QString& AName)
{
    QFile file(AName);
    // On failure the error names the file, and the empty array that readAll then returns fails the
    // caller's comparison.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AName.toStdString();
    return file.readAll();
}

void WriteFile(const QString& AName, const QByteArray& AData)
{
    QFile file(AName);
    // ASSERT inside a void helper only leaves the helper; the calling test keeps running and fails
    // later on the missing or short file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(AData), AData.size());
}

/// Serves the given chunks, in order, as the random source; each request must ask for exactly the next chunk.
class TPinnedRandom
{
public:
    // The chunks must be listed in the order the code under test asks for them; each request has
    // to match the length of the next chunk exactly.
    explicit TPinnedRandom(std::deque<QByteArray> AChunks)
        : FChunks(std::move(AChunks))
    {
        TestSeam::SetRandomSource([this](uint8_t* ABuffer, size_t ACount) {
            // A request out of order, or of another length, fills the buffer with zeros and
            // records a failure, so the test goes on but its known answer no longer matches.
            if (FChunks.empty() || size_t(FChunks.front().size()) != ACount) {
                ADD_FAILURE() << "unexpected random request of " << ACount << " bytes";
                std::fill(ABuffer, ABuffer + ACount, uint8_t(0));
                return;
            }
            std::copy(FChunks.front().begin(), FChunks.front().end(), ABuffer);
            FChunks.pop_front();
        });
    }
    // Removes the source before checking, so code that runs after this object is gone never draws
    // from the pinned chunks; chunks left undrawn mean the code asked for fewer random bytes than
    // the vector assumes.
    ~TPinnedRandom()
    {
        TestSeam::SetRandomSource({});
        EXPECT_TRUE(FChunks.empty()) << FChunks.size() << " pinned chunks were not drawn";
    }
    // Copying is deleted because the installed function captures this.
    TPinnedRandom(const TPinnedRandom&) = delete;
    TPinnedRandom& operator=(const TPinnedRandom&) = delete;

private:
    std::deque<QByteArray> FChunks;
};

/// An instance holding the master key of the known-answer header.
std::unique_ptr<TCipherData> OpenKnownHeader(int32_t ABlockSize = cMiB)
{
    // A failed open is recorded, but the instance is still returned, without a master key.
    auto cipher = std::make_unique<TCipherData>(ABlockSize);
    EXPECT_TRUE(cipher->DecryptGlobalHeader(Utf8(cPassword), Hex(cHeaderHex)));
    return cipher;
}

class CipherFiles : public ::testing::Test
{
protected:
    QString Path(const QString& AName) const { return FDir.filePath(AName); }
    QTemporaryDir FDir;
};

// ---- known answers -------------------------------------------------------------------------------------------

TEST(CipherKnownAnswer, NewGlobalHeaderMatchesIndependentVector)
{
    // NewGlobalHeader draws 27 bytes and then 32 bytes, in that order; the braces end the pinning
    // before the results are checked.
    TCipherData cipher(cMiB);
    QByteArray header;
    {
        const TPinnedRandom random({Sequence(0x01, 27), Sequence(0xA0, 32)});
        header = cipher.NewGlobalHeader(Utf8(cPassword));
    }
    // The result must equal the exponent-20 vector, the exponent that new headers get.
    EXPECT_EQ(TCipherData::TBytesToHex(header), Utf8(cHeader20Hex));
    EXPECT_EQ(cipher.CEKAsHexString(), Utf8(cHeaderCek));
}

TEST(CipherKnownAnswer, IndependentHeaderOpensWithItsPasswordOnly)
{
    TCipherData cipher(cMiB);
    // The first letter's umlaut is missing; a wrong password gives false and sets no master key.
    EXPECT_FALSE(cipher.DecryptGlobalHeader(Utf8("Grune Äpfel 4711!"), Hex(cHeaderHex)));
    EXPECT_FALSE(cipher.HasMasterKey());
    EXPECT_TRUE(cipher.DecryptGlobalHeader(Utf8(cPassword), Hex(cHeaderHex)));
    EXPECT_EQ(cipher.CEKAsHexString(), Utf8(cHeaderCek));
}

TEST(CipherKnownAnswer, HeadersOfTheOlderCostStillOpen)
{
    TCipherData cipher(cMiB);
    // The reference header carries an older, smaller exponent than new headers and still opens.
    EXPECT_TRUE(cipher.DecryptGlobalHeader(Utf8(cPassword), Hex(cHeaderHex)));
    EXPECT_EQ(cipher.CEKAsHexString(), Utf8(cHeaderCek));
    // Only the letter case differs from the right password, and that is enough to fail.
    EXPECT_FALSE(cipher.DecryptGlobalHeader(Utf8("kurZ"), Hex(cHeader10Hex)));
    // Opening a second header on the same instance replaces the content key with that header's
    // one.
    EXPECT_TRUE(cipher.DecryptGlobalHeader(Utf8("kurz"), Hex(cHeader10Hex)));
    EXPECT_EQ(cipher.CEKAsHexString(), Utf8(cHeader36Cek));
}

struct TExponentCase
{
    const char* Name;
    const char* Header;
    int Exponent; // -1: as the header has it
};

class CipherIterationExponent : public ::testing::TestWithParam<TExponentCase>
{
};

TEST_P(CipherIterationExponent, OutsideTenToTwentyFourIsRefusedBeforeAnyDerivation)
{
    // 36 once meant 16 iterations (taken modulo 32), 31 and 255 about 2^31: each is a damaged header now, refused
    // at once whether or not the password would fit.
    QByteArray header = Hex(GetParam().Header);
    // Writes the chosen exponent into byte 4; -1 keeps the 36 of cHeader36Hex.
    if (GetParam().Exponent >= 0)
        header[4] = char(GetParam().Exponent);
    TCipherData cipher(cMiB);
    EXPECT_THROW_MSG((void)cipher.DecryptGlobalHeader(Utf8("kurz"), header), ECipherError,
                     "Unsupported iteration count");
    // A refused header also leaves the instance without a master key.
    EXPECT_FALSE(cipher.HasMasterKey());
}

// 9 and 25 lie just outside the accepted range, and e36 uses the password that fits, so its
// refusal shows the check comes before any derivation.
INSTANTIATE_TEST_SUITE_P(Cipher, CipherIterationExponent,
                         ::testing::Values(TExponentCase{"e36_rightPassword", cHeader36Hex, -1},
                                           TExponentCase{"e9", cHeader10Hex, 9}, TExponentCase{"e0", cHeader10Hex, 0},
                                           TExponentCase{"e25", cHeader10Hex, 25},
                                           TExponentCase{"e31", cHeader10Hex, 31},
                                           TExponentCase{"e255", cHeader10Hex, 255}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(CipherKnownAnswer, StringCiphertextMatchesIndependentVector)
{
    const auto cipher = OpenKnownHeader();
    {
        // EncryptString draws one 16-byte chunk per call; both calls get the same chunk here so
        // that both vectors can be fixed.
        const TPinnedRandom random({Sequence(0x10, 16), Sequence(0x10, 16)});
        EXPECT_EQ(cipher->EncryptString(Utf8(cStringPlain)), Utf8(cStringCipher));
        EXPECT_EQ(cipher->EncryptString(QString()), Utf8(cStringEmptyCipher));
    }
    EXPECT_EQ(cipher->DecryptString(Utf8(cStringCipher)), Utf8(cStringPlain));
    // Decryption draws nothing, which is why it runs after the pinning has ended.
    EXPECT_EQ(cipher->DecryptString(Utf8(cStringEmptyCipher)), QString());
}

class CipherKnownFile : public CipherFiles, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(CipherKnownFile, MatchesIndependentVectorForAnyBlockSize)
{
    // The counter continues across reads, so the bytes do not depend on the block size.
    const auto cipher = OpenKnownHeader(GetParam());
    // 100 bytes with step 31, fewer than the 48- and 1 MiB block sizes and more than the 16- and
    // 32-byte ones.
    const QByteArray plain = Sequence(5, 100, 31);
    WriteFile(Path("plain.bin"), plain);
    {
        // Each file encryption draws one 64-byte chunk; both calls get the same chunk, so the
        // stream path and the file path must write the same bytes.
        const TPinnedRandom random({Sequence(3, 64, 7), Sequence(3, 64, 7)});
        QBuffer stream;
        stream.setData(plain);
        ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
        ASSERT_TRUE(cipher->EncryptStreamToFile(Utf8(cFileKey), stream, Path("from-stream.tav")));
        ASSERT_TRUE(cipher->EncryptFile(Utf8(cFileKey), Path("plain.bin"), Path("from-file.tav")));
    }
    EXPECT_EQ(ReadFile(Path("from-stream.tav")).toHex().toUpper(), QByteArray(cFileHex));
    EXPECT_EQ(ReadFile(Path("from-file.tav")).toHex().toUpper(), QByteArray(cFileHex));

    // The reference file also has to decrypt back to the plain bytes under every block size.
    WriteFile(Path("known.tav"), Hex(cFileHex));
    ASSERT_TRUE(cipher->DecryptFile(Utf8(cFileKey), Path("known.tav"), Path("back.bin")));
    EXPECT_EQ(ReadFile(Path("back.bin")), plain);
}

INSTANTIATE_TEST_SUITE_P(Cipher, CipherKnownFile, ::testing::Values(16, 32, 48, cMiB),
                         [](const auto& AInfo) { return "block_" + std::to_string(AInfo.param); });

TEST_F(CipherFiles, EmptyFileMatchesIndependentVector)
{
    const auto cipher = OpenKnownHeader();
    {
        // One 64-byte chunk, all of it chosen by the test, for the single file encryption.
        const TPinnedRandom random({QByteArray(48, '\0') + QByteArray(12, '\xFF') + Hex("00546176")});
        QBuffer stream;
        ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
        // A null associated string and a stream with no bytes still give a complete file.
        ASSERT_TRUE(cipher->EncryptStreamToFile(QString(), stream, Path("empty.tav")));
    }
    EXPECT_EQ(ReadFile(Path("empty.tav")).toHex().toUpper(), QByteArray(cFileEmptyHex));
    QBuffer out;
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // An empty ciphertext decrypts to no bytes, and the call still reports success.
    EXPECT_TRUE(cipher->DecryptFileToStream(QString(), Path("empty.tav"), out));
    EXPECT_TRUE(out.data().isEmpty());
}

// ---- global header -------------------------------------------------------------------------------------------

TEST(CipherHeader, NewHeaderOpensWithSamePasswordOnly)
{
    TCipherData creator(cMiB);
    const QByteArray header = creator.NewGlobalHeader(Utf8("Sommer-Regen 2024"));
    // GlobalHeaderSize is asserted as the exact length of the header; 160 hexadecimal digits are
    // two per byte, 80 bytes.
    ASSERT_EQ(header.size(), TCipherData::GlobalHeaderSize());
    // The first five bytes are fixed for new headers; byte 4 holds the exponent 20.
    EXPECT_EQ(header.left(5), Hex("0054617614"));
    EXPECT_EQ(TCipherData::TBytesToHex(header).size(), 160);

    TCipherData reader(cMiB);
    // A wrong letter case and an empty password both fail.
    EXPECT_FALSE(reader.DecryptGlobalHeader(Utf8("sommer-Regen 2024"), header));
    EXPECT_FALSE(reader.DecryptGlobalHeader(QString(), header));
    EXPECT_TRUE(reader.DecryptGlobalHeader(Utf8("Sommer-Regen 2024"), header));
    EXPECT_EQ(reader.CEKAsHexString(), creator.CEKAsHexString());
    EXPECT_EQ(reader.CEKAsHexString().size(), 32);
}

TEST(CipherHeader, EveryNewHeaderHasItsOwnSaltAndMasterKey)
{
    TCipherData first(cMiB);
    TCipherData second(cMiB);
    const QByteArray a = first.NewGlobalHeader(Utf8("gleich"));
    const QByteArray b = second.NewGlobalHeader(Utf8("gleich"));
    // Bytes 5 to 31 are the 27-byte salt, which is drawn afresh for every header.
    EXPECT_NE(a.mid(5, 27), b.mid(5, 27));
    EXPECT_NE(first.CEKAsHexString(), second.CEKAsHexString());
}

TEST(CipherHeader, EmptyPasswordStillDerivesAKey)
{
    TCipherData cipher(cMiB);
    const QByteArray header = cipher.NewGlobalHeader(QString());
    TCipherData reader(cMiB);
    // A single space is a different password from the empty one.
    EXPECT_FALSE(reader.DecryptGlobalHeader(Utf8(" "), header));
    EXPECT_TRUE(reader.DecryptGlobalHeader(QString(), header));
}

TEST(CipherHeader, ChangePasswordKeepsTheContentKey)
{
    TCipherData cipher(cMiB);
    const QByteArray oldHeader = cipher.NewGlobalHeader(Utf8("altes Kennwort"));
    const QString cek = cipher.CEKAsHexString();
    // ChangePassword re-wraps the same content key under a fresh salt and exponent 20.
    const QByteArray newHeader = cipher.ChangePassword(Utf8("neues Kennwort"));
    EXPECT_EQ(cipher.CEKAsHexString(), cek);
    EXPECT_NE(newHeader.mid(5, 27), oldHeader.mid(5, 27));
    EXPECT_EQ(newHeader.at(4), char(20));

    TCipherData reader(cMiB);
    EXPECT_FALSE(reader.DecryptGlobalHeader(Utf8("altes Kennwort"), newHeader));
    EXPECT_TRUE(reader.DecryptGlobalHeader(Utf8("neues Kennwort"), newHeader));
    EXPECT_EQ(reader.CEKAsHexString(), cek);
    // Strings written under the old header stay readable.
    EXPECT_EQ(reader.DecryptString(cipher.EncryptString(Utf8("Server-Kennwort"))), Utf8("Server-Kennwort"));
}

TEST(CipherHeader, FailedOpenLeavesTheCurrentKeys)
{
    const auto cipher = OpenKnownHeader();
    // cHeader10Hex does not open with cPassword; the keys loaded before stay in place.
    EXPECT_FALSE(cipher->DecryptGlobalHeader(Utf8(cPassword), Hex(cHeader10Hex)));
    EXPECT_EQ(cipher->CEKAsHexString(), Utf8(cHeaderCek));
}

TEST(CipherHeader, ReadsOnlyTheFirst80Bytes)
{
    TCipherData cipher(cMiB);
    // A byte after the first 80 is ignored.
    EXPECT_TRUE(cipher.DecryptGlobalHeader(Utf8(cPassword), Hex(cHeaderHex) + '\x42'));
    EXPECT_EQ(cipher.CEKAsHexString(), Utf8(cHeaderCek));
}

TEST(CipherHeader, ShortHeaderIsRefused)
{
    TCipherData cipher(cMiB);
    // Both 79 bytes and an empty array are refused with an exception, not with false.
    EXPECT_THROW_MSG((void)cipher.DecryptGlobalHeader(Utf8(cPassword), Hex(cHeaderHex).left(79)), ECipherError,
                     "Error Message");
    EXPECT_THROW_MSG((void)cipher.DecryptGlobalHeader(Utf8(cPassword), QByteArray()), ECipherError, "Error Message");
    EXPECT_FALSE(cipher.HasMasterKey());
}

struct HeaderTamperCase
{
    const char* name;
    int offset;
    const char* error; // nullptr: the header is read but does not open
};

class CipherHeaderTamper : public ::testing::TestWithParam<HeaderTamperCase>
{
};

TEST_P(CipherHeaderTamper, ChangedByteIsDetected)
{
    // Each case flips the lowest bit of one byte. The version and magic bytes are refused by
    // exception; every other byte only makes the open fail.
    QByteArray header = Hex(cHeaderHex);
    header[GetParam().offset] = char(header.at(GetParam().offset) ^ 0x01);
    TCipherData cipher(cMiB);
    if (GetParam().error == nullptr) {
        EXPECT_FALSE(cipher.DecryptGlobalHeader(Utf8(cPassword), header));
    } else {
        EXPECT_THROW_MSG((void)cipher.DecryptGlobalHeader(Utf8(cPassword), header), ECipherError, GetParam().error);
    }
    EXPECT_FALSE(cipher.HasMasterKey());
}

INSTANTIATE_TEST_SUITE_P(
    Cipher, CipherHeaderTamper,
    ::testing::Values(HeaderTamperCase{"version", 0, "Unsupported version"},
                      HeaderTamperCase{"magic_first", 1, "Unknown format"},
                      HeaderTamperCase{"magic_last", 3, "Unknown format"},
                      // 14 instead of 15: the derivation runs 16384 iterations and the MAC no longer fits.
                      HeaderTamperCase{"exponent", 4, nullptr}, HeaderTamperCase{"salt_first", 5, nullptr},
                      HeaderTamperCase{"salt_last", 31, nullptr}, HeaderTamperCase{"wrapped_key_first", 32, nullptr},
                      HeaderTamperCase{"wrapped_key_last", 63, nullptr}, HeaderTamperCase{"mac_first", 64, nullptr},
                      HeaderTamperCase{"mac_last", 79, nullptr}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST(CipherHeader, MagicIsCheckedBeforeVersion)
{
    // Both the version and the magic are wrong, and the message names the format, so the magic is
    // checked first.
    QByteArray header = Hex(cHeaderHex);
    header[0] = 1;
    header[2] = 'A';
    TCipherData cipher(cMiB);
    EXPECT_THROW_MSG((void)cipher.DecryptGlobalHeader(Utf8(cPassword), header), ECipherError, "Unknown format");
}

// ---- construction and missing keys ---------------------------------------------------------------------------

TEST(CipherData, BlockSizeMustBeAPositiveMultipleOf16)
{
    // 0 and negative sizes are refused as well as sizes that are not multiples of 16.
    for (const int32_t size : {15, 17, 100, 0, -16})
        EXPECT_THROW_MSG(TCipherData cipher(size), ECipherError, "Error Message");
    // 16 is the smallest size accepted, and the size given is reported back unchanged.
    EXPECT_EQ(TCipherData(16).StreamBlockSize(), 16);
    EXPECT_EQ(TCipherData(cMiB).StreamBlockSize(), cMiB);
}

TEST_F(CipherFiles, OperationsNeedAMasterKey)
{
    TCipherData cipher(cMiB);
    WriteFile(Path("plain.bin"), "x");
    QBuffer stream;
    EXPECT_THROW_MSG((void)cipher.CEKAsHexString(), ECipherError, "No master key");
    EXPECT_THROW_MSG((void)cipher.ChangePassword(Utf8("neu")), ECipherError, "No master key");
    EXPECT_THROW_MSG((void)cipher.EncryptString(Utf8("x")), ECipherError, "No master key");
    EXPECT_THROW_MSG((void)cipher.DecryptString(Utf8(cStringCipher)), ECipherError, "No master key");
    EXPECT_THROW_MSG((void)cipher.EncryptFile(QString(), Path("plain.bin"), Path("out.tav")), ECipherError,
                     "No master key");
    EXPECT_THROW_MSG((void)cipher.EncryptStreamToFile(QString(), stream, Path("out.tav")), ECipherError,
                     "No master key");
    // plain.bin is not an encrypted file, yet the error is the missing key, so the key is checked
    // before the file is read.
    EXPECT_THROW_MSG((void)cipher.DecryptFile(QString(), Path("plain.bin"), Path("out.bin")), ECipherError,
                     "No master key");
    // Neither target file may be created by a call that throws.
    EXPECT_FALSE(QFile::exists(Path("out.tav")));
    EXPECT_FALSE(QFile::exists(Path("out.bin")));
}

// ---- strings -------------------------------------------------------------------------------------------------

TEST(CipherString, SameTextEncryptsDifferentlyAndRoundTrips)
{
    const auto cipher = OpenKnownHeader();
    const QString text = Utf8("Passwort für den Server: äöü ß € 😀");
    const QString first = cipher->EncryptString(text);
    const QString second = cipher->EncryptString(text);
    // A fresh random draw per call makes two encryptions of the same text differ.
    EXPECT_NE(first, second);
    EXPECT_EQ(cipher->DecryptString(first), text);
    EXPECT_EQ(cipher->DecryptString(second), text);
    // 64 base64 characters encode 48 bytes, the size of the result for an empty text.
    EXPECT_EQ(cipher->EncryptString(QString()).size(), 64);
}

TEST(CipherString, ChangedCharacterFailsTheTag)
{
    const auto cipher = OpenKnownHeader();
    const QString good = Utf8(cStringCipher);
    // Positions in the IV, the ciphertext and the tag; the last data character before "==" is left out because
    // some of its bits are only padding.
    for (const int position : {0, 10, 21, 40, 60, 80, 83}) {
        QString bad = good;
        // Replaces the character with 'A', or with 'B' if it already is 'A', so the text stays
        // valid base64 and only the tag check can catch it.
        bad[position] = bad.at(position) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        SCOPED_TRACE(position);
        EXPECT_THROW_MSG((void)cipher->DecryptString(bad), ECipherError, "Decryption failed");
    }
}

TEST(CipherString, MalformedInputFailsTheTag)
{
    const auto cipher = OpenKnownHeader();
    // A null string, base64 of 31 and of 47 bytes, text that is not base64, a truncated vector and
    // a vector with a non-ASCII character added.
    for (const QString& text : {QString(), QString::fromLatin1(QByteArray(31, 'x').toBase64()),
                                QString::fromLatin1(QByteArray(47, 'x').toBase64()), Utf8("kein Base64!"),
                                Utf8(cStringCipher).left(40), Utf8(cStringCipher) + Utf8("ä")}) {
        SCOPED_TRACE(text.toStdString());
        // Each malformed input gives the same message as a changed character.
        EXPECT_THROW_MSG((void)cipher->DecryptString(text), ECipherError, "Decryption failed");
    }
}

TEST(CipherString, OtherMasterKeyCannotRead)
{
    TCipherData other(cMiB);
    (void)other.NewGlobalHeader(Utf8("anderes"));
    EXPECT_THROW_MSG((void)other.DecryptString(Utf8(cStringCipher)), ECipherError, "Decryption failed");
}

// ---- files ---------------------------------------------------------------------------------------------------

struct FileSizeCase
{
    const char* name;
    int size;
};

class CipherFileRoundTrip : public CipherFiles, public ::testing::WithParamInterface<FileSizeCase>
{
};

TEST_P(CipherFileRoundTrip, DecryptsToTheSameBytes)
{
    // Block size 64, so the cases below fall before, on and past block boundaries.
    const auto cipher = OpenKnownHeader(64);
    const QByteArray plain = Sequence(0x21, GetParam().size, 13);
    WriteFile(Path("plain.bin"), plain);
    ASSERT_TRUE(cipher->EncryptFile(Utf8("Dokument 17"), Path("plain.bin"), Path("plain.tav")));
    // The encrypted file is 80 bytes longer than the plain file: one header of fixed size and no
    // padding.
    EXPECT_EQ(QFileInfo(Path("plain.tav")).size(), 80 + plain.size());

    ASSERT_TRUE(cipher->DecryptFile(Utf8("Dokument 17"), Path("plain.tav"), Path("back.bin")));
    EXPECT_EQ(ReadFile(Path("back.bin")), plain);
    QBuffer out;
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Decrypting to a stream must give the same bytes as decrypting to a file.
    ASSERT_TRUE(cipher->DecryptFileToStream(Utf8("Dokument 17"), Path("plain.tav"), out));
    EXPECT_EQ(out.data(), plain);
}

// Sizes around the 16-byte AES block and the 64-byte stream block: 0, 1, 23, 63, 64, 192 and 197.
INSTANTIATE_TEST_SUITE_P(Cipher, CipherFileRoundTrip,
                         ::testing::Values(FileSizeCase{"empty", 0}, FileSizeCase{"one_byte", 1},
                                           FileSizeCase{"partial_aes_block", 23}, FileSizeCase{"block_minus_one", 63},
                                           FileSizeCase{"one_block", 64}, FileSizeCase{"three_blocks", 192},
                                           FileSizeCase{"more_than_three_blocks", 3 * 64 + 5}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST_F(CipherFiles, FileLargerThanThreeRealBlocksRoundTrips)
{
    const auto cipher = OpenKnownHeader(cMiB);
    // 3 MiB + 123 bytes need four reads of the 1 MiB stream block, the last one a short read.
    QByteArray plain(3 * cMiB + 123, '\0');
    RandomBytes(reinterpret_cast<uint8_t*>(plain.data()), size_t(plain.size()));
    QBuffer stream(&plain);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    // The stream's position does not matter: it is read from the start.
    ASSERT_TRUE(stream.seek(plain.size()));
    ASSERT_TRUE(cipher->EncryptStreamToFile(Utf8("groß"), stream, Path("big.tav")));
    EXPECT_EQ(QFileInfo(Path("big.tav")).size(), 80 + plain.size());
    ASSERT_TRUE(cipher->DecryptFile(Utf8("groß"), Path("big.tav"), Path("big.bin")));
    EXPECT_EQ(ReadFile(Path("big.bin")), plain);
}

TEST_F(CipherFiles, EncryptFileCreatesTheTargetFolder)
{
    const auto cipher = OpenKnownHeader();
    WriteFile(Path("plain.bin"), "Inhalt");
    const QString target = Path("a/b/c/plain.tav");
    // The target's missing folders are created, by EncryptFile and likewise by DecryptFile.
    ASSERT_TRUE(cipher->EncryptFile(QString(), Path("plain.bin"), target));
    ASSERT_TRUE(cipher->DecryptFile(QString(), target, Path("x/y/back.bin")));
    EXPECT_EQ(ReadFile(Path("x/y/back.bin")), QByteArray("Inhalt"));
}

TEST_F(CipherFiles, MissingFilesGiveFalse)
{
    const auto cipher = OpenKnownHeader();
    // A missing source gives false and creates neither the target nor its folder.
    EXPECT_FALSE(cipher->EncryptFile(QString(), Path("fehlt.bin"), Path("sub/out.tav")));
    EXPECT_FALSE(QFileInfo::exists(Path("sub")));
    EXPECT_FALSE(cipher->DecryptFile(QString(), Path("fehlt.tav"), Path("out.bin")));
    EXPECT_FALSE(QFile::exists(Path("out.bin")));
    QBuffer out;
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    EXPECT_FALSE(cipher->DecryptFileToStream(QString(), Path("fehlt.tav"), out));
}

struct FileTamperCase
{
    const char* name;
    int offset; // negative: from the end
};

class CipherFileTamper : public CipherFiles, public ::testing::WithParamInterface<FileTamperCase>
{
};

TEST_P(CipherFileTamper, MacMismatchGivesFalseAndLeavesNoPlaintext)
{
    const auto cipher = OpenKnownHeader(32);
    QByteArray file = Hex(cFileHex);
    // A negative offset counts from the end, so -1 is the last byte.
    const int offset = GetParam().offset >= 0 ? GetParam().offset : int(file.size()) + GetParam().offset;
    // Flips the highest bit of the byte.
    file[offset] = char(file.at(offset) ^ 0x80);
    WriteFile(Path("bad.tav"), file);

    // The result is only false, with no exception, and the file target is not created.
    EXPECT_FALSE(cipher->DecryptFile(Utf8(cFileKey), Path("bad.tav"), Path("bad.bin")));
    EXPECT_FALSE(QFile::exists(Path("bad.bin")));
    QBuffer out;
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    EXPECT_FALSE(cipher->DecryptFileToStream(Utf8(cFileKey), Path("bad.tav"), out));
}

// Offsets 0 to 79 lie in the 80-byte file header, and 80 is the first byte of ciphertext.
INSTANTIATE_TEST_SUITE_P(Cipher, CipherFileTamper,
                         ::testing::Values(FileTamperCase{"mac", 0}, FileTamperCase{"key_block_iv", 20},
                                           FileTamperCase{"wrapped_content_key", 40},
                                           FileTamperCase{"wrapped_mac_key", 60}, FileTamperCase{"counter_random", 70},
                                           FileTamperCase{"first_ciphertext_byte", 80},
                                           FileTamperCase{"last_ciphertext_byte", -1}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST_F(CipherFiles, WrongAssociatedStringOrMasterKeyGivesFalse)
{
    WriteFile(Path("known.tav"), Hex(cFileHex));
    const auto cipher = OpenKnownHeader();
    // The associated string differs from the right one in its last character only.
    EXPECT_FALSE(cipher->DecryptFile(Utf8("Akte 2024/18"), Path("known.tav"), Path("out.bin")));
    TCipherData other(cMiB);
    ASSERT_TRUE(other.DecryptGlobalHeader(Utf8("kurz"), Hex(cHeader10Hex)));
    // The master key of another header cannot decrypt the file either.
    EXPECT_FALSE(other.DecryptFile(Utf8(cFileKey), Path("known.tav"), Path("out.bin")));
    EXPECT_FALSE(QFile::exists(Path("out.bin")));
}

TEST_F(CipherFiles, ForeignFileIsUnknownFormat)
{
    const auto cipher = OpenKnownHeader();
    const QByteArray good = Hex(cFileHex);
    QByteArray badVersion = good;
    // Bytes 76 and 78 are version and magic; a 79-byte file, or an empty one, is too short to hold
    // the header.
    badVersion[76] = 1;
    QByteArray badMagic = good;
    badMagic[78] = 'A';
    for (const QByteArray& file : {badVersion, badMagic, good.left(79), QByteArray()}) {
        WriteFile(Path("foreign.tav"), file);
        // A foreign format throws instead of returning false, unlike a tampered file.
        EXPECT_THROW_MSG((void)cipher->DecryptFile(Utf8(cFileKey), Path("foreign.tav"), Path("out.bin")), ECipherError,
                         "Unknown format");
        QBuffer out;
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_THROW_MSG((void)cipher->DecryptFileToStream(Utf8(cFileKey), Path("foreign.tav"), out), ECipherError,
                         "Unknown format");
        EXPECT_FALSE(QFile::exists(Path("out.bin")));
    }
}

// ---- hexadecimal ---------------------------------------------------------------------------------------------

struct HexCase
{
    const char* name;
    const char* text;
    const char* bytes; // as pairs of hexadecimal digits
};

class CipherHex : public ::testing::TestWithParam<HexCase>
{
};

TEST_P(CipherHex, ReadsDigitsAndSkipsTheRest)
{
    // Digits in either case are read as pairs; anything else is skipped, and a lone last digit
    // becomes a byte of its own, so "ABC" gives AB 0C.
    EXPECT_EQ(TCipherData::HexToTBytes(Utf8(GetParam().text)), Hex(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Cipher, CipherHex,
                         ::testing::Values(HexCase{"dash_and_mixed_case", "0a-1B", "0A1B"},
                                           HexCase{"lone_last_digit", "ABC", "AB0C"},
                                           HexCase{"single_digit", "7", "07"}, HexCase{"empty", "", ""},
                                           HexCase{"no_digits", "xyz-äöü", ""},
                                           HexCase{"separators", "ff 00:7e\n", "FF007E"}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST(CipherHexText, WritesUpperCasePairs)
{
    // Upper case, two digits per byte, and nothing between the pairs.
    EXPECT_EQ(TCipherData::TBytesToHex(Hex("00ab7fff")), Utf8("00AB7FFF"));
    EXPECT_EQ(TCipherData::TBytesToHex(QByteArray()), QString());
    EXPECT_EQ(TCipherData::HexToTBytes(TCipherData::TBytesToHex(Hex(cHeaderHex))), Hex(cHeaderHex));
}

// ---- password rating -----------------------------------------------------------------------------------------

struct QualityCase
{
    const char* name;
    const char* password;
    long double rating;
};

class CipherPassphrase : public ::testing::TestWithParam<QualityCase>
{
};

TEST_P(CipherPassphrase, RatesAsComputedIndependently)
{
    // The rating is a long double, compared through double with a tolerance of 1e-12.
    EXPECT_NEAR(double(TCipherData::PassphraseQuality(Utf8(GetParam().password))), double(GetParam().rating), 1e-12);
}

// An empty password and a single repeated letter rate 0; the long mixed password rates exactly 1,
// the upper limit.
INSTANTIATE_TEST_SUITE_P(Cipher, CipherPassphrase,
                         ::testing::Values(QualityCase{"empty", "", 0}, QualityCase{"repeated", "aaaa", 0},
                                           QualityCase{"abc", "abc", 0.018727800439228205L},
                                           QualityCase{"word", "Passwort", 0.21565120088662798L},
                                           QualityCase{"substituted", "Tr0ub4dor&3", 0.33257667134931806L},
                                           QualityCase{"umlauts", "ÄÖÜäöüß§", 0.2004828593617676L},
                                           // Two code units per emoji; neither is on the keyboard line.
                                           QualityCase{"surrogates", "😀😀", 0.0076318453215067361L},
                                           QualityCase{"off_keyboard", "€uro2024", 0.16850417734831089L},
                                           QualityCase{"phrase", "correct horse battery staple", 0.63568512716112435L},
                                           QualityCase{"keyboard_row", "qwertzuiop", 0.16145607405526313L},
                                           QualityCase{"capped", "Xy7#mQ2$vL9!pR4&wT6*zN8?bK3%hJ5@", 1}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST(CipherPassphraseExample, AbcIsAbout00187)
{
    // The same value rounded to four places, within 0.00005.
    EXPECT_NEAR(double(TCipherData::PassphraseQuality(Utf8("abc"))), 0.0187, 0.00005);
}

// ---- random generator ----------------------------------------------------------------------------------------

TEST(CipherRandom, ConcurrentRequestsNeverRepeat)
{
    constexpr int cThreads = 8;
    constexpr int cDraws = 200;
    // Each thread writes only its own vector, so the threads share no written data.
    std::vector<std::vector<QByteArray>> drawn(cThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t)
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < cDraws; ++i) {
                QByteArray bytes(16, '\0');
                RandomBytes(reinterpret_cast<uint8_t*>(bytes.data()), size_t(bytes.size()));
                drawn[size_t(t)].push_back(bytes);
            }
        });
    for (auto& thread : threads)
        thread.join();
    std::set<QByteArray> distinct;
    for (const auto& perThread : drawn)
        distinct.insert(perThread.begin(), perThread.end());
    // 8 threads times 200 draws make 1600 values; a repeated value would merge in the set and
    // lower the count.
    EXPECT_EQ(distinct.size(), size_t(cThreads * cDraws));
}

TEST(CipherRandom, LargeRequestsAreFilledCompletely)
{
    // Larger than one generator request; an unfilled tail would stay zero.
    QByteArray bytes(70000, '\0');
    RandomBytes(reinterpret_cast<uint8_t*>(bytes.data()), size_t(bytes.size()));
    // Both ends are checked; 64 random bytes that are all zero have probability 2^-512.
    EXPECT_NE(bytes.right(64), QByteArray(64, '\0'));
    EXPECT_NE(bytes.left(64), QByteArray(64, '\0'));
}
} // namespace
