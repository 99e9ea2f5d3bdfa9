#pragma once

#include "core/uExceptions.h"

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>

/// A crypto format, key state or parameter the key manager cannot work with. The texts are fixed English ones:
/// "Unknown format", "Unsupported version", "Decryption failed", "Error Message".
class ECipherError : public Exception
{
public:
    using Exception::Exception;
};

/// Raises ECipherError "<AWhat> failed" for a library call that should not fail.
[[noreturn]] void CryptoFailure(const char* AWhat);

/// Keyed HMAC over data fed in pieces. The context holds a copy of the key and wipes it when freed.
class THmac
{
public:
    /// ADigest: an OpenSSL digest name such as "SHA256" or "SHA512".
    THmac(const char* ADigest, const uint8_t* AKey, size_t AKeySize);
    ~THmac();
    THmac(const THmac&) = delete;
    THmac& operator=(const THmac&) = delete;

    void Update(const void* AData, size_t ASize);
    /// The full digest; AOut must hold EVP_MAX_MD_SIZE (64) bytes.
    void Final(uint8_t* AOut);

private:
    EVP_MAC_CTX* FCtx = nullptr;
};

/// The first AOutSize bytes (at most 32) of HMAC-SHA-256 in one call.
void HmacSha256(const uint8_t* AKey, size_t AKeySize, const void* AData, size_t ASize, uint8_t* AOut, size_t AOutSize);

/// One AES operation (CBC with or without padding, or CTR) over data fed in pieces. The key schedule is wiped
/// when the object goes.
class TAesCipher
{
public:
    TAesCipher(const EVP_CIPHER* ACipher, bool AEncrypt, const uint8_t* AKey, const uint8_t* AIv, bool APadding);
    ~TAesCipher();
    TAesCipher(const TAesCipher&) = delete;
    TAesCipher& operator=(const TAesCipher&) = delete;

    /// AOut needs room for ASize plus one block; AIn may equal AOut. Returns the bytes written.
    size_t Update(const uint8_t* AIn, size_t ASize, uint8_t* AOut);
    /// False when the padding of a decryption is wrong.
    [[nodiscard]] bool Final(uint8_t* AOut, size_t& AWritten);

private:
    EVP_CIPHER_CTX* FCtx;
};

/// Whole blocks of AES-CBC without padding.
void AesCbcNoPadding(bool AEncrypt, const EVP_CIPHER* ACipher, const uint8_t* AKey, const uint8_t* AIv,
                     const uint8_t* AIn, size_t ASize, uint8_t* AOut);
