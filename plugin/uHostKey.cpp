#include "uHostKey.h"

#include <array>
#include <cstdint>

#include <dlfcn.h>
#include <link.h>

namespace {
constexpr const char* cKeyFunctionName = "key_function";

struct TAddressCheck
{
    std::uintptr_t FAddress = 0;
    bool FInMainProgram = false;
};

// dl_iterate_phdr reports the main program first; only its loaded segments are searched.
int CheckMainProgram(dl_phdr_info* AInfo, std::size_t /*ASize*/, void* AData)
{
    auto* check = static_cast<TAddressCheck*>(AData);
    for (ElfW(Half) i = 0; i < AInfo->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = AInfo->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) {
            continue;
        }
        const std::uintptr_t begin = AInfo->dlpi_addr + segment.p_vaddr;
        if (check->FAddress >= begin && check->FAddress - begin < segment.p_memsz) {
            check->FInMainProgram = true;
        }
    }
    return 1; // stop after the main program
}
} // namespace

TKeyFunction FindHostKeyFunction()
{
    void* program = ::dlopen(nullptr, RTLD_NOW);
    if (program == nullptr) {
        return nullptr;
    }
    void* symbol = ::dlsym(program, cKeyFunctionName);
    ::dlclose(program);
    if (symbol == nullptr) {
        return nullptr;
    }
    TAddressCheck check;
    check.FAddress = reinterpret_cast<std::uintptr_t>(symbol);
    ::dl_iterate_phdr(&CheckMainProgram, &check);
    if (!check.FInMainProgram) {
        return nullptr;
    }
    return reinterpret_cast<TKeyFunction>(symbol);
}

void WipeKey(unsigned char* AKey, std::size_t ASize)
{
    // volatile keeps the compiler from dropping stores to a buffer that is about to die
    volatile unsigned char* key = AKey;
    constexpr std::array<unsigned char, 4> cPatterns = {0xFF, 0xAA, 0x55, 0x00};
    for (const unsigned char pattern : cPatterns) {
        for (std::size_t i = 0; i < ASize; ++i) {
            key[i] = pattern;
        }
    }
}
