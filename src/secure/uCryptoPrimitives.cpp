/*
 * Wraps OpenSSL's HMAC and cipher contexts so that a failing library call becomes an ECipherError
 * through CryptoFailure. THmac and TAesCipher each own one context, created in the constructor and
 * freed in the destructor, and are fed by Update before Final. HmacSha256 and AesCbcNoPadding are
 * one-call helpers built on them.
 */
#include "uCryptoPrimitives.h"

#include "uSecureMemory.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>

void CryptoFailure(const char* AWhat)
{
    throw ECipherError(QStringLiteral("%1 failed").arg(QLatin1String(AWhat)));
}

THmac::THmac(const char* ADigest, const uint8_t* AKey, size_t AKeySize)
{
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    FCtx = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
    // The fetched algorithm is only needed to create the context, so it is released at once.
    EVP_MAC_free(mac);
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(ADigest), 0),
                           OSSL_PARAM_construct_end()};
    // The context is freed here because a constructor that throws gets no destructor call; the
    // free call also takes a null context.
    if (FCtx == nullptr || EVP_MAC_init(FCtx, AKey, AKeySize, params) != 1) {
        EVP_MAC_CTX_free(FCtx);
        CryptoFailure("HMAC");
    }
}

THmac::~THmac()
{
    EVP_MAC_CTX_free(FCtx);
}

void THmac::Update(const void* AData, size_t ASize)
{
    // Empty input skips the library call.
    if (ASize > 0 && EVP_MAC_update(FCtx, static_cast<const unsigned char*>(AData), ASize) != 1)
        CryptoFailure("HMAC");
}

void THmac::Final(uint8_t* AOut)
{
    size_t written = 0;
    // EVP_MAX_MD_SIZE is the room promised to OpenSSL, so AOut must be that large even for a
    // shorter digest; the written count is dropped.
    if (EVP_MAC_final(FCtx, AOut, &written, EVP_MAX_MD_SIZE) != 1)
        CryptoFailure("HMAC");
}

void HmacSha256(const uint8_t* AKey, size_t AKeySize, const void* AData, size_t ASize, uint8_t* AOut, size_t AOutSize)
{
    uint8_t digest[EVP_MAX_MD_SIZE];
    THmac mac("SHA256", AKey, AKeySize);
    mac.Update(AData, ASize);
    mac.Final(digest);
    // The full digest is truncated on copy: AOutSize 16 keeps the first 16 of its 32 bytes, and
    // the stack copy is wiped.
    std::memcpy(AOut, digest, AOutSize);
    WipeKeyMaterial(digest, sizeof(digest));
}

TAesCipher::TAesCipher(const EVP_CIPHER* ACipher, bool AEncrypt, const uint8_t* AKey, const uint8_t* AIv, bool APadding)
    : FCtx(EVP_CIPHER_CTX_new())
{
    if (FCtx == nullptr || EVP_CipherInit_ex(FCtx, ACipher, nullptr, AKey, AIv, AEncrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(FCtx, APadding ? 1 : 0) != 1) {
        EVP_CIPHER_CTX_free(FCtx);
        CryptoFailure("AES");
    }
}

TAesCipher::~TAesCipher()
{
    EVP_CIPHER_CTX_free(FCtx);
}

size_t TAesCipher::Update(const uint8_t* AIn, size_t ASize, uint8_t* AOut)
{
    int written = 0;
    if (ASize > 0 && EVP_CipherUpdate(FCtx, AOut, &written, AIn, int(ASize)) != 1)
        CryptoFailure("AES");
    return size_t(written);
}

bool TAesCipher::Final(uint8_t* AOut, size_t& AWritten)
{
    int written = 0;
    const bool ok = EVP_CipherFinal_ex(FCtx, AOut, &written) == 1;
    AWritten = ok ? size_t(written) : 0;
    return ok;
}

void AesCbcNoPadding(bool AEncrypt, const EVP_CIPHER* ACipher, const uint8_t* AKey, const uint8_t* AIv,
                     const uint8_t* AIn, size_t ASize, uint8_t* AOut)
{
    TAesCipher cipher(ACipher, AEncrypt, AKey, AIv, false);
    const size_t written = cipher.Update(AIn, ASize, AOut);
    size_t tail = 0;
    // Without padding, Final adds nothing; the sum check demands that every input byte came out,
    // so 48 bytes in must give 48 out.
    if (!cipher.Final(AOut + written, tail) || written + tail != ASize)
        CryptoFailure("AES");
}
