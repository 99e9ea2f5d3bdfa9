#include "secure/uCMC.h"

#include "secure/uSecureMemory.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using TBlock = std::array<uint8_t, TCMCCipher::cBlockSize>;
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

constexpr size_t cKeySize = 32;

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

TCipherCtx NewCtx(const EVP_CIPHER* ACipher, bool AEncrypt, const uint8_t* AKey, const uint8_t* AIV)
{
    TCipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    Check(ctx && ACipher);
    Check(EVP_CipherInit_ex2(ctx.get(), ACipher, AKey, AIV, AEncrypt ? 1 : 0, nullptr) == 1);
    Check(EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1);
    return ctx;
}

void Run(EVP_CIPHER_CTX* ACtx, const uint8_t* AIn, uint8_t* AOut, size_t ALength)
{
    int outLength = 0;
    Check(EVP_CipherUpdate(ACtx, AOut, &outLength, AIn, static_cast<int>(ALength)) == 1);
    Check(static_cast<size_t>(outLength) == ALength);
}

void XorInto(uint8_t* ADst, const uint8_t* ASrc)
{
    for (size_t i = 0; i < TCMCCipher::cBlockSize; ++i)
        ADst[i] ^= ASrc[i];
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

void CheckLength(size_t ALength)
{
    if (ALength == 0 || ALength % TCMCCipher::cBlockSize != 0)
        throw ECMCError(QStringLiteral("Ungültige Seitenlänge %1 (kein positives Vielfaches von 16).").arg(ALength));
    if (ALength > static_cast<size_t>(INT32_MAX))
        throw ECMCError(QStringLiteral("Seite zu groß."));
}

} // namespace

struct TCMCCipher::TKeys
{
    uint8_t BlockKey[cKeySize] = {};
    TBlock EncryptedTweak = {};

    ~TKeys()
    {
        WipeKeyMaterial(BlockKey, sizeof(BlockKey));
        WipeKeyMaterial(EncryptedTweak.data(), EncryptedTweak.size());
    }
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

TCMCCipher::TCMCCipher(const QString& AKeyString)
    : FKeys(std::make_unique<TKeys>())
{
    QByteArray keyBytes = KeyStringBytes(AKeyString);
    uint8_t material[64] = {};
    unsigned int materialLength = 0;
    const bool hashed = EVP_Digest(keyBytes.constData(), static_cast<size_t>(keyBytes.size()), material,
                                   &materialLength, EVP_sha512(), nullptr) == 1 &&
                        materialLength == sizeof(material);
    WipeKeyMaterial(keyBytes);
    if (!hashed) {
        WipeKeyMaterial(material, sizeof(material));
        throw ECMCError(QStringLiteral("SHA-512 fehlgeschlagen."));
    }
    std::memcpy(FKeys->BlockKey, material, cKeySize);
    try {
        // T' = E_K2(T) with T all zeros; it is the same for every page, so it is computed once here.
        const TBlock tweak = {};
        auto ctx = NewCtx(AesEcb(), true, material + cKeySize, nullptr);
        Run(ctx.get(), tweak.data(), FKeys->EncryptedTweak.data(), tweak.size());
    } catch (...) {
        WipeKeyMaterial(material, sizeof(material));
        throw;
    }
    WipeKeyMaterial(material, sizeof(material));
}

TCMCCipher::~TCMCCipher() = default;

void TCMCCipher::Encrypt(const void* ASrc, void* ADst, size_t ALength) const
{
    CheckLength(ALength);
    const size_t m = ALength / cBlockSize;
    const uint8_t* tweak = FKeys->EncryptedTweak.data();
    // The work stays in private buffers until it has succeeded, so a failure leaves ADst as it was.
    std::vector<uint8_t> ppp(ALength);
    std::vector<uint8_t> ccc(ALength);

    // PPP_i = E(P_i xor PPP_(i-1)), PPP_0 = T': CBC encryption with T' as its IV.
    auto cbc = NewCtx(AesCbc(), true, FKeys->BlockKey, tweak);
    Run(cbc.get(), static_cast<const uint8_t*>(ASrc), ppp.data(), ALength);

    TBlock mask;
    std::memcpy(mask.data(), ppp.data(), cBlockSize);
    XorInto(mask.data(), ppp.data() + (m - 1) * cBlockSize);
    Double(mask.data());
    for (size_t i = 0; i < m; ++i) {
        uint8_t* block = ccc.data() + i * cBlockSize;
        std::memcpy(block, ppp.data() + (m - 1 - i) * cBlockSize, cBlockSize);
        XorInto(block, mask.data());
    }

    // C_i = E(CCC_i) xor CCC_(i-1), CCC_0 = 0; the blocks are independent, so ECB takes them all at once.
    auto ecb = NewCtx(AesEcb(), true, FKeys->BlockKey, nullptr);
    Run(ecb.get(), ccc.data(), ppp.data(), ALength);
    for (size_t i = m - 1; i > 0; --i)
        XorInto(ppp.data() + i * cBlockSize, ccc.data() + (i - 1) * cBlockSize);
    XorInto(ppp.data(), tweak);
    std::memcpy(ADst, ppp.data(), ALength);
}

void TCMCCipher::Decrypt(const void* ASrc, void* ADst, size_t ALength) const
{
    CheckLength(ALength);
    const size_t m = ALength / cBlockSize;
    const uint8_t* tweak = FKeys->EncryptedTweak.data();
    const auto* src = static_cast<const uint8_t*>(ASrc);
    std::vector<uint8_t> ppp(ALength);
    std::vector<uint8_t> ccc(ALength);

    // PPP_i = D(C_i xor PPP_(i-1)), PPP_0 = T': chained through the input, so one block at a time.
    auto ecb = NewCtx(AesEcb(), false, FKeys->BlockKey, nullptr);
    TBlock chain = {};
    const uint8_t* previous = tweak;
    for (size_t i = 0; i < m; ++i) {
        std::memcpy(chain.data(), src + i * cBlockSize, cBlockSize);
        XorInto(chain.data(), previous);
        uint8_t* out = ppp.data() + i * cBlockSize;
        Run(ecb.get(), chain.data(), out, cBlockSize);
        previous = out;
    }

    TBlock mask;
    std::memcpy(mask.data(), ppp.data(), cBlockSize);
    XorInto(mask.data(), ppp.data() + (m - 1) * cBlockSize);
    Double(mask.data());
    for (size_t i = 0; i < m; ++i) {
        uint8_t* block = ccc.data() + i * cBlockSize;
        std::memcpy(block, ppp.data() + (m - 1 - i) * cBlockSize, cBlockSize);
        XorInto(block, mask.data());
    }

    // X_i = D(CCC_i) xor CCC_(i-1), CCC_0 = 0: CBC decryption with a zero IV.
    const TBlock zero = {};
    auto cbc = NewCtx(AesCbc(), false, FKeys->BlockKey, zero.data());
    Run(cbc.get(), ccc.data(), ppp.data(), ALength);
    XorInto(ppp.data(), tweak);
    std::memcpy(ADst, ppp.data(), ALength);
}
