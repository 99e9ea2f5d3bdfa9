/*
 * Keeps table cells column by column in compact form: CellKindOf picks a kind per field type, and
 * each column gets a TColumnData store of 64-bit slots, a byte heap whose cell ends the slots
 * hold, or a vector of QVariants. Presence lives in FPresent, one 64-bit word per column for each
 * block of 64 records, and FRank keeps each column's Count at the start of a block. A row is
 * written between BeginRow and CommitRow, and DropRowValues removes what an unfinished row has
 * written. The buffer calls pass FAllocated, which keeps their byte total. TLocalTimes caches zone
 * offsets by day and hour, and DatasetTime turns day numbers and millisecond counts into QDate and
 * QTime.
 */
#include "uMemTableData.h"

#include <QUuid>
#include <QtEndian>

#include <array>

namespace {
// The upper half of Windows-1252; the five unassigned positions keep their Latin-1 control meaning.
constexpr std::array<char16_t, 32> cCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// With this constant QDate(1, 1, 1) has day number 1.
const int64_t cJulianDayOfDayOne = QDate(1, 1, 1).toJulianDay() - 1;

// Kinds whose slots hold end offsets into the column's heap instead of the values.
bool IsHeapKind(TCellKind AKind)
{
    return AKind == TCellKind::Text || AKind == TCellKind::Bytes || AKind == TCellKind::Guid;
}

// Whether a QVariant of this type can be kept in a column of this kind as it is.
bool Fits(TCellKind AKind, int ATypeId)
{
    switch (AKind) {
    case TCellKind::Int:
        return ATypeId == QMetaType::Int;
    case TCellKind::LongLong:
        return ATypeId == QMetaType::LongLong;
    case TCellKind::ULongLong:
        return ATypeId == QMetaType::ULongLong;
    case TCellKind::Bool:
        return ATypeId == QMetaType::Bool;
    case TCellKind::Double:
        return ATypeId == QMetaType::Double;
    case TCellKind::Text:
        return ATypeId == QMetaType::QString;
    case TCellKind::Bytes:
        return ATypeId == QMetaType::QByteArray;
    default:
        return false;
    }
}
} // namespace

// dtUInt32 maps to LongLong so values above the signed 32-bit range fit; unlisted types such as
// dtObject become Null columns, which get no store.
TCellKind CellKindOf(TFieldType AFieldType)
{
    switch (AFieldType) {
    case TFieldType::dtBoolean:
        return TCellKind::Bool;
    case TFieldType::dtSByte:
    case TFieldType::dtInt16:
    case TFieldType::dtInt32:
    case TFieldType::dtParentRowRef:
    case TFieldType::dtByte:
    case TFieldType::dtUInt16:
        return TCellKind::Int;
    case TFieldType::dtInt64:
    case TFieldType::dtUInt32:
        return TCellKind::LongLong;
    case TFieldType::dtUInt64:
        return TCellKind::ULongLong;
    case TFieldType::dtSingle:
    case TFieldType::dtDouble:
    case TFieldType::dtExtended:
    case TFieldType::dtCurrency:
        return TCellKind::Double;
    case TFieldType::dtDateTime:
    case TFieldType::dtDateTimeStamp:
        return TCellKind::WallClock;
    case TFieldType::dtDate:
        return TCellKind::Date;
    case TFieldType::dtTime:
        return TCellKind::Time;
    case TFieldType::dtAnsiString:
    case TFieldType::dtMemo:
    case TFieldType::dtHMemo:
    case TFieldType::dtWideString:
    case TFieldType::dtWideMemo:
    case TFieldType::dtXML:
    case TFieldType::dtWideHMemo:
        return TCellKind::Text;
    case TFieldType::dtBCD:
    case TFieldType::dtFmtBCD:
    case TFieldType::dtTimeIntervalFull:
    case TFieldType::dtTimeIntervalYM:
    case TFieldType::dtTimeIntervalDS:
    case TFieldType::dtByteString:
    case TFieldType::dtBlob:
    case TFieldType::dtHBlob:
    case TFieldType::dtHBFile:
        return TCellKind::Bytes;
    case TFieldType::dtGUID:
        return TCellKind::Guid;
    default:
        return TCellKind::Null;
    }
}

// A day is cached once with the offsets of hours 0 and 23; if they are equal the whole day uses
// that offset, otherwise the day is marked cVaries and each hour is looked up and cached under day
// * 24 + hour.
int TLocalTimes::OffsetAt(const QDate& ADate, int AHour)
{
    const qint64 day = ADate.toJulianDay();
    auto found = FDayOffsets.constFind(day);
    if (found == FDayOffsets.constEnd()) {
        const int first = ZoneOffset(ADate, 0);
        found = FDayOffsets.insert(day, first == ZoneOffset(ADate, 23) ? first : cVaries);
    }
    if (*found != cVaries)
        return *found;
    const qint64 hour = day * 24 + AHour;
    auto hourFound = FHourOffsets.constFind(hour);
    if (hourFound == FHourOffsets.constEnd())
        hourFound = FHourOffsets.insert(hour, ZoneOffset(ADate, AHour));
    return *hourFound;
}

namespace DatasetTime {
QDate DateFromDayNumber(int64_t ADay)
{
    // QDate covers far more than any server date; beyond a few million years the value is nonsense anyway.
    if (ADay < -1'000'000'000 || ADay > 1'000'000'000)
        return {};
    return QDate::fromJulianDay(cJulianDayOfDayOne + ADay);
}

int64_t DayNumberOf(const QDate& ADate)
{
    return ADate.toJulianDay() - cJulianDayOfDayOne;
}

// Floor division: -1 gives day -1 with rest cMsPerDay - 1, not a negative time on day 0.
void SplitWallClock(int64_t AMs, QDate& ADate, QTime& ATime)
{
    int64_t day = AMs / cMsPerDay;
    int64_t rest = AMs % cMsPerDay;
    if (rest < 0) {
        rest += cMsPerDay;
        --day;
    }
    ADate = QDate::fromJulianDay(cJulianDayOfDayOne + day);
    ATime = QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest));
}
} // namespace DatasetTime

// With AVariants every column keeps QVariants, as Assign needs; otherwise the kind follows the
// field type, and each column other than Null gets a store whose position is kept in Store.
TTableData::TTableData(const QList<TMemColumn>& AColumns, bool AVariants)
    : FColumns(static_cast<size_t>(AColumns.size()))
{
    for (qsizetype i = 0; i < AColumns.size(); ++i) {
        TColumnHead& column = FColumns[static_cast<size_t>(i)];
        column.Kind = AVariants ? TCellKind::Variant : CellKindOf(AColumns[i].DataType);
        if (column.Kind == TCellKind::Null)
            continue;
        column.Store = static_cast<uint32_t>(FStores.size());
        FStores.emplace_back();
        if (column.Kind == TCellKind::Variant)
            FStores.back().Variants = std::make_unique<std::vector<QVariant>>();
    }
    FAllocated = static_cast<qsizetype>(FStores.capacity() * sizeof(TColumnData));
}

// A null cell gives an invalid QVariant; otherwise index is the cell's position in its store,
// counting only present cells.
QVariant TTableData::Value(int ARecord, int AColumn, TLocalTimes& ALocal) const
{
    size_t index;
    if (!Locate(ARecord, AColumn, index))
        return {};
    const TCellKind kind = Kind(AColumn);
    const TColumnData& column = Store(AColumn);
    // Variant stores have no slots, so none is read.
    const uint64_t slot = kind == TCellKind::Variant ? 0 : column.Slots[index];
    switch (kind) {
    case TCellKind::Null:
        return {};
    case TCellKind::Int:
        return QVariant(static_cast<int>(static_cast<int64_t>(slot)));
    case TCellKind::LongLong:
        return QVariant(static_cast<qlonglong>(slot));
    case TCellKind::ULongLong:
        return QVariant(static_cast<qulonglong>(slot));
    case TCellKind::Bool:
        return QVariant(slot != 0);
    case TCellKind::Double:
        return QVariant(std::bit_cast<double>(slot));
    case TCellKind::WallClock: {
        QDate date;
        QTime time;
        DatasetTime::SplitWallClock(static_cast<int64_t>(slot), date, time);
        return QVariant(ALocal.Make(date, time));
    }
    case TCellKind::Date:
        return QVariant(DatasetTime::DateFromDayNumber(static_cast<int64_t>(slot)));
    case TCellKind::Time:
        return QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(slot)));
    case TCellKind::Text: {
        QStringView text;
        (void)Text(ARecord, AColumn, text);
        return QVariant(text.toString());
    }
    case TCellKind::Bytes:
    case TCellKind::Guid: {
        // A heap cell runs from the previous cell's end to its own: end slots {4, 10} make the
        // second value bytes 4 to 9.
        const size_t start = index == 0 ? 0 : column.Slots[index - 1];
        const char* bytes = column.Heap.data() + start;
        if (kind == TCellKind::Bytes)
            return QVariant(QByteArray(bytes, static_cast<qsizetype>(slot - start)));
        const auto* p = reinterpret_cast<const uint8_t*>(bytes);
        // The 16 bytes are read as a little-endian 32-bit field, two little-endian 16-bit fields
        // and eight single bytes.
        return QVariant(QUuid(qFromLittleEndian<quint32>(p), qFromLittleEndian<quint16>(p + 4),
                              qFromLittleEndian<quint16>(p + 6), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]));
    }
    case TCellKind::Variant:
        return (*column.Variants)[index];
    }
    return {};
}

const QVariant* TTableData::VariantAt(int ARecord, int AColumn) const
{
    size_t index;
    if (!Locate(ARecord, AColumn, index))
        return nullptr;
    return &(*Store(AColumn).Variants)[index];
}

// Gives a view of the stored text without copying, usable until the heap grows; false means a null
// cell.
bool TTableData::Text(int ARecord, int AColumn, QStringView& AText) const
{
    size_t index;
    if (!Locate(ARecord, AColumn, index))
        return false;
    const TColumnData& column = Store(AColumn);
    const size_t start = index == 0 ? 0 : column.Slots[index - 1];
    // Slots are byte offsets, halved to UTF-16 units: 6 bytes make 3 characters.
    AText = QStringView(reinterpret_cast<const char16_t*>(column.Heap.data() + start),
                        static_cast<qsizetype>((column.Slots[index] - start) / 2));
    return true;
}

// It extends FPresent and FRank only at the first record of a 64-record block; record 64 needs 2 ×
// width words.
void TTableData::BeginRow()
{
    const size_t width = FColumns.size();
    const size_t needed = (static_cast<size_t>(FRecords >> 6) + 1) * width;
    if (FPresent.size() >= needed)
        return;
    // The new block's presence words start at zero, so its cells read as null until set.
    std::memset(FPresent.Extend(width, FAllocated), 0, width * sizeof(uint64_t));
    uint32_t* rank = FRank.Extend(width, FAllocated);
    for (size_t i = 0; i < width; ++i)
        rank[i] = FColumns[i].Count;
}

void TTableData::SetUtf16(int AColumn, const uint8_t* AData, size_t AByteCount)
{
    TColumnData& column = Mark(AColumn);
    // An odd byte count loses its last byte: 5 bytes give 2 characters.
    const size_t count = AByteCount & ~size_t(1);
    char* out = column.Heap.Extend(count, FAllocated);
    // An empty text on a heap without memory yet gives no address to copy to, and memcpy must not get null.
    if (count > 0)
        std::memcpy(out, AData, count);
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        auto* units = reinterpret_cast<char16_t*>(out);
        for (size_t i = 0; i < count / 2; ++i)
            units[i] = qFromLittleEndian(units[i]);
    }
    // The pushed slot is the heap size after the copy, the end offset of this cell.
    column.Slots.Push(column.Heap.size(), FAllocated);
}

// Each byte becomes one UTF-16 unit: bytes 0x80 to 0x9F go through the table, all others keep
// their Latin-1 value.
void TTableData::SetAnsi(int AColumn, const uint8_t* AData, size_t ALength)
{
    TColumnData& column = Mark(AColumn);
    auto* out = reinterpret_cast<char16_t*>(column.Heap.Extend(ALength * 2, FAllocated));
    for (size_t i = 0; i < ALength; ++i) {
        const uint8_t c = AData[i];
        out[i] = (c >= 0x80 && c < 0xA0) ? cCp1252High[c - 0x80] : char16_t(c);
    }
    column.Slots.Push(column.Heap.size(), FAllocated);
}

void TTableData::SetBytes(int AColumn, const void* AData, size_t ALength)
{
    TColumnData& column = Mark(AColumn);
    // An empty value pushes an end equal to the previous one, so it is present with length zero,
    // unlike null.
    if (ALength > 0)
        std::memcpy(column.Heap.Extend(ALength, FAllocated), AData, ALength);
    column.Slots.Push(column.Heap.size(), FAllocated);
}

// For each column in FTouched it clears the presence bit, lowers Count and removes the value.
void TTableData::DropRowValues()
{
    // Record 130 with 3 columns uses the words from 6 on and bit 2.
    const size_t base = static_cast<size_t>(FRecords >> 6) * FColumns.size();
    const uint64_t bit = uint64_t(1) << (FRecords & 63);
    for (const int index : FTouched) {
        FPresent[base + static_cast<size_t>(index)] &= ~bit;
        --FColumns[static_cast<size_t>(index)].Count;
        const TCellKind kind = Kind(index);
        TColumnData& column = Store(index);
        if (kind == TCellKind::Variant) {
            column.Variants->pop_back();
            continue;
        }
        column.Slots.Truncate(column.Slots.size() - 1);
        // The heap is cut back to the previous cell's end, or to empty when no slot is left.
        if (IsHeapKind(kind))
            column.Heap.Truncate(column.Slots.size() == 0 ? 0 : column.Slots[column.Slots.size() - 1]);
    }
    FTouched.clear();
}

void TTableData::CommitRow()
{
    FTouched.clear();
    ++FRecords;
}

// Existing values are read before the kind changes, because Value decodes by the old kind.
void TTableData::MakeVariantColumn(int AColumn)
{
    TColumnHead& head = FColumns[static_cast<size_t>(AColumn)];
    if (head.Kind == TCellKind::Variant)
        return;
    TLocalTimes local;
    auto values = std::make_unique<std::vector<QVariant>>();
    values->reserve(head.Count);
    // Only present cells are copied, one QVariant each as there was one slot each, so the presence
    // bits stay valid.
    for (int record = 0; record < FRecords; ++record)
        if (!IsNull(record, AColumn))
            values->push_back(Value(record, AColumn, local));
    if (head.Store == cNoStore) {
        head.Store = static_cast<uint32_t>(FStores.size());
        FStores.emplace_back();
    }
    TColumnData& column = FStores[head.Store];
    // The released buffers' capacity is taken off FAllocated.
    FAllocated -= static_cast<qsizetype>(column.Slots.capacity() * sizeof(uint64_t) + column.Heap.capacity());
    column.Slots = {};
    column.Heap = {};
    column.Variants = std::move(values);
    head.Kind = TCellKind::Variant;
}

void TTableData::AppendVariants(const QList<QVariant>& AValues)
{
    Q_ASSERT(AValues.size() == ColumnCount());
    AppendVariants(AValues.constData());
}

void TTableData::AppendVariants(const QVariant* AValues)
{
    // Columns are converted before BeginRow, while the new row has no value yet, so the conversion
    // copies committed rows only.
    for (int i = 0; i < ColumnCount(); ++i)
        if (AValues[i].isValid() && Kind(i) != TCellKind::Variant && !Fits(Kind(i), AValues[i].typeId()))
            MakeVariantColumn(i);
    BeginRow();
    for (int i = 0; i < ColumnCount(); ++i) {
        const QVariant& value = AValues[i];
        if (!value.isValid())
            continue;
        switch (Kind(i)) {
        case TCellKind::Variant:
            Mark(i).Variants->push_back(value);
            break;
        case TCellKind::Int:
            SetNumber(i, static_cast<uint64_t>(static_cast<int64_t>(value.toInt())));
            break;
        case TCellKind::LongLong:
            SetNumber(i, static_cast<uint64_t>(value.toLongLong()));
            break;
        case TCellKind::ULongLong:
            SetNumber(i, value.toULongLong());
            break;
        case TCellKind::Bool:
            SetNumber(i, value.toBool() ? 1 : 0);
            break;
        case TCellKind::Double:
            SetNumber(i, std::bit_cast<uint64_t>(value.toDouble()));
            break;
        case TCellKind::Text: {
            const QString text = value.toString();
            SetUtf16(i, reinterpret_cast<const uint8_t*>(text.utf16()), static_cast<size_t>(text.size()) * 2);
            break;
        }
        case TCellKind::Bytes: {
            const QByteArray bytes = value.toByteArray();
            SetBytes(i, bytes.constData(), static_cast<size_t>(bytes.size()));
            break;
        }
        default:
            // The first loop turned each column whose value does not fit into a Variant column.
            Q_UNREACHABLE();
        }
    }
    CommitRow();
}

void TTableData::Fit()
{
    for (TColumnData& column : FStores) {
        column.Slots.Fit(FAllocated);
        column.Heap.Fit(FAllocated);
    }
    FPresent.Fit(FAllocated);
    FRank.Fit(FAllocated);
    std::vector<int>().swap(FTouched);
}

// Grows the buffers for ARecords records in all, scaled from the rows so far; ARoom caps the extra
// bytes.
void TTableData::ReserveFor(qsizetype ARecords, qsizetype ARoom)
{
    // Without rows there is nothing to scale from; no growth or no room means nothing to do.
    if (FRecords == 0 || ARecords <= FRecords || ARoom <= 0)
        return;
    double factor = static_cast<double>(ARecords) / FRecords;
    // What the rows so far hold, times the factor, within the room the caller allows.
    double held = static_cast<double>(FPresent.size() * sizeof(uint64_t) + FRank.size() * sizeof(uint32_t));
    for (const TColumnData& column : FStores)
        held += static_cast<double>(column.Slots.size() * sizeof(uint64_t) + column.Heap.size());
    // 1000 records holding 80,000 bytes with ARecords 3000 give factor 3, that is 160,000 more
    // bytes; with ARoom 40,000 the factor drops to 1.5.
    if (held * (factor - 1) > static_cast<double>(ARoom))
        factor = 1 + static_cast<double>(ARoom) / held;
    for (TColumnData& column : FStores) {
        if (column.Variants)
            continue;
        column.Slots.Reserve(static_cast<size_t>(static_cast<double>(column.Slots.size()) * factor) + 1, FAllocated);
        column.Heap.Reserve(static_cast<size_t>(static_cast<double>(column.Heap.size()) * factor) + 1, FAllocated);
    }
    // One extra word per column leaves room for the next block.
    const auto words = static_cast<size_t>(static_cast<double>(FPresent.size()) * factor) + FColumns.size();
    FPresent.Reserve(words, FAllocated);
    FRank.Reserve(words, FAllocated);
}
