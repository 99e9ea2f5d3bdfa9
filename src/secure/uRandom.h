#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

/// Fills the buffer from the process-wide random bit generator: a CTR_DRBG (NIST SP 800-90A) with AES-256 at a
/// security strength of 256 bits, seeded from the operating system's random source. The generator is created on
/// the first request; concurrent first requests create one instance, and requests may come from any thread.
void RandomBytes(uint8_t* ABuffer, size_t ACount);

namespace TestSeam {
/// A replacement for the generator: fills ACount bytes.
using TRandomSource = std::function<void(uint8_t* ABuffer, size_t ACount)>;
/// Known-answer tests pin the random bytes through this; an empty function restores the generator.
/// The program never calls it.
void SetRandomSource(TRandomSource ASource);
} // namespace TestSeam
