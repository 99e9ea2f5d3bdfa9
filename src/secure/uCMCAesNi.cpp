#include "uCMCAesNi.h"

#include "uSecureMemory.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

// Only these functions use the AES instructions; the rest of the program runs on any x86 processor, and the
// page cipher calls in here only after AesNiAvailable (or AesNiWideAvailable) said yes.
#define QUENOR_AESNI __attribute__((target("aes")))
#define QUENOR_VAES __attribute__((target("aes,avx2,vaes")))

namespace {

constexpr int cRounds = 14;
// Blocks in flight in the parallel pass: enough to hide the latency of the AES instruction.
constexpr size_t cLanes = 8;

struct TSchedule
{
    __m128i Key[cRounds + 1];
};

QUENOR_AESNI inline __m128i Load(const uint8_t* AFrom)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(AFrom));
}

QUENOR_AESNI inline void Store(uint8_t* ATo, __m128i AValue)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ATo), AValue);
}

QUENOR_AESNI inline TSchedule LoadSchedule(const uint8_t (*AKeys)[16])
{
    TSchedule schedule;
    for (int r = 0; r <= cRounds; ++r)
        schedule.Key[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(AKeys[r]));
    return schedule;
}

template <bool AEncrypt> QUENOR_AESNI inline __m128i Round(__m128i AState, __m128i AKey)
{
    if constexpr (AEncrypt)
        return _mm_aesenc_si128(AState, AKey);
    else
        return _mm_aesdec_si128(AState, AKey);
}

template <bool AEncrypt> QUENOR_AESNI inline __m128i LastRound(__m128i AState, __m128i AKey)
{
    if constexpr (AEncrypt)
        return _mm_aesenclast_si128(AState, AKey);
    else
        return _mm_aesdeclast_si128(AState, AKey);
}

// AState already holds the input xor round key 0.
template <bool AEncrypt> QUENOR_AESNI inline __m128i Rounds(__m128i AState, const TSchedule& ASchedule)
{
#pragma GCC unroll 16
    for (int r = 1; r < cRounds; ++r)
        AState = Round<AEncrypt>(AState, ASchedule.Key[r]);
    return LastRound<AEncrypt>(AState, ASchedule.Key[cRounds]);
}

// The running xor of the key expansion: word j becomes the xor of words 0..j.
QUENOR_AESNI inline __m128i SpreadWords(__m128i AWords)
{
    AWords = _mm_xor_si128(AWords, _mm_slli_si128(AWords, 4));
    AWords = _mm_xor_si128(AWords, _mm_slli_si128(AWords, 4));
    return _mm_xor_si128(AWords, _mm_slli_si128(AWords, 4));
}

template <int ARcon> QUENOR_AESNI inline __m128i EvenKey(__m128i ATwoBack, __m128i APrevious)
{
    const __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(APrevious, ARcon), 0xFF);
    return _mm_xor_si128(SpreadWords(ATwoBack), assist);
}

QUENOR_AESNI inline __m128i OddKey(__m128i ATwoBack, __m128i APrevious)
{
    const __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(APrevious, 0), 0xAA);
    return _mm_xor_si128(SpreadWords(ATwoBack), assist);
}

// Multiplication by x in GCM bit order: the block as a big-endian number shifted right by one, 0xE1 into byte 0
// when a one falls out.
inline void DoubleBytes(uint8_t* ABlock)
{
    uint64_t high;
    uint64_t low;
    std::memcpy(&high, ABlock, 8);
    std::memcpy(&low, ABlock + 8, 8);
    high = __builtin_bswap64(high);
    low = __builtin_bswap64(low);
    const uint64_t carry = low & 1;
    low = (low >> 1) | (high << 63);
    high = (high >> 1) ^ ((0 - carry) & (uint64_t(0xE1) << 56));
    high = __builtin_bswap64(high);
    low = __builtin_bswap64(low);
    std::memcpy(ABlock, &high, 8);
    std::memcpy(ABlock + 8, &low, 8);
}

// PPP_i = AES(Src_i xor PPP_(i-1)), PPP_0 = AChain: each block waits for the one before.
template <bool AEncrypt>
QUENOR_AESNI void ChainedPass(const TSchedule& ASchedule, __m128i AChain, const uint8_t* ASrc, uint8_t* APPP,
                              size_t ABlocks)
{
    for (size_t i = 0; i < ABlocks; ++i) {
        // The input and round key 0 are combined before the chain value is ready.
        const __m128i input = _mm_xor_si128(Load(ASrc + i * 16), ASchedule.Key[0]);
        AChain = Rounds<AEncrypt>(_mm_xor_si128(input, AChain), ASchedule);
        Store(APPP + i * 16, AChain);
    }
}

// The second pass in the order of the first pass's output: with CCC_i = PPP_(m+1-i) xor M, output block m+1-j
// is AES(PPP_j xor M) xor PPP_(j+1) xor M. The scratch's extra block m+1 holds T' xor M, which folds CCC_0 = 0
// and the final xor of block 1 with T' into the same step. The blocks are independent, so cLanes run side by
// side.
template <bool AEncrypt>
QUENOR_AESNI void MaskedPass(const TSchedule& ASchedule, __m128i AMask, const uint8_t* APPP, uint8_t* ADst,
                             size_t ABlocks)
{
    const __m128i maskKey0 = _mm_xor_si128(AMask, ASchedule.Key[0]);
    size_t j = 0;
    for (; j + cLanes <= ABlocks; j += cLanes) {
        __m128i state[cLanes];
#pragma GCC unroll 16
        for (size_t k = 0; k < cLanes; ++k)
            state[k] = _mm_xor_si128(Load(APPP + (j + k) * 16), maskKey0);
#pragma GCC unroll 16
        for (int r = 1; r < cRounds; ++r) {
#pragma GCC unroll 16
            for (size_t k = 0; k < cLanes; ++k)
                state[k] = Round<AEncrypt>(state[k], ASchedule.Key[r]);
        }
#pragma GCC unroll 16
        for (size_t k = 0; k < cLanes; ++k) {
            const __m128i next = _mm_xor_si128(Load(APPP + (j + k + 1) * 16), AMask);
            Store(ADst + (ABlocks - 1 - j - k) * 16,
                  _mm_xor_si128(LastRound<AEncrypt>(state[k], ASchedule.Key[cRounds]), next));
        }
    }
    for (; j < ABlocks; ++j) {
        const __m128i state = Rounds<AEncrypt>(_mm_xor_si128(Load(APPP + j * 16), maskKey0), ASchedule);
        Store(ADst + (ABlocks - 1 - j) * 16, _mm_xor_si128(state, _mm_xor_si128(Load(APPP + (j + 1) * 16), AMask)));
    }
}

QUENOR_VAES inline __m256i LoadPair(const uint8_t* AFrom)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AFrom));
}

QUENOR_VAES inline void StorePair(uint8_t* ATo, __m256i AValue)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ATo), AValue);
}

template <bool AEncrypt> QUENOR_VAES inline __m256i RoundPair(__m256i AState, __m256i AKey)
{
    if constexpr (AEncrypt)
        return _mm256_aesenc_epi128(AState, AKey);
    else
        return _mm256_aesdec_epi128(AState, AKey);
}

template <bool AEncrypt> QUENOR_VAES inline __m256i LastRoundPair(__m256i AState, __m256i AKey)
{
    if constexpr (AEncrypt)
        return _mm256_aesenclast_epi128(AState, AKey);
    else
        return _mm256_aesdeclast_epi128(AState, AKey);
}

// Finishes a pair of MaskedPassWide: (PPP_j, PPP_(j+1)) become output blocks (m+1-j, m-j), stored as one pair from
// block m-j on; ANext points at PPP_(j+1).
template <bool AEncrypt>
QUENOR_VAES inline void FinishPair(__m256i AState, __m256i ALastKey, __m256i AMask, const uint8_t* ANext, uint8_t* ATo)
{
    const __m256i out =
        _mm256_xor_si256(LastRoundPair<AEncrypt>(AState, ALastKey), _mm256_xor_si256(LoadPair(ANext), AMask));
    StorePair(ATo, _mm256_permute4x64_epi64(out, 0x4E));
}

// MaskedPass two blocks to an instruction: a pair of the first pass's output lands swapped at the end of the page.
template <bool AEncrypt>
QUENOR_VAES void MaskedPassWide(const TSchedule& ASchedule, __m128i AMask, const uint8_t* APPP, uint8_t* ADst,
                                size_t ABlocks)
{
    __m256i key[cRounds + 1];
    for (int r = 0; r <= cRounds; ++r)
        key[r] = _mm256_broadcastsi128_si256(ASchedule.Key[r]);
    const __m256i mask = _mm256_broadcastsi128_si256(AMask);
    const __m256i maskKey0 = _mm256_xor_si256(mask, key[0]);
    size_t j = 0;
    for (; j + 2 * cLanes <= ABlocks; j += 2 * cLanes) {
        __m256i state[cLanes];
#pragma GCC unroll 16
        for (size_t k = 0; k < cLanes; ++k)
            state[k] = _mm256_xor_si256(LoadPair(APPP + (j + 2 * k) * 16), maskKey0);
#pragma GCC unroll 16
        for (int r = 1; r < cRounds; ++r) {
#pragma GCC unroll 16
            for (size_t k = 0; k < cLanes; ++k)
                state[k] = RoundPair<AEncrypt>(state[k], key[r]);
        }
#pragma GCC unroll 16
        for (size_t k = 0; k < cLanes; ++k) {
            FinishPair<AEncrypt>(state[k], key[cRounds], mask, APPP + (j + 2 * k + 1) * 16,
                                 ADst + (ABlocks - 2 - j - 2 * k) * 16);
        }
    }
    for (; j + 2 <= ABlocks; j += 2) {
        __m256i state = _mm256_xor_si256(LoadPair(APPP + j * 16), maskKey0);
#pragma GCC unroll 16
        for (int r = 1; r < cRounds; ++r)
            state = RoundPair<AEncrypt>(state, key[r]);
        FinishPair<AEncrypt>(state, key[cRounds], mask, APPP + (j + 1) * 16, ADst + (ABlocks - 2 - j) * 16);
    }
    if (j < ABlocks) {
        const __m128i state =
            Rounds<AEncrypt>(_mm_xor_si128(Load(APPP + j * 16), _mm256_castsi256_si128(maskKey0)), ASchedule);
        Store(ADst, _mm_xor_si128(state, _mm_xor_si128(Load(APPP + (j + 1) * 16), AMask)));
    }
}

template <bool AEncrypt, bool AWide>
QUENOR_AESNI void CMC(const TAesNiKeys& ARoundKeys, const uint8_t* ATweak, const uint8_t* ASrc, uint8_t* ADst,
                      uint8_t* AScratch, size_t ABlocks)
{
    const TSchedule schedule = LoadSchedule(AEncrypt ? ARoundKeys.Encrypt : ARoundKeys.Decrypt);
    const __m128i tweak = Load(ATweak);
    ChainedPass<AEncrypt>(schedule, tweak, ASrc, AScratch, ABlocks);

    alignas(16) uint8_t mask[16];
    Store(mask, _mm_xor_si128(Load(AScratch), Load(AScratch + (ABlocks - 1) * 16)));
    DoubleBytes(mask);
    const __m128i m = Load(mask);
    Store(AScratch + ABlocks * 16, _mm_xor_si128(tweak, m));
    if constexpr (AWide)
        MaskedPassWide<AEncrypt>(schedule, m, AScratch, ADst, ABlocks);
    else
        MaskedPass<AEncrypt>(schedule, m, AScratch, ADst, ABlocks);
}

} // namespace

bool AesNiAvailable()
{
    static const bool available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
    return available;
}

bool AesNiWideAvailable()
{
    static const bool available = AesNiAvailable() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vaes");
    return available;
}

QUENOR_AESNI void AesNiExpandKey(const uint8_t* AKey, TAesNiKeys& ARoundKeys)
{
    __m128i k[cRounds + 1];
    k[0] = Load(AKey);
    k[1] = Load(AKey + 16);
    k[2] = EvenKey<0x01>(k[0], k[1]);
    k[3] = OddKey(k[1], k[2]);
    k[4] = EvenKey<0x02>(k[2], k[3]);
    k[5] = OddKey(k[3], k[4]);
    k[6] = EvenKey<0x04>(k[4], k[5]);
    k[7] = OddKey(k[5], k[6]);
    k[8] = EvenKey<0x08>(k[6], k[7]);
    k[9] = OddKey(k[7], k[8]);
    k[10] = EvenKey<0x10>(k[8], k[9]);
    k[11] = OddKey(k[9], k[10]);
    k[12] = EvenKey<0x20>(k[10], k[11]);
    k[13] = OddKey(k[11], k[12]);
    k[14] = EvenKey<0x40>(k[12], k[13]);
    for (int r = 0; r <= cRounds; ++r) {
        _mm_store_si128(reinterpret_cast<__m128i*>(ARoundKeys.Encrypt[r]), k[r]);
        // The inverse cipher runs the keys backwards, the inner ones through InvMixColumns.
        const __m128i inverse = r == 0 || r == cRounds ? k[cRounds - r] : _mm_aesimc_si128(k[cRounds - r]);
        _mm_store_si128(reinterpret_cast<__m128i*>(ARoundKeys.Decrypt[r]), inverse);
    }
    // The copies on the stack are key material too.
    WipeKeyMaterial(k, sizeof(k));
}

QUENOR_AESNI void AesNiEncryptBlock(const TAesNiKeys& ARoundKeys, const uint8_t* AIn, uint8_t* AOut)
{
    const TSchedule schedule = LoadSchedule(ARoundKeys.Encrypt);
    Store(AOut, Rounds<true>(_mm_xor_si128(Load(AIn), schedule.Key[0]), schedule));
}

void AesNiCMCEncrypt(const TAesNiKeys& ARoundKeys, const uint8_t* ATweak, const uint8_t* ASrc, uint8_t* ADst,
                     uint8_t* AScratch, size_t ABlocks, bool AWide)
{
    if (AWide)
        CMC<true, true>(ARoundKeys, ATweak, ASrc, ADst, AScratch, ABlocks);
    else
        CMC<true, false>(ARoundKeys, ATweak, ASrc, ADst, AScratch, ABlocks);
}

void AesNiCMCDecrypt(const TAesNiKeys& ARoundKeys, const uint8_t* ATweak, const uint8_t* ASrc, uint8_t* ADst,
                     uint8_t* AScratch, size_t ABlocks, bool AWide)
{
    if (AWide)
        CMC<false, true>(ARoundKeys, ATweak, ASrc, ADst, AScratch, ABlocks);
    else
        CMC<false, false>(ARoundKeys, ATweak, ASrc, ADst, AScratch, ABlocks);
}

#else

#include <cstdlib>

// Other processors always take the OpenSSL path; these are never reached there.
bool AesNiAvailable()
{
    return false;
}

bool AesNiWideAvailable()
{
    return false;
}

void AesNiExpandKey(const uint8_t*, TAesNiKeys&)
{
    std::abort();
}

void AesNiEncryptBlock(const TAesNiKeys&, const uint8_t*, uint8_t*)
{
    std::abort();
}

void AesNiCMCEncrypt(const TAesNiKeys&, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, size_t, bool)
{
    std::abort();
}

void AesNiCMCDecrypt(const TAesNiKeys&, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, size_t, bool)
{
    std::abort();
}

#endif
