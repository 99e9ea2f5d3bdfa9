#pragma once

#include <cstddef>
#include <cstdint>

/// AES-256 round keys for the processor's AES instructions: the 15 round keys of the cipher and the 15 of the
/// equivalent inverse cipher.
struct TAesNiKeys
{
    alignas(16) uint8_t Encrypt[15][16];
    alignas(16) uint8_t Decrypt[15][16];
};

/// True when the processor has the AES instructions. The functions below may only be called then.
[[nodiscard]] bool AesNiAvailable();
/// True when it also has them on 256-bit vectors (VAES with AVX2), which the AWide passes below need.
[[nodiscard]] bool AesNiWideAvailable();

/// Expands the 32-byte AKey into both schedules.
void AesNiExpandKey(const uint8_t* AKey, TAesNiKeys& ARoundKeys);

/// One AES-256 block encryption; AIn may equal AOut.
void AesNiEncryptBlock(const TAesNiKeys& ARoundKeys, const uint8_t* AIn, uint8_t* AOut);

/// The two passes of the page cipher over ABlocks blocks under the block key, with ATweak the encrypted tweak;
/// AWide runs the second pass two blocks to an instruction. AScratch holds ABlocks + 1 blocks and must not
/// overlap ASrc or ADst; ASrc may equal ADst.
void AesNiCMCEncrypt(const TAesNiKeys& ARoundKeys, const uint8_t* ATweak, const uint8_t* ASrc, uint8_t* ADst,
                     uint8_t* AScratch, size_t ABlocks, bool AWide);
void AesNiCMCDecrypt(const TAesNiKeys& ARoundKeys, const uint8_t* ATweak, const uint8_t* ASrc, uint8_t* ADst,
                     uint8_t* AScratch, size_t ABlocks, bool AWide);
