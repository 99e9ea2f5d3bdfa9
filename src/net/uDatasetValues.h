#pragma once

// Decoding of the value encodings of a dataset stream that the table does not hold as they are: UTF-16
// names, 80-bit floats and wall-clock date-times. Used only by the reader (uDatasetStream.cpp).

#include <QString>

#include <cstdint>

namespace DatasetStream {
/// UTF-16LE bytes to text; an odd last byte is dropped.
[[nodiscard]] QString DecodeUtf16(const uint8_t* AData, qsizetype AByteCount);
/// 80-bit extended precision (explicit integer bit) to double.
[[nodiscard]] double DecodeExtended(const uint8_t* AData);
/// Milliseconds since day 0 (a double, as the stream holds them) to whole milliseconds of the wall clock
/// since day 0 (TCellKind::WallClock); false for values no date can hold.
[[nodiscard]] bool WallClockFromMilliseconds(double AMs, int64_t& AWallClock);
} // namespace DatasetStream
