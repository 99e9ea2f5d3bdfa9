#include "uSecureMemory.h"

#include <openssl/crypto.h>

#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace {

// Keys, key strings and the server password take a few hundred bytes each; the heap's size is a power of two,
// and small enough to stay below the lowest lock limit (RLIMIT_MEMLOCK) a distribution sets for a user.
constexpr size_t cLockedHeapSize = 32 * 1024;
constexpr size_t cLockedHeapMinimum = 16;

// OpenSSL's secure heap: mapped with guard pages, locked (mlock) and excluded from core dumps
// (MADV_DONTDUMP). Made on first use, so that programs which never hold a key never lock memory.
void EnsureLockedHeap() noexcept
{
    static std::once_flag once;
    std::call_once(once, [] { (void)CRYPTO_secure_malloc_init(cLockedHeapSize, cLockedHeapMinimum); });
}

} // namespace

void WipeKeyMaterial(void* ABuffer, size_t ACount) noexcept
{
    if (ABuffer == nullptr || ACount == 0)
        return;
    volatile uint8_t* bytes = static_cast<volatile uint8_t*>(ABuffer);
    for (const uint8_t pattern : {uint8_t(0xFF), uint8_t(0xAA), uint8_t(0x55), uint8_t(0x00)})
        for (size_t i = 0; i < ACount; ++i)
            bytes[i] = pattern;
    // Tells the compiler the memory is read afterwards, so not even the last pass counts as a dead store.
    asm volatile("" : : "r"(ABuffer) : "memory");
}

void WipeKeyMaterial(QByteArray& ABytes) noexcept
{
    // data() would detach a shared array; constData() of the sole owner is its own buffer.
    if (ABytes.isDetached())
        WipeKeyMaterial(const_cast<char*>(ABytes.constData()), size_t(ABytes.size()));
    ABytes.clear();
}

void WipeKeyMaterial(QString& AText) noexcept
{
    if (!AText.isDetached()) {
        AText.clear();
        return;
    }
    WipeKeyMaterial(const_cast<QChar*>(AText.constData()), size_t(AText.size()) * sizeof(QChar));
    AText.truncate(0);
}

void* AllocateKeyMemory(size_t ACount)
{
    EnsureLockedHeap();
    const size_t count = ACount > 0 ? ACount : 1;
    // Null for a full heap, even when it was made; the ordinary heap stands in then.
    void* buffer = CRYPTO_secure_zalloc(count, nullptr, 0);
    if (!buffer)
        buffer = CRYPTO_zalloc(count, nullptr, 0);
    if (!buffer)
        throw std::bad_alloc();
    return buffer;
}

void ReleaseKeyMemory(void* ABuffer, size_t ACount) noexcept
{
    if (!ABuffer)
        return;
    WipeKeyMaterial(ABuffer, ACount);
    // Frees either kind, wiping the whole block once more (the locked heap's blocks are larger than asked).
    CRYPTO_secure_clear_free(ABuffer, ACount, nullptr, 0);
}

bool IsLockedKeyMemory(const void* ABuffer) noexcept
{
    return ABuffer && CRYPTO_secure_allocated(ABuffer) == 1;
}

TSecureBytes::TSecureBytes(size_t ASize)
    : FData(ASize > 0 ? static_cast<uint8_t*>(AllocateKeyMemory(ASize)) : nullptr)
    , FSize(ASize)
{}

TSecureBytes::TSecureBytes(const void* AData, size_t ASize)
    : TSecureBytes(ASize)
{
    if (ASize > 0)
        std::memcpy(FData, AData, ASize);
}

TSecureBytes::~TSecureBytes()
{
    Clear();
}

TSecureBytes::TSecureBytes(TSecureBytes&& AOther) noexcept
    : FData(std::exchange(AOther.FData, nullptr))
    , FSize(std::exchange(AOther.FSize, 0))
{}

TSecureBytes& TSecureBytes::operator=(TSecureBytes&& AOther) noexcept
{
    if (this != &AOther) {
        Clear();
        FData = std::exchange(AOther.FData, nullptr);
        FSize = std::exchange(AOther.FSize, 0);
    }
    return *this;
}

void TSecureBytes::Clear() noexcept
{
    ReleaseKeyMemory(FData, FSize);
    FData = nullptr;
    FSize = 0;
}
