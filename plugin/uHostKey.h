#pragma once

#include <cstddef>

/// Size of the buffer handed to the host's key function; only its first byte is used as key.
constexpr int cHostKeySize = 32;

/// The host contract: the main executable of the process exports
///     extern "C" int key_function(unsigned char* AKey, int ASize);
/// which fills AKey[0..ASize) with key material. Its result is ignored.
using TKeyFunction = int (*)(unsigned char* AKey, int ASize);

/// The key function exported by the main executable of this process, or nullptr when it exports none.
/// A symbol of the same name in any other loaded library does not count.
[[nodiscard]] TKeyFunction FindHostKeyFunction();

/// Overwrites key material with 0xFF, 0xAA, 0x55 and 0x00 in turn.
void WipeKey(unsigned char* AKey, std::size_t ASize);
