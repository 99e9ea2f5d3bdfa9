#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

/// Overwrites the bytes with 0xFF, 0xAA, 0x55 and 0x00 in turn. The writes are volatile and followed by a
/// compiler barrier, so an optimiser cannot drop them as dead stores.
void WipeKeyMaterial(void* ABuffer, size_t ACount) noexcept;
/// The same for the bytes of a byte array, which is empty afterwards. Only a sole owner wipes: bytes shared
/// with another array belong to that holder, which wipes them itself; here the reference is only dropped
/// (detaching would wipe a fresh copy and leave the original).
void WipeKeyMaterial(QByteArray& ABytes) noexcept;
/// The same for the characters of a string (a key string), by the same rule. The sole owner's buffer is
/// overwritten where it is and stays allocated, empty, until the string goes.
void WipeKeyMaterial(QString& AText) noexcept;

/// ACount bytes, zeroed, for key material: from a small heap of locked pages that are never swapped out and are
/// left out of core dumps. When that heap is full, or the system refuses to lock memory, they come from the
/// ordinary heap instead (the wiping still holds). Raises std::bad_alloc when no memory is left at all.
[[nodiscard]] void* AllocateKeyMemory(size_t ACount);
/// Wipes and releases what AllocateKeyMemory gave; ACount is the size asked for then. nullptr is ignored.
void ReleaseKeyMemory(void* ABuffer, size_t ACount) noexcept;
/// Whether ABuffer lies in the locked heap.
[[nodiscard]] bool IsLockedKeyMemory(const void* ABuffer) noexcept;

/// A fixed-size buffer for key material in the locked heap (AllocateKeyMemory). Its bytes are wiped when it is
/// cleared, replaced or destroyed; it can be moved but never copied, so no stray copy of a key outlives its owner.
class TSecureBytes
{
public:
    TSecureBytes() = default;
    /// ASize zero bytes.
    explicit TSecureBytes(size_t ASize);
    TSecureBytes(const void* AData, size_t ASize);
    ~TSecureBytes();

    TSecureBytes(const TSecureBytes&) = delete;
    TSecureBytes& operator=(const TSecureBytes&) = delete;
    TSecureBytes(TSecureBytes&& AOther) noexcept;
    TSecureBytes& operator=(TSecureBytes&& AOther) noexcept;

    [[nodiscard]] uint8_t* Data() noexcept { return FData; }
    [[nodiscard]] const uint8_t* Data() const noexcept { return FData; }
    [[nodiscard]] size_t Size() const noexcept { return FSize; }
    [[nodiscard]] bool IsEmpty() const noexcept { return FSize == 0; }

    /// Wipes and releases the bytes; the buffer is empty afterwards.
    void Clear() noexcept;

private:
    uint8_t* FData = nullptr;
    size_t FSize = 0;
};
