#include "uSecureMemory.h"

#include <cstring>
#include <utility>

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

TSecureBytes::TSecureBytes(size_t ASize)
    : FData(ASize > 0 ? std::make_unique<uint8_t[]>(ASize) : nullptr)
    , FSize(ASize)
{}

TSecureBytes::TSecureBytes(const void* AData, size_t ASize)
    : TSecureBytes(ASize)
{
    if (ASize > 0)
        std::memcpy(FData.get(), AData, ASize);
}

TSecureBytes::~TSecureBytes()
{
    Clear();
}

TSecureBytes::TSecureBytes(TSecureBytes&& AOther) noexcept
    : FData(std::move(AOther.FData))
    , FSize(std::exchange(AOther.FSize, 0))
{}

TSecureBytes& TSecureBytes::operator=(TSecureBytes&& AOther) noexcept
{
    if (this != &AOther) {
        Clear();
        FData = std::move(AOther.FData);
        FSize = std::exchange(AOther.FSize, 0);
    }
    return *this;
}

void TSecureBytes::Clear() noexcept
{
    WipeKeyMaterial(FData.get(), FSize);
    FData.reset();
    FSize = 0;
}
