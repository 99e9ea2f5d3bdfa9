/*
 * Decodes the stream encodings the table cannot store directly: UTF-16LE text, 80-bit floats, and
 * millisecond doubles turned into whole wall-clock milliseconds.
 */
#include "uDatasetValues.h"

#include "uMemTableData.h"

#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>

namespace DatasetStream {
namespace {
constexpr double cMsPerDay = 86400000.0;
} // namespace

QString DecodeUtf16(const uint8_t* AData, qsizetype AByteCount)
{
    const qsizetype length = AByteCount / 2;
    QString text(length, Qt::Uninitialized);
    std::memcpy(text.data(), AData, static_cast<size_t>(length) * 2);
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        for (QChar& c : text)
            c = QChar(qFromLittleEndian(c.unicode()));
    }
    return text;
}

double DecodeExtended(const uint8_t* AData)
{
    const uint64_t mantissa = qFromLittleEndian<quint64>(AData);
    const uint16_t signExp = qFromLittleEndian<quint16>(AData + 8);
    const int exponent = signExp & 0x7FFF;
    const bool negative = (signExp & 0x8000) != 0;
    double value;
    if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
    else
        value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

bool WallClockFromMilliseconds(double AMs, int64_t& AWallClock)
{
    // Whole milliseconds of any real date are the value itself.
    constexpr double cLimit = 86400000.0 * 1e9;
    if (AMs > -cLimit && AMs < cLimit) {
        const auto whole = static_cast<int64_t>(AMs);
        if (static_cast<double>(whole) == AMs) {
            AWallClock = whole;
            return true;
        }
    }
    if (!std::isfinite(AMs))
        return false;
    // Example: -0.4 ms gives days -1, and msOfDay rounds 86,399,999.6 up to 86,400,000, so the
    // value rounds onto the following midnight.
    const double days = std::floor(AMs / cMsPerDay);
    if (days < -1e9 || days > 1e9)
        return false;
    // Rounding at the last millisecond of a day gives the next day's midnight.
    const auto msOfDay = std::max<int64_t>(0, std::llround(AMs - days * cMsPerDay));
    AWallClock = static_cast<int64_t>(days) * DatasetTime::cMsPerDay + msOfDay;
    return true;
}
} // namespace DatasetStream
