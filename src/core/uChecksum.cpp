/*
 * Computes the CRC-32C of a byte array. It uses the SSE4.2 CRC instruction when the x86-64 CPU has
 * it and a table-driven loop otherwise. Both paths start from all ones and invert the result, so
 * they give the same value.
 */
#include "uChecksum.h"

#include <array>
#include <cstring>

namespace {
constexpr uint32_t cPolynomial = 0x82F63B78; // reflected Castagnoli polynomial

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    // Each entry is the CRC of one byte value after eight shift steps; the table is built at
    // compile time.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ cPolynomial : crc >> 1;
        table[i] = crc;
    }
    return table;
}
constexpr std::array<uint32_t, 256> cTable = MakeTable();

uint32_t UpdatePortable(uint32_t ACrc, const unsigned char* AData, size_t ASize)
{
    for (size_t i = 0; i < ASize; ++i)
        ACrc = cTable[(ACrc ^ AData[i]) & 0xFF] ^ (ACrc >> 8);
    return ACrc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t UpdateHardware(uint32_t ACrc, const unsigned char* AData, size_t ASize)
{
    uint64_t crc = ACrc;
    // The loop takes eight bytes per instruction; memcpy reads each word without alignment needs,
    // and the up to seven remaining bytes go one at a time.
    for (; ASize >= 8; ASize -= 8, AData += 8) {
        uint64_t word = 0;
        std::memcpy(&word, AData, sizeof(word));
        crc = __builtin_ia32_crc32di(crc, word);
    }
    auto crc32 = static_cast<uint32_t>(crc);
    for (; ASize > 0; --ASize, ++AData)
        crc32 = __builtin_ia32_crc32qi(crc32, *AData);
    return crc32;
}

bool HasCrcInstruction()
{
    // The CPU check runs once; the static keeps its answer.
    static const bool present = __builtin_cpu_supports("sse4.2");
    return present;
}
#endif
} // namespace

uint32_t Crc32cPortable(const char* AData, size_t ASize)
{
    return ~UpdatePortable(~0u, reinterpret_cast<const unsigned char*>(AData), ASize);
}

uint32_t Crc32c(const QByteArray& AData)
{
    const auto* data = reinterpret_cast<const unsigned char*>(AData.constData());
    const auto size = static_cast<size_t>(AData.size());
#if defined(__x86_64__)
    if (HasCrcInstruction())
        return ~UpdateHardware(~0u, data, size);
#endif
    return ~UpdatePortable(~0u, data, size);
}
