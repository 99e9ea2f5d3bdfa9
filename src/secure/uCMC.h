#pragma once

#include "core/uExceptions.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

/// A page that the cipher cannot process: bad length, or a failure inside the AES implementation.
class ECMCError : public Exception
{
public:
    using Exception::Exception;
};

/// The database page cipher: CMC (Halevi/Rogaway) over AES-256 with one wide block per page and a fixed
/// all-zero tweak. Doubling uses the GCM bit order (shift right, 0xE1 into byte 0).
///
/// Key material is SHA-512 of the key string, each UTF-16 code unit encoded on its own as UTF-8; bytes 0..31
/// are the block key, bytes 32..63 the tweak key. The keys are derived once at construction and never change
/// afterwards, so one instance may encrypt and decrypt from several threads at once.
class TCMCCipher
{
public:
    static constexpr size_t cBlockSize = 16;

    explicit TCMCCipher(const QString& AKeyString);
    ~TCMCCipher();
    Q_DISABLE_COPY_MOVE(TCMCCipher)

    /// ASrc and ADst may be the same buffer. ALength must be a positive multiple of 16; otherwise, or when
    /// anything fails inside, ECMCError is raised and ADst is left as it was.
    void Encrypt(const void* ASrc, void* ADst, size_t ALength) const;
    void Decrypt(const void* ASrc, void* ADst, size_t ALength) const;

    /// The bytes hashed for the key material: UTF-8 per UTF-16 code unit (a surrogate half becomes three bytes).
    [[nodiscard]] static QByteArray KeyStringBytes(const QString& AKeyString);

private:
    struct TKeys;
    std::unique_ptr<TKeys> FKeys;
};
