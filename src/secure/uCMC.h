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

/// The AES implementation that runs a cipher's page passes.
enum class TCMCEngine
{
    Auto,    ///< the fastest one this processor has
    OpenSSL, ///< OpenSSL's cipher interface, on any processor
    AesNi,   ///< the processor's AES instructions
    Vaes,    ///< the same, with the independent blocks two to an instruction on 256-bit vectors (VAES, AVX2)
};

/// The database page cipher: CMC (Halevi/Rogaway) over AES-256 with one wide block per page and a fixed
/// all-zero tweak. Doubling uses the GCM bit order (shift right, 0xE1 into byte 0).
///
/// Key material is SHA-512 of the key string, each UTF-16 code unit encoded on its own as UTF-8; bytes 0..31
/// are the block key, bytes 32..63 the tweak key. The key schedules are expanded once at construction, never
/// change afterwards and are wiped with the object, so one instance may encrypt and decrypt from several
/// threads at once. All engines give the same bytes.
class TCMCCipher
{
public:
    static constexpr size_t cBlockSize = 16;

    explicit TCMCCipher(const QString& AKeyString, TCMCEngine AEngine = TCMCEngine::Auto);
    ~TCMCCipher();
    Q_DISABLE_COPY_MOVE(TCMCCipher)

    /// ASrc and ADst may be the same buffer. ALength must be a positive multiple of 16; otherwise, or when
    /// anything fails inside, ECMCError is raised and ADst is left as it was.
    void Encrypt(const void* ASrc, void* ADst, size_t ALength) const;
    void Decrypt(const void* ASrc, void* ADst, size_t ALength) const;

    /// The engine this instance runs on; never Auto.
    [[nodiscard]] TCMCEngine Engine() const;
    /// Whether this processor can run AEngine; constructing a cipher for one it cannot raises ECMCError.
    [[nodiscard]] static bool IsAvailable(TCMCEngine AEngine);

    /// The bytes hashed for the key material: UTF-8 per UTF-16 code unit (a surrogate half becomes three bytes).
    [[nodiscard]] static QByteArray KeyStringBytes(const QString& AKeyString);

private:
    struct TKeys;
    std::unique_ptr<TKeys> FKeys;
};
