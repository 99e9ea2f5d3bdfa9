#pragma once

// Decoding of the value encodings of a dataset stream: 8-bit and UTF-16 texts, 80-bit floats, day numbers
// and wall-clock date-times. Used only by the reader (uDatasetStream.cpp).

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <climits>
#include <cstdint>

namespace DatasetStream {
/// Windows-1252 bytes to text.
[[nodiscard]] QString DecodeAnsi(const uint8_t* AData, qsizetype ALength);
/// UTF-16LE bytes to text; an odd last byte is dropped.
[[nodiscard]] QString DecodeUtf16(const uint8_t* AData, qsizetype AByteCount);
/// 80-bit extended precision (explicit integer bit) to double.
[[nodiscard]] double DecodeExtended(const uint8_t* AData);
/// Day number (0001-01-01 is 1, proleptic Gregorian) to a date; invalid far outside any real date.
[[nodiscard]] QDate DateFromDayNumber(int64_t ADay);

// Wall-clock values of the server, placed in the local zone. Asking the zone for every value is slow (the C
// library checks the zone file each time), so the offset is looked up per day, and per hour only on the
// days when it changes; the value gets that fixed offset, shows the same wall-clock time and compares
// correctly with local times.
class TLocalTimes
{
public:
    QDateTime Make(const QDate& ADate, const QTime& ATime)
    {
        const qint64 day = ADate.toJulianDay();
        auto found = FDayOffsets.constFind(day);
        if (found == FDayOffsets.constEnd()) {
            const int first = OffsetAt(ADate, 0);
            found = FDayOffsets.insert(day, first == OffsetAt(ADate, 23) ? first : cVaries);
        }
        int offset = *found;
        if (offset == cVaries) {
            const qint64 hour = day * 24 + ATime.hour();
            auto hourFound = FHourOffsets.constFind(hour);
            if (hourFound == FHourOffsets.constEnd())
                hourFound = FHourOffsets.insert(hour, OffsetAt(ADate, ATime.hour()));
            offset = *hourFound;
        }
        return QDateTime(ADate, ATime, Qt::OffsetFromUTC, offset);
    }

private:
    static constexpr int cVaries = INT_MIN;
    static int OffsetAt(const QDate& ADate, int AHour) { return QDateTime(ADate, QTime(AHour, 0)).offsetFromUtc(); }

    QHash<qint64, int> FDayOffsets;
    QHash<qint64, int> FHourOffsets;
};

/// Milliseconds since day 0 to a date-time in the local zone; null for values no date can hold.
[[nodiscard]] QVariant DateTimeFromMilliseconds(double AMs, TLocalTimes& ALocal);
} // namespace DatasetStream
