#pragma once

#include "uCryptoPrimitives.h"
#include "uSecureMemory.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>

class QIODevice;

/// The key manager. Turns the app password into keys, keeps the random master key wrapped in the 80-byte global
/// header, derives from it the content key (CEK) and the content authentication key (CAK), and encrypts strings
/// and files under them. An instance starts without keys; NewGlobalHeader or a successful DecryptGlobalHeader
/// makes a master key current. One thread at a time.
class TCipherData
{
public:
    /// AStreamBlockSize: bytes per step of the file operations, a positive multiple of 16 (else "Error Message").
    explicit TCipherData(int32_t AStreamBlockSize);
    ~TCipherData();
    Q_DISABLE_COPY_MOVE(TCipherData)

    [[nodiscard]] static constexpr int GlobalHeaderSize() { return 80; }
    /// The iteration exponents a header may carry (2^10 to 2^24 rounds of the key derivation).
    [[nodiscard]] static constexpr int MinIterationExponent() { return 10; }
    [[nodiscard]] static constexpr int MaxIterationExponent() { return 24; }

    /// A new header for a new random master key, which becomes current.
    [[nodiscard]] QByteArray NewGlobalHeader(const QString& APassword);
    /// True, with the header's master key made current, when the password is right; false (keys unchanged) when
    /// not. Raises "Error Message" for fewer than 80 bytes, "Unknown format", "Unsupported version" and
    /// "Unsupported iteration count" (an exponent outside MinIterationExponent..MaxIterationExponent), all before
    /// any derivation. Only the first 80 bytes are read. Takes as long as the header's exponent asks: not on the
    /// GUI thread.
    [[nodiscard]] bool DecryptGlobalHeader(const QString& APassword, const QByteArray& AGlobalHeader);
    /// A new header wrapping the current master key under the new password; CEK and CAK stay.
    [[nodiscard]] QByteArray ChangePassword(const QString& ANewPassword);

    /// Base64 of IV ‖ AES-128-CBC(CEK) ‖ tag.
    [[nodiscard]] QString EncryptString(const QString& AValue) const;
    /// The reverse; raises "Decryption failed" when the text is not one of ours under the current keys.
    [[nodiscard]] QString DecryptString(const QString& AValue) const;

    /// AKey is the associated string bound into the file MAC. Encrypting returns false when the source does not
    /// exist or the target cannot be written (no partial target is left behind).
    [[nodiscard]] bool EncryptFile(const QString& AKey, const QString& AFullnameFrom,
                                   const QString& AFullnameEncryptedTo) const;
    /// Encrypts the whole stream, from its start, into the file.
    [[nodiscard]] bool EncryptStreamToFile(const QString& AKey, QIODevice& AStream,
                                           const QString& AFullnameEncryptedTo) const;
    /// True when the file MAC matches. On false the target file, which has received unauthenticated plaintext,
    /// is overwritten and removed. Raises "Unknown format" for a file that is not an encrypted file.
    [[nodiscard]] bool DecryptFile(const QString& AKey, const QString& AFullnameEncryptedFrom,
                                   const QString& AFullnameTo) const;
    /// True when the file MAC matches. The stream receives the plaintext as it is decrypted, also when the
    /// result is false: the caller must then discard what was written.
    [[nodiscard]] bool DecryptFileToStream(const QString& AKey, const QString& AFullnameEncryptedFrom,
                                           QIODevice& AStream) const;

    /// Upper-case hexadecimal, two digits per byte.
    [[nodiscard]] static QString TBytesToHex(const QByteArray& ABytes);
    /// Reads hexadecimal digits in any case, skipping everything else; a lone last digit gives one byte.
    [[nodiscard]] static QByteArray HexToTBytes(const QString& AString);

    /// The CEK as 32 upper-case hexadecimal digits: the key string of the encrypted data database.
    [[nodiscard]] QString CEKAsHexString() const;
    [[nodiscard]] bool HasMasterKey() const noexcept { return !FKEK.IsEmpty(); }
    [[nodiscard]] int32_t StreamBlockSize() const noexcept { return FStreamBlockSize; }

    /// Rating of a proposed password from 0 to 1 (entropy of the UTF-16 code units, of their differences and of
    /// their distances on a German keyboard). 0.3 is acceptable, 0.5 very good.
    [[nodiscard]] static long double PassphraseQuality(const QString& APassword);

private:
    void RequireMasterKey() const;
    void SetMasterKey(TSecureBytes&& AKEK);
    [[nodiscard]] bool EncryptDevice(const QString& AKey, QIODevice& ASource, const QString& ATarget) const;
    [[nodiscard]] bool DecryptBody(const QString& AKey, const uint8_t* AHeader, QIODevice& ASource,
                                   QIODevice& ATarget) const;

    int32_t FStreamBlockSize;
    TSecureBytes FKEK;
    TSecureBytes FCEK;
    TSecureBytes FCAK;
};
