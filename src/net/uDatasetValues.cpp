#include "uDatasetValues.h"

#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>

namespace DatasetStream {
namespace {
// The upper half of Windows-1252; the five unassigned positions keep their Latin-1 control meaning.
constexpr std::array<char16_t, 32> cCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr double cMsPerDay = 86400000.0;
const int64_t cJulianDayOfDayOne = QDate(1, 1, 1).toJulianDay() - 1;

} // namespace

QString DecodeAnsi(const uint8_t* AData, qsizetype ALength)
{
    QString text(ALength, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < ALength; ++i) {
        const uint8_t c = AData[i];
        out[i] = (c >= 0x80 && c < 0xA0) ? QChar(cCp1252High[c - 0x80]) : QChar(char16_t(c));
    }
    return text;
}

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

QDate DateFromDayNumber(int64_t ADay)
{
    // QDate covers far more than any server date; beyond a few million years the value is nonsense anyway.
    if (ADay < -1'000'000'000 || ADay > 1'000'000'000)
        return {};
    return QDate::fromJulianDay(cJulianDayOfDayOne + ADay);
}

QVariant DateTimeFromMilliseconds(double AMs, TLocalTimes& ALocal)
{
    if (!std::isfinite(AMs))
        return {};
    const double days = std::floor(AMs / cMsPerDay);
    if (days < -1e9 || days > 1e9)
        return {};
    QDate date = DateFromDayNumber(static_cast<int64_t>(days));
    auto msOfDay = static_cast<int>(std::llround(AMs - days * cMsPerDay));
    if (!date.isValid())
        return {};
    if (msOfDay >= 86400000) { // rounding at the last millisecond of a day
        date = date.addDays(1);
        msOfDay = 0;
    }
    return ALocal.Make(date, QTime::fromMSecsSinceStartOfDay(std::max(0, msOfDay)));
}
} // namespace DatasetStream
