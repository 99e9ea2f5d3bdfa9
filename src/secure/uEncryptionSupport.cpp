/*
 * Implements the password-protected key hierarchy of TCipherData and the string and file
 * encryption built on it. A password and the 32-byte salt at the start of an 80-byte global header
 * yield, through PBKDF2 and HMAC-SHA-512, a 64-byte key that unwraps a random master key and
 * checks the header MAC. SetMasterKey then derives the 16-byte CEK and CAK from that master key.
 * Strings become AES-128-CBC under the CEK with an HMAC-SHA-256 tag under the CAK. Each file gets
 * its own random content and MAC keys, wrapped under the master key in an 80-byte file header, and
 * its body is AES-128-CTR with a MAC over the associated string, the header and the ciphertext.
 * String, file, hex-key and password-change operations raise "No master key" until NewGlobalHeader
 * or a successful DecryptGlobalHeader has set one.
 */
#include "uEncryptionSupport.h"

#include "core/uSupport.h"
#include "uCryptoPrimitives.h"
#include "uRandom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

namespace {
// Marks both the global header (bytes 1..3) and the encrypted file header (bytes 77..79), and is
// checked in both before anything is derived or decrypted.
constexpr uint8_t cMagic[3] = {'T', 'a', 'v'};
// Stored at byte 0 of the global header and byte 76 of each file header; any other value is
// refused when reading.
constexpr uint8_t cFormatVersion = 0;
// 2^20 PBKDF2 rounds take about a third of a second here. Headers written with 15 keep their cost until the
// password is changed.
constexpr uint8_t cIterationExponent = 20;

// Global header: version, magic, exponent, salt (bytes 0..31 together are the derivation salt), wrapped master key,
// MAC.
constexpr int cHeaderSize = TCipherData::GlobalHeaderSize();
// Version, magic, exponent and 27 random bytes (1 + 3 + 1 + 27 = 32) form the salt, which is used
// by PBKDF2 and is also the message of the HMAC-SHA-512.
constexpr size_t cSaltPrefixSize = 32;
constexpr size_t cSaltRandomSize = 27;
// The master key, wrapped with AES-256-CBC without padding, fills bytes 32..63; the 16-byte MAC
// over bytes 0..63 fills 64..79, which makes up the 80 bytes of GlobalHeaderSize.
constexpr size_t cWrappedKeyOffset = 32;
constexpr size_t cHeaderMacOffset = 64;
constexpr size_t cMasterKeySize = 32;
// The first 32 bytes are the AES-256 key that wraps the master key; the last 32 are the
// HMAC-SHA-256 key of the header MAC.
constexpr size_t cDerivedKeySize = 64;
constexpr size_t cTagSize = 16;
// CEK, CAK and the per-file content and MAC keys all have this size; two of them make up the
// 32-byte wrapped key block of a file header.
constexpr size_t cContentKeySize = 16;
constexpr size_t cIvSize = 16;
constexpr size_t cAesBlock = 16;

// Encrypted file header: MAC, IV of the key block, wrapped content and MAC keys, initial counter block whose last
// four bytes are version and magic.
constexpr size_t cFileHeaderSize = 80;
constexpr size_t cFileIvOffset = 16;
constexpr size_t cFileKeysOffset = 32;
constexpr size_t cFileKeysSize = 32;
constexpr size_t cFileCounterOffset = 64;
constexpr size_t cFileVersionOffset = 76;
constexpr size_t cFileMagicOffset = 77;
// Bytes 16..79 come from the random source, and version and magic then overwrite 76..79, so 12
// random bytes of the counter block remain.
constexpr size_t cFileRandomSize = 64;

// Format, key and decryption errors here are raised as ECipherError carrying the fixed text.
[[noreturn]] void Fail(const char* AText)
{
    throw ECipherError(QString::fromLatin1(AText));
}

/// D = HMAC-SHA-512(PBKDF2-HMAC-SHA-256(UTF-8 password, S, 2^S[4], 32 bytes), S) for the 32 bytes S, whose
/// exponent has been checked against the accepted range.
TSecureBytes DeriveHeaderKey(const QString& APassword, const uint8_t* ASaltPrefix)
{
    QByteArray password = APassword.toUtf8();
    TSecureBytes key(32);
    // Example: byte 4 = 20 gives 1 048 576 rounds. The shift stays small because readers reject
    // exponents outside 10..24 before this call and writers use 20.
    uint64_t iterations = uint64_t(1) << ASaltPrefix[4];
    // 1: no SP 800-132 lower bounds; the header's own (checked) exponent decides.
    int noLowerBounds = 1;
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, password.data(), size_t(password.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<uint8_t*>(ASaltPrefix), cSaltPrefixSize),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iterations),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &noLowerBounds),
        OSSL_PARAM_construct_end()};
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "PBKDF2", nullptr);
    EVP_KDF_CTX* ctx = kdf != nullptr ? EVP_KDF_CTX_new(kdf) : nullptr;
    EVP_KDF_free(kdf);
    // A missing PBKDF2 implementation and a failed derivation both end in CryptoFailure.
    const bool ok = ctx != nullptr && EVP_KDF_derive(ctx, key.Data(), key.Size(), params) == 1;
    EVP_KDF_CTX_free(ctx);
    // Wiped before the failure check, so the UTF-8 copy of the password is cleared on both paths.
    WipeKeyMaterial(password);
    if (!ok)
        CryptoFailure("PBKDF2");

    TSecureBytes derived(cDerivedKeySize);
    // The 32-byte PBKDF2 output keys an HMAC-SHA-512 over the same salt; its 64-byte digest is
    // exactly cDerivedKeySize, so all of it is used.
    THmac mac("SHA512", key.Data(), key.Size());
    mac.Update(ASaltPrefix, cSaltPrefixSize);
    uint8_t digest512[EVP_MAX_MD_SIZE];
    mac.Final(digest512);
    std::memcpy(derived.Data(), digest512, cDerivedKeySize);
    // The stack copy of the digest is wiped; only the secure buffer keeps D.
    WipeKeyMaterial(digest512, sizeof(digest512));
    return derived;
}

/// Writes version, magic, exponent and a fresh salt (bytes 0..31) and returns the key derived from them. The salt
/// is drawn before any master key, so a pinned random source maps onto the header predictably.
TSecureBytes StartGlobalHeader(const QString& APassword, uint8_t* AHeader)
{
    // Bytes 0..4 are written before the derivation reads them as part of the salt, so a header
    // with any of them altered derives a different key and fails the MAC check.
    AHeader[0] = cFormatVersion;
    std::memcpy(AHeader + 1, cMagic, sizeof(cMagic));
    AHeader[4] = cIterationExponent;
    RandomBytes(AHeader + 5, cSaltRandomSize);
    return DeriveHeaderKey(APassword, AHeader);
}

/// Wraps the master key under D[0..31] and seals bytes 0..63 with the MAC under D[32..63].
void FinishGlobalHeader(const TSecureBytes& ADerived, const TSecureBytes& AKEK, uint8_t* AHeader)
{
    // The master key is exactly two AES blocks, so CBC without padding writes exactly 32 bytes
    // over 32..63; the key changes with every fresh salt.
    const uint8_t zeroIv[cIvSize] = {};
    AesCbcNoPadding(true, EVP_aes_256_cbc(), ADerived.Data(), zeroIv, AKEK.Data(), cMasterKeySize,
                    AHeader + cWrappedKeyOffset);
    // The MAC covers the wrapped key as well as bytes 0..31, so it can only be computed after the
    // wrap.
    HmacSha256(ADerived.Data() + 32, 32, AHeader, cHeaderMacOffset, AHeader + cHeaderMacOffset, cTagSize);
}

/// The initial counter block plus one (mod 2^128, big-endian): the counter is incremented before each block.
void FirstCounterBlock(const uint8_t* AInitial, uint8_t* AOut)
{
    // Example: a block ending in FF FF becomes 00 00, with the carry added to the byte before it;
    // all FF wraps to all zero. In file headers the last byte is part of the magic, so the loop
    // usually stops at once.
    std::memcpy(AOut, AInitial, cAesBlock);
    for (int i = int(cAesBlock) - 1; i >= 0; --i)
        if (++AOut[i] != 0)
            break;
}

/// A block buffer whose contents (file plaintext) are cleared when it goes.
struct TBlockBuffer
{
    explicit TBlockBuffer(size_t ASize)
        : FBytes(ASize)
    {}
    // Clears the plaintext and ciphertext buffers of the file loops, also when a loop leaves early
    // through return.
    ~TBlockBuffer() { WipeKeyMaterial(FBytes.data(), FBytes.size()); }
    // Without copies, no unwiped duplicate of the contents can come from this type.
    TBlockBuffer(const TBlockBuffer&) = delete;
    TBlockBuffer& operator=(const TBlockBuffer&) = delete;
    uint8_t* Data() { return FBytes.data(); }
    std::vector<uint8_t> FBytes;
};

/// Reads until ASize bytes or the end; -1 on a read error.
qint64 ReadBlock(QIODevice& ASource, uint8_t* ABuffer, qint64 ASize)
{
    qint64 total = 0;
    // Loops because read may return fewer bytes than asked before the end; a result below ASize
    // therefore means end of data, which the file loops use to stop.
    while (total < ASize) {
        const qint64 got = ASource.read(reinterpret_cast<char*>(ABuffer) + total, ASize - total);
        if (got < 0)
            return -1;
        // Zero ends the read with whatever has been collected so far.
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

/// Reads and checks the header of an encrypted file; a short or foreign header is "Unknown format".
void ReadFileHeader(QIODevice& ASource, uint8_t* AHeader)
{
    // Version and magic sit in the clear counter block at 76..79; the MAC cannot be checked here,
    // because its key is still wrapped inside the header.
    if (ReadBlock(ASource, AHeader, cFileHeaderSize) != qint64(cFileHeaderSize) ||
        std::memcmp(AHeader + cFileMagicOffset, cMagic, sizeof(cMagic)) != 0 ||
        AHeader[cFileVersionOffset] != cFormatVersion)
        Fail("Unknown format");
}

bool WriteAll(QIODevice& ATarget, const uint8_t* AData, qint64 ASize)
{
    // A zero-length write counts as success without touching the device; the last block is empty
    // when the source size is a multiple of the block size.
    return ASize == 0 || ATarget.write(reinterpret_cast<const char*>(AData), ASize) == ASize;
}

// Entries are looked up by position, so their order decides the distances in PassphraseQuality.
constexpr char16_t cKeyboardLine[] =
    u"^1234567890ß´qwertzuiopü+asdfghjklöä#<yxcvbnm,.-°!\"§$%&/()=?`QWERTZUIOPÜ*ASDFGHJKLÖÄ'>YXCVBNM;:_";
static_assert(std::size(cKeyboardLine) == 96 + 1, "the German keyboard line has 96 characters");

/// Shannon entropy in bits over the frequencies of the distinct values; 0 for no values.
long double Entropy(const std::vector<int>& AValues)
{
    // With no values, the division below would be by zero.
    if (AValues.empty())
        return 0;
    std::map<int, size_t> counts;
    for (const int value : AValues)
        ++counts[value];
    const long double total = AValues.size();
    long double result = 0;
    // Example: {1, 1, 2, 2} gives two shares of 0.5 and so 1 bit; {7, 7, 7} gives 0.
    for (const auto& [value, count] : counts) {
        const long double share = count / total;
        result -= share * std::log2(share);
    }
    return result;
}

// Returns 1..96 for a code unit on the line, and otherwise the code unit itself, so characters off
// the line still get a position.
int KeyboardPosition(char16_t ACodeUnit)
{
    for (size_t i = 0; i + 1 < std::size(cKeyboardLine); ++i)
        if (cKeyboardLine[i] == ACodeUnit)
            return int(i) + 1;
    return ACodeUnit;
}
} // namespace

TCipherData::TCipherData(int32_t AStreamBlockSize)
    : FStreamBlockSize(AStreamBlockSize)
{
    // Zero would make the file loops read nothing forever, so it is refused like any other bad size.
    if (AStreamBlockSize <= 0 || AStreamBlockSize % int32_t(cAesBlock) != 0)
        Fail("Error Message");
}

// The key buffers overwrite themselves (0xFF, 0xAA, 0x55, 0x00) before they are released.
TCipherData::~TCipherData() = default;

void TCipherData::RequireMasterKey() const
{
    // An empty FKEK is the no-key state of a new instance; SetMasterKey is the only place here
    // that fills it.
    if (FKEK.IsEmpty())
        Fail("No master key");
}

void TCipherData::SetMasterKey(TSecureBytes&& AKEK)
{
    // CEK and CAK are 16-byte HMAC-SHA-256 outputs of the master key over the labels "CEK" and
    // "CAK", so one master key always yields the same pair, and a password change keeps them.
    TSecureBytes cek(cContentKeySize);
    TSecureBytes cak(cContentKeySize);
    HmacSha256(AKEK.Data(), AKEK.Size(), "CEK", 3, cek.Data(), cek.Size());
    HmacSha256(AKEK.Data(), AKEK.Size(), "CAK", 3, cak.Data(), cak.Size());
    // The moves come after both MACs, so an exception from HmacSha256 leaves the previous keys
    // current.
    FKEK = std::move(AKEK);
    FCEK = std::move(cek);
    FCAK = std::move(cak);
}

QByteArray TCipherData::NewGlobalHeader(const QString& APassword)
{
    // Zero-filled, and every one of the 80 bytes is then written by StartGlobalHeader and
    // FinishGlobalHeader.
    QByteArray header(cHeaderSize, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(header.data());
    const TSecureBytes derived = StartGlobalHeader(APassword, bytes);
    TSecureBytes kek(cMasterKeySize);
    RandomBytes(kek.Data(), kek.Size());
    FinishGlobalHeader(derived, kek, bytes);
    // Current only once the header that holds it is complete.
    SetMasterKey(std::move(kek));
    return header;
}

bool TCipherData::DecryptGlobalHeader(const QString& APassword, const QByteArray& AGlobalHeader)
{
    // The checks run from cheapest to costliest: size, magic, version and exponent, and only then
    // the derivation.
    if (AGlobalHeader.size() < cHeaderSize)
        Fail("Error Message");
    const auto* header = reinterpret_cast<const uint8_t*>(AGlobalHeader.constData());
    if (std::memcmp(header + 1, cMagic, sizeof(cMagic)) != 0)
        Fail("Unknown format");
    if (header[0] != cFormatVersion)
        Fail("Unsupported version");
    // The exponent is stored in the clear: one changed byte must not cost minutes of derivation (2^31 rounds)
    // nor make the derivation trivial.
    if (header[4] < MinIterationExponent() || header[4] > MaxIterationExponent())
        Fail("Unsupported iteration count");

    // Derives with the header's own salt and exponent, which may differ from the current
    // cIterationExponent.
    const TSecureBytes derived = DeriveHeaderKey(APassword, header);
    uint8_t mac[cTagSize];
    HmacSha256(derived.Data() + 32, 32, header, cHeaderMacOffset, mac, sizeof(mac));
    // Constant-time comparison; a wrong password and a changed header both give the same false
    // here.
    if (CRYPTO_memcmp(mac, header + cHeaderMacOffset, cTagSize) != 0)
        return false;

    TSecureBytes kek(cMasterKeySize);
    const uint8_t zeroIv[cIvSize] = {};
    // Reached only after the MAC matched, so the unwrapped bytes are the ones FinishGlobalHeader
    // wrapped.
    AesCbcNoPadding(false, EVP_aes_256_cbc(), derived.Data(), zeroIv, header + cWrappedKeyOffset, cMasterKeySize,
                    kek.Data());
    SetMasterKey(std::move(kek));
    return true;
}

QByteArray TCipherData::ChangePassword(const QString& ANewPassword)
{
    // Uses a fresh salt and the current cIterationExponent but keeps the same master key, so data
    // under CEK and CAK stays readable, and an older header still opens with its old password.
    RequireMasterKey();
    QByteArray header(cHeaderSize, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(header.data());
    const TSecureBytes derived = StartGlobalHeader(ANewPassword, bytes);
    FinishGlobalHeader(derived, FKEK, bytes);
    return header;
}

QString TCipherData::EncryptString(const QString& AValue) const
{
    RequireMasterKey();
    QByteArray plain = AValue.toUtf8();
    // Leaves room for the IV, the plaintext, one extra block from Final and the tag; the unused
    // rest is cut off below.
    QByteArray out(int(cIvSize) + plain.size() + int(cAesBlock + cTagSize), '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    // A fresh random IV per call, stored in front of the ciphertext, so equal strings give
    // different results.
    RandomBytes(bytes, cIvSize);
    TAesCipher cipher(EVP_aes_128_cbc(), true, FCEK.Data(), bytes, true);
    size_t written =
        cipher.Update(reinterpret_cast<const uint8_t*>(plain.constData()), size_t(plain.size()), bytes + cIvSize);
    size_t tail = 0;
    const bool finished = cipher.Final(bytes + cIvSize + written, tail);
    WipeKeyMaterial(plain);
    if (!finished)
        CryptoFailure("AES");
    const size_t body = cIvSize + written + tail;
    // The tag covers IV and ciphertext (encrypt-then-MAC); DecryptString checks it before
    // decrypting.
    HmacSha256(FCAK.Data(), FCAK.Size(), bytes, body, bytes + body, cTagSize);
    out.truncate(int(body + cTagSize));
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing; DecryptString reverses it
    // with toLatin1.
    return QString::fromLatin1(out.toBase64());
}

QString TCipherData::DecryptString(const QString& AValue) const
{
    RequireMasterKey();
    // Any invalid Base64 character aborts decoding instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(AValue.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok ||
        decoded.decoded.size() < qsizetype(cIvSize + cTagSize))
        Fail("Decryption failed");
    const auto* bytes = reinterpret_cast<const uint8_t*>(decoded.decoded.constData());
    // Example: 48 decoded bytes give body = 32 (IV plus 16 ciphertext bytes) and the tag at
    // 32..47.
    const size_t body = size_t(decoded.decoded.size()) - cTagSize;
    uint8_t tag[cTagSize];
    HmacSha256(FCAK.Data(), FCAK.Size(), bytes, body, tag, sizeof(tag));
    // Authenticated before any decryption, so the CBC padding check only sees input tagged under
    // this CAK; every check in this method raises the same text.
    if (CRYPTO_memcmp(tag, bytes + body, cTagSize) != 0)
        Fail("Decryption failed");

    const size_t cipherSize = body - cIvSize;
    // Rejects an IV with no ciphertext and lengths that are not whole CBC blocks.
    if (cipherSize == 0 || cipherSize % cAesBlock != 0)
        Fail("Decryption failed");
    // One spare block, matching the room EncryptString leaves for Final.
    QByteArray plain(qsizetype(cipherSize + cAesBlock), '\0');
    auto* out = reinterpret_cast<uint8_t*>(plain.data());
    TAesCipher cipher(EVP_aes_128_cbc(), false, FCEK.Data(), bytes, true);
    const size_t written = cipher.Update(bytes + cIvSize, cipherSize, out);
    size_t tail = 0;
    if (!cipher.Final(out + written, tail)) {
        // The plaintext buffer is wiped on this path too, before the exception leaves.
        WipeKeyMaterial(plain);
        Fail("Decryption failed");
    }
    const QString result = QString::fromUtf8(plain.constData(), qsizetype(written + tail));
    WipeKeyMaterial(plain);
    return result;
}

bool TCipherData::EncryptFile(const QString& AKey, const QString& AFullnameFrom,
                              const QString& AFullnameEncryptedTo) const
{
    RequireMasterKey();
    // A missing path or a directory returns false before any target is created.
    if (!QFileInfo(AFullnameFrom).isFile())
        return false;
    QFile source(AFullnameFrom);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    return EncryptDevice(AKey, source, AFullnameEncryptedTo);
}

bool TCipherData::EncryptStreamToFile(const QString& AKey, QIODevice& AStream,
                                      const QString& AFullnameEncryptedTo) const
{
    RequireMasterKey();
    // Unlike EncryptFile, the stream is used as given; EncryptDevice rewinds it only if it can
    // seek.
    return EncryptDevice(AKey, AStream, AFullnameEncryptedTo);
}

bool TCipherData::EncryptDevice(const QString& AKey, QIODevice& ASource, const QString& ATarget) const
{
    // Zero-initialised, so bytes 0..15, the MAC slot, go to disk as zeros until the final tag
    // replaces them.
    uint8_t header[cFileHeaderSize] = {};
    RandomBytes(header + cFileIvOffset, cFileRandomSize);
    header[cFileVersionOffset] = cFormatVersion;
    std::memcpy(header + cFileMagicOffset, cMagic, sizeof(cMagic));
    // Content key and MAC key are the random bytes 32..63 before they are wrapped in place.
    const TSecureBytes keys(header + cFileKeysOffset, cFileKeysSize);
    // Wraps in place with the random bytes 16..31 as IV, while keys still holds the plain 32
    // bytes: 0..15 content key, 16..31 MAC key.
    AesCbcNoPadding(true, EVP_aes_256_cbc(), FKEK.Data(), header + cFileIvOffset, header + cFileKeysOffset,
                    cFileKeysSize, header + cFileKeysOffset);

    // The MAC covers, in this order, the UTF-8 associated string, header bytes 16..79 and the
    // ciphertext; DecryptBody feeds the same sequence, so a file passes only with the string it
    // was encrypted under.
    THmac mac("SHA256", keys.Data() + cContentKeySize, cContentKeySize);
    const QByteArray associated = AKey.toUtf8();
    mac.Update(associated.constData(), size_t(associated.size()));
    mac.Update(header + cFileIvOffset, cFileHeaderSize - cFileIvOffset);

    const QFileInfo targetInfo(ATarget);
    // Creates missing target directories; a failure here leaves nothing written.
    if (!QDir().mkpath(targetInfo.absolutePath()))
        return false;
    QFile target(ATarget);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Every failure after opening goes through this: it closes and removes the partial target and
    // returns false.
    const auto discard = [&target] {
        target.close();
        target.remove();
        return false;
    };
    // Bytes 0..15 are a placeholder until the MAC is known.
    if (!WriteAll(target, header, cFileHeaderSize))
        return discard();

    uint8_t counter[cAesBlock];
    FirstCounterBlock(header + cFileCounterOffset, counter);
    TAesCipher ctr(EVP_aes_128_ctr(), true, keys.Data(), counter, false);
    // Random-access sources are rewound so the whole content is encrypted; sequential ones are
    // read from where they stand.
    if (!ASource.isSequential() && !ASource.seek(0))
        return discard();
    TBlockBuffer plain{size_t(FStreamBlockSize)};
    TBlockBuffer cipher{size_t(FStreamBlockSize)};
    for (;;) {
        // Example: with 32-byte blocks, a 40-byte source reads 32, then 8, and stops; a 64-byte
        // source reads 32, 32 and a final 0.
        const qint64 got = ReadBlock(ASource, plain.Data(), FStreamBlockSize);
        if (got < 0)
            return discard();
        ctr.Update(plain.Data(), size_t(got), cipher.Data());
        // The MAC runs over the ciphertext, not the plaintext.
        mac.Update(cipher.Data(), size_t(got));
        if (!WriteAll(target, cipher.Data(), got))
            return discard();
        if (got < FStreamBlockSize)
            break;
    }

    uint8_t digest[EVP_MAX_MD_SIZE];
    mac.Final(digest);
    // Writes the first 16 bytes of the SHA-256 MAC over the zero placeholder.
    if (!target.seek(0) || !WriteAll(target, digest, cTagSize) || !target.flush())
        return discard();
    target.close();
    // A close error also removes the target; discard returns false, so the result is false then.
    return target.error() == QFileDevice::NoError || discard();
}

bool TCipherData::DecryptFile(const QString& AKey, const QString& AFullnameEncryptedFrom,
                              const QString& AFullnameTo) const
{
    RequireMasterKey();
    if (!QFileInfo(AFullnameEncryptedFrom).isFile())
        return false;
    QFile source(AFullnameEncryptedFrom);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    uint8_t header[cFileHeaderSize];
    // Throws "Unknown format" before any target directory or file is created.
    ReadFileHeader(source, header);

    if (!QDir().mkpath(QFileInfo(AFullnameTo).absolutePath()))
        return false;
    QFile target(AFullnameTo);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = DecryptBody(AKey, header, source, target);
    // Flush is attempted even after a failed body, and a failed flush alone also makes the result
    // false.
    ok = target.flush() && ok;
    target.close();
    if (!ok) {
        // What was written is unauthenticated or incomplete plaintext: it must not stay behind.
        try {
            SecureDeleteFile(AFullnameTo);
        } catch (const Exception&) {
            // If the overwrite fails, the file is still removed.
            QFile::remove(AFullnameTo);
        }
    }
    return ok;
}

bool TCipherData::DecryptFileToStream(const QString& AKey, const QString& AFullnameEncryptedFrom,
                                      QIODevice& AStream) const
{
    RequireMasterKey();
    if (!QFileInfo(AFullnameEncryptedFrom).isFile())
        return false;
    QFile source(AFullnameEncryptedFrom);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    uint8_t header[cFileHeaderSize];
    ReadFileHeader(source, header);
    return DecryptBody(AKey, header, source, AStream);
}

bool TCipherData::DecryptBody(const QString& AKey, const uint8_t* AHeader, QIODevice& ASource, QIODevice& ATarget) const
{
    // Unwraps the per-file content and MAC keys with the master key and the header's IV, the
    // reverse of EncryptDevice.
    TSecureBytes keys(cFileKeysSize);
    AesCbcNoPadding(false, EVP_aes_256_cbc(), FKEK.Data(), AHeader + cFileIvOffset, AHeader + cFileKeysOffset,
                    cFileKeysSize, keys.Data());
    THmac mac("SHA256", keys.Data() + cContentKeySize, cContentKeySize);
    const QByteArray associated = AKey.toUtf8();
    mac.Update(associated.constData(), size_t(associated.size()));
    mac.Update(AHeader + cFileIvOffset, cFileHeaderSize - cFileIvOffset);

    uint8_t counter[cAesBlock];
    FirstCounterBlock(AHeader + cFileCounterOffset, counter);
    TAesCipher ctr(EVP_aes_128_ctr(), false, keys.Data(), counter, false);
    TBlockBuffer cipher{size_t(FStreamBlockSize)};
    TBlockBuffer plain{size_t(FStreamBlockSize)};
    for (;;) {
        const qint64 got = ReadBlock(ASource, cipher.Data(), FStreamBlockSize);
        // Read and write errors return false before the tag is checked; the plaintext written so
        // far stays in ATarget.
        if (got < 0)
            return false;
        // MAC over the ciphertext as read, in the same order as EncryptDevice.
        mac.Update(cipher.Data(), size_t(got));
        ctr.Update(cipher.Data(), size_t(got), plain.Data());
        if (!WriteAll(ATarget, plain.Data(), got))
            return false;
        if (got < FStreamBlockSize)
            break;
    }
    uint8_t digest[EVP_MAX_MD_SIZE];
    mac.Final(digest);
    // Only the first 16 bytes of the digest are compared, in constant time, with header bytes
    // 0..15.
    return CRYPTO_memcmp(digest, AHeader, cTagSize) == 0;
}

QString TCipherData::TBytesToHex(const QByteArray& ABytes)
{
    // Example: the bytes 0A FF give "0AFF".
    return QString::fromLatin1(ABytes.toHex().toUpper());
}

QByteArray TCipherData::HexToTBytes(const QString& AString)
{
    QByteArray result;
    result.reserve(AString.size() / 2 + 1);
    int high = -1;
    // Upper-casing first lets one range check cover both cases.
    for (const QChar ch : AString.toUpper()) {
        int digit;
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digit = ch.unicode() - '0';
        else if (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'))
            digit = ch.unicode() - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = digit;
        } else {
            // Example: "ab-c" skips '-' and yields AB; the lone C then becomes 0C.
            result.append(char(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0)
        result.append(char(high));
    return result;
}

QString TCipherData::CEKAsHexString() const
{
    RequireMasterKey();
    static constexpr char cDigits[] = "0123456789ABCDEF";
    // 16 CEK bytes give 32 characters, high nibble first.
    QString result(int(FCEK.Size() * 2), Qt::Uninitialized);
    for (size_t i = 0; i < FCEK.Size(); ++i) {
        result[int(2 * i)] = QLatin1Char(cDigits[FCEK.Data()[i] >> 4]);
        result[int(2 * i + 1)] = QLatin1Char(cDigits[FCEK.Data()[i] & 0x0F]);
    }
    return result;
}

long double TCipherData::PassphraseQuality(const QString& APassword)
{
    // The length is counted in UTF-16 code units, so a character outside the BMP counts as two.
    const qsizetype n = APassword.size();
    std::vector<int> units;
    units.reserve(size_t(n));
    for (const QChar ch : APassword)
        units.push_back(ch.unicode());

    const long double characterEntropy = Entropy(units);
    // Empty input or one repeated unit (for example "aaaa") has zero entropy and rates 0; this
    // also keeps positions non-empty for back() below.
    if (characterEntropy <= 0)
        return 0;
    // Example: 10 code units with 3 bits of entropy give q = log10(10) * 3 = 3.
    const long double q = std::log10(static_cast<long double>(n)) * characterEntropy;

    std::vector<int> differences;
    for (qsizetype i = 0; i + 1 < n; ++i)
        differences.push_back(std::abs(units[size_t(i)] - units[size_t(i + 1)]));
    const long double differenceEntropy = n >= 2 ? Entropy(differences) : 0;

    std::vector<int> positions;
    for (const int unit : units)
        positions.push_back(KeyboardPosition(char16_t(unit)));
    std::vector<int> distances;
    for (qsizetype i = 0; i + 1 < n; ++i)
        distances.push_back(std::abs(positions[size_t(i)] - positions[size_t(i + 1)]));
    // The last unit's own position is added as one more value to the distances.
    distances.push_back(positions.back());
    const long double keyboardEntropy = Entropy(distances);

    // Continuing the example: if the keyboard and difference entropies add up to 6.4 bits, rating
    // = 3 * 6.4 / 64 = 0.3.
    const long double rating = std::fabs(q * ((keyboardEntropy + differenceEntropy) / 64));
    // Large or undefined ratings are capped at 1.
    if (std::isnan(rating) || rating > 1)
        return 1;
    return rating;
}
