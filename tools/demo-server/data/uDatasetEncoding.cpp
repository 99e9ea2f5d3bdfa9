/*
 * Turns dataset elements into a little-endian byte stream: a header, then objects and properties
 * that refer to names by dictionary index, then the dictionary itself. TDatasetEncoder collects
 * bytes in FOut and names in FEntries, with FIndices as the reverse lookup, so each distinct name
 * or enum value is stored once. The constructor writes the header with a zero dictionary offset,
 * and Finish must come last because it patches that offset and appends the entries.
 */
#include "uDatasetEncoding.h"

#include <QDateTime>
#include <QUuid>

#include <cmath>
#include <stdexcept>

namespace {
// Windows-1252 for the 8-bit texts; characters outside it become '?'.
QByteArray EncodeCp1252(const QString& AText)
{
    // Position i in cHigh holds the character that byte 0x80 + i stands for, so a character found
    // at position 3 becomes byte 0x83.
    static const char16_t cHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QByteArray out;
    out.reserve(AText.size());
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        // Characters below 0x80 and from 0xA0 to 0xFF are one byte with the same value; "é" (0xE9)
        // becomes byte 0xE9.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (cHigh[i] == u)
                mapped = static_cast<char>(0x80 + i);
        out.append(mapped);
    }
    return out;
}

int64_t DayNumber(const QDate& ADate)
{
    // Counts days so that 1 January of year 1 is day 1 and the next day is day 2; earlier dates
    // give zero or less.
    return ADate.toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1;
}
} // namespace

// Pass 1 is for fixed-size values and short texts, pass 2 only for ParentRowRef, and pass 3 for
// byte strings, blobs, memos, XML and files. A value outside the enum falls to dtUnknown with pass
// 0, which no block pass writes.
TTypeInfo TypeInfo(TWriterType AType)
{
    switch (AType) {
    case TWriterType::Boolean:
        return {"dtBoolean", 1};
    case TWriterType::SByte:
        return {"dtSByte", 1};
    case TWriterType::Int16:
        return {"dtInt16", 1};
    case TWriterType::Int32:
        return {"dtInt32", 1};
    case TWriterType::Int64:
        return {"dtInt64", 1};
    case TWriterType::Byte:
        return {"dtByte", 1};
    case TWriterType::UInt16:
        return {"dtUInt16", 1};
    case TWriterType::UInt32:
        return {"dtUInt32", 1};
    case TWriterType::UInt64:
        return {"dtUInt64", 1};
    case TWriterType::Single:
        return {"dtSingle", 1};
    case TWriterType::Double:
        return {"dtDouble", 1};
    case TWriterType::Extended:
        return {"dtExtended", 1};
    case TWriterType::Currency:
        return {"dtCurrency", 1};
    case TWriterType::BCD:
        return {"dtBCD", 1};
    case TWriterType::DateTime:
        return {"dtDateTime", 1};
    case TWriterType::Time:
        return {"dtTime", 1};
    case TWriterType::Date:
        return {"dtDate", 1};
    case TWriterType::DateTimeStamp:
        return {"dtDateTimeStamp", 1};
    case TWriterType::AnsiString:
        return {"dtAnsiString", 1};
    case TWriterType::WideString:
        return {"dtWideString", 1};
    case TWriterType::ByteString:
        return {"dtByteString", 3};
    case TWriterType::Blob:
        return {"dtBlob", 3};
    case TWriterType::Memo:
        return {"dtMemo", 3};
    case TWriterType::WideMemo:
        return {"dtWideMemo", 3};
    case TWriterType::XML:
        return {"dtXML", 3};
    case TWriterType::HBlob:
        return {"dtHBlob", 3};
    case TWriterType::HMemo:
        return {"dtHMemo", 3};
    case TWriterType::WideHMemo:
        return {"dtWideHMemo", 3};
    case TWriterType::HBFile:
        return {"dtHBFile", 3};
    case TWriterType::ParentRowRef:
        return {"dtParentRowRef", 2};
    case TWriterType::GUID:
        return {"dtGUID", 1};
    case TWriterType::Object:
        return {"dtObject", 1};
    }
    return {"dtUnknown", 0};
}

TDatasetEncoder::TDatasetEncoder(int AVersion, bool AWriteDefaults)
    : FVersion(AVersion)
    , FWriteDefaults(AWriteDefaults)
{
    // The header is 12 bytes: four marker bytes, the version, a zero 16-bit field, and the 32-bit
    // dictionary offset at byte 8, which Finish overwrites.
    FOut.append("ADBS", 4);
    U16(static_cast<uint16_t>(FVersion));
    U16(0);
    U32(0); // dictionary offset, patched by Finish
}

QByteArray TDatasetEncoder::Finish()
{
    // The dictionary starts right after the content, so its offset is the current size. Each entry
    // is a 16-bit byte length, two per UTF-16 unit, followed by the text, in index order.
    const auto dictOffset = static_cast<uint32_t>(FOut.size());
    qToLittleEndian<quint32>(dictOffset, FOut.data() + 8);
    for (const QString& entry : FEntries) {
        U16(static_cast<uint16_t>(entry.size() * 2));
        AppendUtf16(entry);
    }
    return FOut;
}

uint16_t TDatasetEncoder::Index(const QString& AName)
{
    const auto found = FIndices.constFind(AName);
    if (found != FIndices.constEnd())
        return *found;
    // No name may have an index whose low byte reads as an object begin or end.
    if ((FEntries.size() & 0xFF) == 0xFE) {
        FEntries.append(QStringLiteral("<end>"));
        FEntries.append(QStringLiteral("<begin>"));
    }
    // Indices up to 0xFFFF fit. Once FEntries holds 65536 entries, placeholders included, every
    // new name raises.
    if (FEntries.size() > 0xFFFF)
        throw std::length_error("dataset dictionary full");
    const auto index = static_cast<uint16_t>(FEntries.size());
    FEntries.append(AName);
    FIndices.insert(AName, index);
    return index;
}

void TDatasetEncoder::Begin(const char* AName)
{
    const uint16_t index = Index(QLatin1String(AName));
    // An object begin is the byte 0xFF followed by a one-byte index, so only names among the first
    // 256 entries can start objects; Index never hands out 0xFE or 0xFF to a name.
    if (index > 0xFF)
        throw std::length_error("object name beyond the first 254 dictionary entries");
    U8(0xFF);
    U8(static_cast<uint8_t>(index));
}

void TDatasetEncoder::Bool(const char* AName, bool AValue, bool ADefault)
{
    // Wanted skips a property equal to its default unless FWriteDefaults is set. A written
    // property is its 16-bit name index followed by its value.
    if (!Wanted(AValue == ADefault))
        return;
    Name(AName);
    U8(AValue ? 1 : 0);
}

void TDatasetEncoder::Int(const char* AName, int32_t AValue, int32_t ADefault)
{
    if (!Wanted(AValue == ADefault))
        return;
    Name(AName);
    U32(static_cast<uint32_t>(AValue));
}

void TDatasetEncoder::UInt(const char* AName, uint32_t AValue, uint32_t ADefault)
{
    if (!Wanted(AValue == ADefault))
        return;
    Name(AName);
    U32(AValue);
}

void TDatasetEncoder::Str(const char* AName, const QString& AValue, const QString& ADefault)
{
    if (!Wanted(AValue == ADefault))
        return;
    Name(AName);
    // A string property is a 32-bit byte length, twice the UTF-16 unit count, followed by the
    // units; "ab" gives length 4 and four bytes.
    U32(static_cast<uint32_t>(AValue.size() * 2));
    AppendUtf16(AValue);
}

void TDatasetEncoder::Enum(const char* AName, const QString& AValue, const QString& ADefault)
{
    if (!Wanted(AValue == ADefault))
        return;
    Name(AName);
    U16(Index(AValue));
}

void TDatasetEncoder::AppendUtf16(const QString& AText)
{
    for (const QChar c : AText)
        U16(c.unicode());
}

void TDatasetEncoder::Bytes(const QByteArray& AValue)
{
    U32(static_cast<uint32_t>(AValue.size()));
    FOut.append(AValue);
}

void TDatasetEncoder::Value(TWriterType AType, const QVariant& AValue)
{
    switch (AType) {
    case TWriterType::Boolean:
        U16(AValue.toBool() ? 0xFFFF : 0);
        break;
    case TWriterType::SByte:
    case TWriterType::Byte:
        // Only the low byte of the integer is kept, so -1 for SByte is stored as 0xFF.
        U8(static_cast<uint8_t>(AValue.toInt()));
        break;
    case TWriterType::Int16:
    case TWriterType::UInt16:
        U16(static_cast<uint16_t>(AValue.toInt()));
        break;
    case TWriterType::Int32:
    case TWriterType::ParentRowRef:
        U32(static_cast<uint32_t>(AValue.toInt()));
        break;
    case TWriterType::UInt32:
        U32(static_cast<uint32_t>(AValue.toLongLong()));
        break;
    case TWriterType::Int64:
        Raw<qint64>(AValue.toLongLong());
        break;
    case TWriterType::UInt64:
        Raw<quint64>(AValue.toULongLong());
        break;
    case TWriterType::Single:
        Raw<float>(AValue.toFloat());
        break;
    case TWriterType::Double:
        Raw<double>(AValue.toDouble());
        break;
    case TWriterType::Extended:
        Extended(AValue.toDouble());
        break;
    case TWriterType::Currency:
        // Fixed point with four decimals: 12.345 becomes 123450, stored as a 64-bit integer.
        Raw<qint64>(std::llround(AValue.toDouble() * 10000.0));
        break;
    case TWriterType::BCD: {
        // At most 34 bytes are taken and trailing zero bytes are dropped, then a one-byte count
        // precedes them; an all-zero value is stored as a single zero count.
        QByteArray bcd = AValue.toByteArray().left(34);
        while (!bcd.isEmpty() && bcd.back() == '\0')
            bcd.chop(1);
        U8(static_cast<uint8_t>(bcd.size()));
        FOut.append(bcd);
        break;
    }
    case TWriterType::DateTime: {
        const QDateTime value = AValue.toDateTime();
        // Milliseconds since the start of day 0, as a double: 1 January of year 1 at 00:00:01
        // gives 86400000 + 1000 = 86401000.
        Raw<double>(static_cast<double>(DayNumber(value.date())) * 86400000.0 + value.time().msecsSinceStartOfDay());
        break;
    }
    case TWriterType::Time:
        U32(static_cast<uint32_t>(AValue.toTime().msecsSinceStartOfDay()));
        break;
    case TWriterType::Date:
        U32(static_cast<uint32_t>(DayNumber(AValue.toDate())));
        break;
    case TWriterType::DateTimeStamp: {
        const QDateTime value = AValue.toDateTime();
        // Sixteen bytes: the year as a signed 16-bit value, five 16-bit fields from month to
        // second, then the milliseconds as 32 bits.
        Raw<qint16>(static_cast<qint16>(value.date().year()));
        for (int part : {value.date().month(), value.date().day(), value.time().hour(), value.time().minute(),
                         value.time().second()})
            U16(static_cast<uint16_t>(part));
        U32(static_cast<uint32_t>(value.time().msec()));
        break;
    }
    case TWriterType::AnsiString:
    case TWriterType::Memo:
    case TWriterType::HMemo:
        Bytes(EncodeCp1252(AValue.toString()));
        break;
    case TWriterType::WideString:
    case TWriterType::WideMemo:
    case TWriterType::XML:
    case TWriterType::WideHMemo: {
        const QString text = AValue.toString();
        U32(static_cast<uint32_t>(text.size() * 2));
        AppendUtf16(text);
        break;
    }
    case TWriterType::ByteString:
    case TWriterType::Blob:
    case TWriterType::HBlob:
    case TWriterType::HBFile:
        Bytes(AValue.toByteArray());
        break;
    case TWriterType::GUID: {
        const QUuid id = AValue.toUuid();
        U32(id.data1);
        U16(id.data2);
        U16(id.data3);
        // data4 is already a byte sequence and is copied unchanged, while the three leading fields
        // are written little-endian.
        FOut.append(reinterpret_cast<const char*>(id.data4), 8);
        break;
    }
    case TWriterType::Object:
        break;
    }
}

void TDatasetEncoder::Extended(double AValue)
{
    uint64_t mantissa = 0;
    // Ten bytes: a 64-bit mantissa whose top bit is set for every nonzero finite value, then 16
    // bits of sign and exponent biased by 16383. For 1.0, frexp gives 0.5 and exponent 1, so the
    // mantissa is 2^63 and the exponent field is 0x3FFF.
    uint16_t signExp = std::signbit(AValue) ? 0x8000 : 0;
    const double magnitude = std::fabs(AValue);
    if (std::isinf(magnitude)) {
        signExp |= 0x7FFF;
        // Infinity gets the maximum exponent field with only the mantissa's top bit set, and NaN
        // sets the top two bits. Zero keeps only the sign bit with a zero mantissa.
        mantissa = uint64_t(1) << 63;
    } else if (std::isnan(magnitude)) {
        signExp |= 0x7FFF;
        mantissa = uint64_t(3) << 62;
    } else if (magnitude != 0) {
        int exponent = 0;
        const double fraction = std::frexp(magnitude, &exponent); // magnitude = fraction * 2^exponent
        mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
        signExp |= static_cast<uint16_t>(exponent - 1 + 16383);
    }
    Raw<quint64>(mantissa);
    U16(signExp);
}
