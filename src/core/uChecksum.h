#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

/// CRC-32C (Castagnoli) of the bytes, as iSCSI and ext4 use it. It finds damage, not tampering: with the
/// processor's CRC instruction it checks a large offline copy in a fraction of the time it takes to read it.
[[nodiscard]] uint32_t Crc32c(const QByteArray& AData);
/// The same without the processor's instruction, for processors that lack it (and to compare with).
[[nodiscard]] uint32_t Crc32cPortable(const char* AData, size_t ASize);
