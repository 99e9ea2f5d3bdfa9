#include "uCMC.h"

#include "uCMCAesNi.h"
#include "uSecureMemory.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>

namespace {

using TBlock = std::array<uint8_t, TCMCCipher::cBlockSize>;
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

constexpr size_t cKeySize = 32;
// Work space for pages up to this size stays on the stack; the engine's pages are 4 KB.
constexpr size_t cStackBytes = 16384;

// Fetched once: an implicit fetch on every page would cost more than the page's AES work.
const EVP_CIPHER* AesCbc()
{
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher;
}

const EVP_CIPHER* AesEcb()
{
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    return cipher;
}

void Check(bool AOk)
{
    if (!AOk)
        throw ECMCError(QStringLiteral("AES-Operation fehlgeschlagen."));
}

TCipherCtx NewCtx(const EVP_CIPHER* ACipher, bool AEncrypt, const uint8_t* AKey)
{
    TCipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    Check(ctx && ACipher);
    Check(EVP_CipherInit_ex2(ctx.get(), ACipher, AKey, nullptr, AEncrypt ? 1 : 0, nullptr) == 1);
    Check(EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1);
    return ctx;
}

// A context carries the chaining state of its operation, so each page works on a copy of the keyed one; the
// copy takes the key schedule as it is instead of expanding the key again.
TCipherCtx CopyCtx(const TCipherCtx& AKeyed, const uint8_t* AIV)
{
    TCipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    Check(ctx && EVP_CIPHER_CTX_copy(ctx.get(), AKeyed.get()) == 1);
    if (AIV)
        Check(EVP_CipherInit_ex2(ctx.get(), nullptr, nullptr, AIV, -1, nullptr) == 1);
    return ctx;
}

void Run(EVP_CIPHER_CTX* ACtx, const uint8_t* AIn, uint8_t* AOut, size_t ALength)
{
    int outLength = 0;
    Check(EVP_CipherUpdate(ACtx, AOut, &outLength, AIn, static_cast<int>(ALength)) == 1);
    Check(static_cast<size_t>(outLength) == ALength);
}

// 16 bytes as two words.
void XorInto(uint8_t* ADst, const uint8_t* ASrc)
{
    uint64_t dst[2];
    uint64_t src[2];
    std::memcpy(dst, ADst, sizeof(dst));
    std::memcpy(src, ASrc, sizeof(src));
    dst[0] ^= src[0];
    dst[1] ^= src[1];
    std::memcpy(ADst, dst, sizeof(dst));
}

// Multiplication by x in GCM bit order.
void Double(uint8_t* ABlock)
{
    const bool carry = (ABlock[15] & 1) != 0;
    for (size_t i = 15; i > 0; --i)
        ABlock[i] = static_cast<uint8_t>((ABlock[i] >> 1) | (ABlock[i - 1] << 7));
    ABlock[0] = static_cast<uint8_t>(ABlock[0] >> 1);
    if (carry)
        ABlock[0] ^= 0xE1;
}

// CCC_i = PPP_(m+1-i) xor M with M = 2 (PPP_1 xor PPP_m).
void MaskReversed(const uint8_t* APPP, uint8_t* ACCC, size_t ABlocks)
{
    constexpr size_t n = TCMCCipher::cBlockSize;
    TBlock mask;
    std::memcpy(mask.data(), APPP, n);
    XorInto(mask.data(), APPP + (ABlocks - 1) * n);
    Double(mask.data());
    for (size_t i = 0; i < ABlocks; ++i) {
        uint8_t* block = ACCC + i * n;
        std::memcpy(block, APPP + (ABlocks - 1 - i) * n, n);
        XorInto(block, mask.data());
    }
}

void CheckLength(size_t ALength)
{
    if (ALength == 0 || ALength % TCMCCipher::cBlockSize != 0)
        throw ECMCError(QStringLiteral("Ungültige Seitenlänge %1 (kein positives Vielfaches von 16).").arg(ALength));
    if (ALength > static_cast<size_t>(INT32_MAX))
        throw ECMCError(QStringLiteral("Seite zu groß."));
}

// Work space of one page call: on the stack up to cStackBytes, on the heap beyond.
class TScratch
{
public:
    explicit TScratch(size_t ALength)
        : FHeap(ALength > cStackBytes ? std::make_unique_for_overwrite<uint8_t[]>(ALength) : nullptr)
    {}
    Q_DISABLE_COPY_MOVE(TScratch)

    uint8_t* Data() { return FHeap ? FHeap.get() : FStack; }

private:
    alignas(16) uint8_t FStack[cStackBytes];
    std::unique_ptr<uint8_t[]> FHeap;
};

// Wipes a buffer of key material when the scope ends, also on an exception.
class TWipeOnExit
{
public:
    TWipeOnExit(void* AData, size_t ALength)
        : FData(AData)
        , FLength(ALength)
    {}
    ~TWipeOnExit() { WipeKeyMaterial(FData, FLength); }
    Q_DISABLE_COPY_MOVE(TWipeOnExit)

private:
    void* FData;
    size_t FLength;
};

} // namespace

struct TCMCCipher::TKeys
{
    TCMCEngine Engine = TCMCEngine::OpenSSL;
    TBlock EncryptedTweak = {};
    // The engines AesNi and Vaes: the block key's schedules.
    TAesNiKeys RoundKeys = {};
    // The engine OpenSSL: contexts keyed with the block key for the four ways the passes use AES; they free
    // their schedules wiped.
    TCipherCtx CbcEncrypt{nullptr, &EVP_CIPHER_CTX_free};
    TCipherCtx EcbEncrypt{nullptr, &EVP_CIPHER_CTX_free};
    TCipherCtx EcbDecrypt{nullptr, &EVP_CIPHER_CTX_free};
    TCipherCtx CbcDecrypt{nullptr, &EVP_CIPHER_CTX_free};

    ~TKeys()
    {
        WipeKeyMaterial(&RoundKeys, sizeof(RoundKeys));
        WipeKeyMaterial(EncryptedTweak.data(), EncryptedTweak.size());
    }

    // The schedules live in the locked heap, out of swap and core dumps, like every other key.
    static void* operator new(size_t ASize) { return AllocateKeyMemory(ASize); }
    static void operator delete(void* ABuffer, size_t ASize) noexcept { ReleaseKeyMemory(ABuffer, ASize); }
};

QByteArray TCMCCipher::KeyStringBytes(const QString& AKeyString)
{
    QByteArray bytes;
    bytes.reserve(AKeyString.size() * 3);
    for (const QChar ch : AKeyString) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            bytes.append(static_cast<char>(u));
        } else if (u < 0x800) {
            bytes.append(static_cast<char>(0xC0 | (u >> 6)));
            bytes.append(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            bytes.append(static_cast<char>(0xE0 | (u >> 12)));
            bytes.append(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            bytes.append(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return bytes;
}

bool TCMCCipher::IsAvailable(TCMCEngine AEngine)
{
    switch (AEngine) {
    case TCMCEngine::Auto:
    case TCMCEngine::OpenSSL:
        return true;
    case TCMCEngine::AesNi:
        return AesNiAvailable();
    case TCMCEngine::Vaes:
        return AesNiWideAvailable();
    }
    return false;
}

TCMCCipher::TCMCCipher(const QString& AKeyString, TCMCEngine AEngine)
    : FKeys(std::make_unique<TKeys>())
{
    if (AEngine == TCMCEngine::Auto) {
        AEngine = IsAvailable(TCMCEngine::Vaes)    ? TCMCEngine::Vaes
                  : IsAvailable(TCMCEngine::AesNi) ? TCMCEngine::AesNi
                                                   : TCMCEngine::OpenSSL;
    }
    if (!IsAvailable(AEngine))
        throw ECMCError(QStringLiteral("Der Prozessor hat die AES-Befehle dieser Verschlüsselung nicht."));
    FKeys->Engine = AEngine;

    uint8_t material[64] = {};
    const TWipeOnExit wipeMaterial(material, sizeof(material));
    {
        QByteArray keyBytes = KeyStringBytes(AKeyString);
        unsigned int materialLength = 0;
        const bool hashed = EVP_Digest(keyBytes.constData(), static_cast<size_t>(keyBytes.size()), material,
                                       &materialLength, EVP_sha512(), nullptr) == 1 &&
                            materialLength == sizeof(material);
        WipeKeyMaterial(keyBytes);
        if (!hashed)
            throw ECMCError(QStringLiteral("SHA-512 fehlgeschlagen."));
    }
    const uint8_t* blockKey = material;
    const uint8_t* tweakKey = material + cKeySize;

    // T' = E_K2(T) with T all zeros; it is the same for every page, so it is computed once here.
    const TBlock tweak = {};
    if (AEngine != TCMCEngine::OpenSSL) {
        TAesNiKeys tweakKeys;
        const TWipeOnExit wipeTweakKeys(&tweakKeys, sizeof(tweakKeys));
        AesNiExpandKey(tweakKey, tweakKeys);
        AesNiEncryptBlock(tweakKeys, tweak.data(), FKeys->EncryptedTweak.data());
        AesNiExpandKey(blockKey, FKeys->RoundKeys);
    } else {
        Run(NewCtx(AesEcb(), true, tweakKey).get(), tweak.data(), FKeys->EncryptedTweak.data(), tweak.size());
        FKeys->CbcEncrypt = NewCtx(AesCbc(), true, blockKey);
        FKeys->EcbEncrypt = NewCtx(AesEcb(), true, blockKey);
        FKeys->EcbDecrypt = NewCtx(AesEcb(), false, blockKey);
        FKeys->CbcDecrypt = NewCtx(AesCbc(), false, blockKey);
    }
}

TCMCCipher::~TCMCCipher() = default;

TCMCEngine TCMCCipher::Engine() const
{
    return FKeys->Engine;
}

void TCMCCipher::Encrypt(const void* ASrc, void* ADst, size_t ALength) const
{
    CheckLength(ALength);
    const size_t m = ALength / cBlockSize;
    const uint8_t* tweak = FKeys->EncryptedTweak.data();
    const auto* src = static_cast<const uint8_t*>(ASrc);
    if (FKeys->Engine != TCMCEngine::OpenSSL) {
        TScratch ppp(ALength + cBlockSize);
        AesNiCMCEncrypt(FKeys->RoundKeys, tweak, src, static_cast<uint8_t*>(ADst), ppp.Data(), m,
                        FKeys->Engine == TCMCEngine::Vaes);
        return;
    }

    // The work stays in private buffers until it has succeeded, so a failure leaves ADst as it was.
    TScratch scratch(2 * ALength);
    uint8_t* ppp = scratch.Data();
    uint8_t* ccc = ppp + ALength;

    // PPP_i = E(P_i xor PPP_(i-1)), PPP_0 = T': CBC encryption with T' as its IV.
    Run(CopyCtx(FKeys->CbcEncrypt, tweak).get(), src, ppp, ALength);
    MaskReversed(ppp, ccc, m);

    // C_i = E(CCC_i) xor CCC_(i-1), CCC_0 = 0; the blocks are independent, so ECB takes them all at once.
    Run(CopyCtx(FKeys->EcbEncrypt, nullptr).get(), ccc, ppp, ALength);
    for (size_t i = m - 1; i > 0; --i)
        XorInto(ppp + i * cBlockSize, ccc + (i - 1) * cBlockSize);
    XorInto(ppp, tweak);
    std::memcpy(ADst, ppp, ALength);
}

void TCMCCipher::Decrypt(const void* ASrc, void* ADst, size_t ALength) const
{
    CheckLength(ALength);
    const size_t m = ALength / cBlockSize;
    const uint8_t* tweak = FKeys->EncryptedTweak.data();
    const auto* src = static_cast<const uint8_t*>(ASrc);
    if (FKeys->Engine != TCMCEngine::OpenSSL) {
        TScratch ppp(ALength + cBlockSize);
        AesNiCMCDecrypt(FKeys->RoundKeys, tweak, src, static_cast<uint8_t*>(ADst), ppp.Data(), m,
                        FKeys->Engine == TCMCEngine::Vaes);
        return;
    }

    TScratch scratch(2 * ALength);
    uint8_t* ppp = scratch.Data();
    uint8_t* ccc = ppp + ALength;

    // PPP_i = D(C_i xor PPP_(i-1)), PPP_0 = T': chained through the input, so one block at a time.
    const TCipherCtx ecb = CopyCtx(FKeys->EcbDecrypt, nullptr);
    TBlock chain;
    const uint8_t* previous = tweak;
    for (size_t i = 0; i < m; ++i) {
        std::memcpy(chain.data(), src + i * cBlockSize, cBlockSize);
        XorInto(chain.data(), previous);
        uint8_t* out = ppp + i * cBlockSize;
        Run(ecb.get(), chain.data(), out, cBlockSize);
        previous = out;
    }
    MaskReversed(ppp, ccc, m);

    // X_i = D(CCC_i) xor CCC_(i-1): CBC decryption with a zero IV.
    const TBlock zero = {};
    Run(CopyCtx(FKeys->CbcDecrypt, zero.data()).get(), ccc, ppp, ALength);
    XorInto(ppp, tweak);
    std::memcpy(ADst, ppp, ALength);
}
