#pragma once

// The storage under TMemTable: the values of a table column by column, typed, without a value object per
// cell. The reader decodes straight into it; the table turns cells into QVariants only when asked.

#include "uMemColumn.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QVariant>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

/// How a column holds its values.
enum class TCellKind : uint8_t
{
    Null,      ///< no value is ever stored (columns without data in the stream)
    Int,       ///< int64 slot, read as int
    LongLong,  ///< int64 slot, read as qlonglong
    ULongLong, ///< uint64 slot, read as qulonglong
    Bool,      ///< 0 or 1
    Double,    ///< the bits of a double
    WallClock, ///< milliseconds of the server's wall clock since day 0, read as a local QDateTime
    Date,      ///< day number (0001-01-01 is 1), read as QDate
    Time,      ///< milliseconds since midnight, read as QTime
    Text,      ///< end offset into the column's UTF-16 characters, read as QString
    Bytes,     ///< end offset into the column's bytes, read as QByteArray
    Guid,      ///< end offset of 16 bytes as the stream holds them, read as QUuid
    Variant,   ///< any QVariant (tables filled by hand)
};

/// The kind a column of this data type is stored as by the reader.
[[nodiscard]] TCellKind CellKindOf(TFieldType AFieldType);

// Wall-clock values of the server, placed in the local zone. Asking the zone for every value is slow (the C
// library checks the zone file each time), so the offset is looked up per day, and per hour only on the
// days when it changes; the value gets that fixed offset, shows the same wall-clock time and compares
// correctly with local times.
class TLocalTimes
{
public:
    [[nodiscard]] int OffsetAt(const QDate& ADate, int AHour);
    [[nodiscard]] QDateTime Make(const QDate& ADate, const QTime& ATime)
    {
        return QDateTime(ADate, ATime, Qt::OffsetFromUTC, OffsetAt(ADate, ATime.hour()));
    }

private:
    static constexpr int cVaries = INT_MIN;
    static int ZoneOffset(const QDate& ADate, int AHour) { return QDateTime(ADate, QTime(AHour, 0)).offsetFromUtc(); }

    QHash<qint64, int> FDayOffsets;
    QHash<qint64, int> FHourOffsets;
};

namespace DatasetTime {
inline constexpr int64_t cMsPerDay = 86400000;
/// Day number (0001-01-01 is 1, proleptic Gregorian) to a date; invalid far outside any real date.
[[nodiscard]] QDate DateFromDayNumber(int64_t ADay);
[[nodiscard]] int64_t DayNumberOf(const QDate& ADate);
/// Splits a wall-clock value, which the reader has already checked, into its date and its time of day.
void SplitWallClock(int64_t AMs, QDate& ADate, QTime& ATime);
} // namespace DatasetTime

/// A growable array of a trivially copyable type that reports every change of its allocation to a counter,
/// so that a reader can bound what a stream makes it allocate.
template <typename T> class TBuffer
{
public:
    TBuffer() = default;
    TBuffer(const TBuffer&) = delete;
    TBuffer& operator=(const TBuffer&) = delete;
    TBuffer(TBuffer&& AOther) noexcept
        : FData(std::exchange(AOther.FData, nullptr))
        , FSize(std::exchange(AOther.FSize, 0))
        , FCapacity(std::exchange(AOther.FCapacity, 0))
    {}
    TBuffer& operator=(TBuffer&& AOther) noexcept
    {
        std::swap(FData, AOther.FData);
        std::swap(FSize, AOther.FSize);
        std::swap(FCapacity, AOther.FCapacity);
        return *this;
    }
    ~TBuffer() { std::free(FData); }

    [[nodiscard]] size_t size() const { return FSize; }
    [[nodiscard]] size_t capacity() const { return FCapacity; }
    [[nodiscard]] const T* data() const { return FData; }
    [[nodiscard]] T* data() { return FData; }
    [[nodiscard]] const T& operator[](size_t AIndex) const { return FData[AIndex]; }
    [[nodiscard]] T& operator[](size_t AIndex) { return FData[AIndex]; }

    /// Room for ACount more elements; the allocation at least doubles when it has to grow.
    T* Extend(size_t ACount, qsizetype& AAllocated)
    {
        if (FCapacity - FSize < ACount)
            Reallocate(std::max(FSize + ACount, std::max<size_t>(FCapacity * 2, 16)), AAllocated);
        T* at = FData + FSize;
        FSize += ACount;
        return at;
    }
    void Push(const T& AValue, qsizetype& AAllocated) { *Extend(1, AAllocated) = AValue; }
    void Truncate(size_t ASize) { FSize = std::min(FSize, ASize); }
    void Reserve(size_t ACapacity, qsizetype& AAllocated)
    {
        if (ACapacity > FCapacity)
            Reallocate(ACapacity, AAllocated);
    }
    /// Gives back what is not used; large blocks shrink in place.
    void Fit(qsizetype& AAllocated)
    {
        if (FCapacity > FSize)
            Reallocate(FSize, AAllocated);
    }

private:
    void Reallocate(size_t ACapacity, qsizetype& AAllocated)
    {
        if (ACapacity == 0) {
            std::free(FData);
            FData = nullptr;
        } else {
            if (ACapacity > SIZE_MAX / sizeof(T))
                throw std::bad_alloc();
            void* grown = std::realloc(FData, ACapacity * sizeof(T));
            if (!grown)
                throw std::bad_alloc();
            FData = static_cast<T*>(grown);
        }
        AAllocated +=
            (static_cast<qsizetype>(ACapacity) - static_cast<qsizetype>(FCapacity)) * static_cast<qsizetype>(sizeof(T));
        FCapacity = ACapacity;
    }

    T* FData = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

/// The values of a table. Each column keeps only the values that are present, one after another; a bit per
/// cell says whether it is, and a count per 64 rows finds a row's value without scanning. Rows are added one
/// at a time: BeginRow, the Set... calls, then CommitRow (or DropRowValues to forget them).
class TTableData
{
public:
    TTableData() = default;
    /// Columns stored by their data type, as the reader fills them, or, with AVariants, as QVariants of any
    /// type.
    TTableData(const QList<TMemColumn>& AColumns, bool AVariants);
    TTableData(TTableData&&) noexcept = default;
    TTableData& operator=(TTableData&&) noexcept = default;

    [[nodiscard]] int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    [[nodiscard]] int RecordCount() const { return FRecords; }
    [[nodiscard]] TCellKind Kind(int AColumn) const { return FColumns[static_cast<size_t>(AColumn)].Kind; }
    /// Bytes allocated for the values (not counting the column descriptions).
    [[nodiscard]] qsizetype Allocated() const { return FAllocated; }

    [[nodiscard]] bool IsNull(int ARecord, int AColumn) const
    {
        size_t index;
        return !Locate(ARecord, AColumn, index);
    }
    [[nodiscard]] QVariant Value(int ARecord, int AColumn, TLocalTimes& ALocal) const;
    /// The stored QVariant of a Variant column; nullptr for null.
    [[nodiscard]] const QVariant* VariantAt(int ARecord, int AColumn) const;
    /// Raw slot of a present value (numbers, day numbers, milliseconds); false for null.
    [[nodiscard]] bool Slot(int ARecord, int AColumn, uint64_t& AValue) const
    {
        size_t index;
        if (!Locate(ARecord, AColumn, index))
            return false;
        AValue = Store(AColumn).Slots[index];
        return true;
    }
    /// The characters of a present text, viewing the table's storage; false for null.
    [[nodiscard]] bool Text(int ARecord, int AColumn, QStringView& AText) const;

    // --- adding rows ---------------------------------------------------------------------------------
    void BeginRow();
    void SetNumber(int AColumn, uint64_t AValue)
    {
        TColumnData& column = Mark(AColumn);
        column.Slots.Push(AValue, FAllocated);
    }
    /// UTF-16LE bytes; an odd last byte is dropped.
    void SetUtf16(int AColumn, const uint8_t* AData, size_t AByteCount);
    /// Windows-1252 bytes.
    void SetAnsi(int AColumn, const uint8_t* AData, size_t ALength);
    void SetBytes(int AColumn, const void* AData, size_t ALength);
    /// Forgets the values set since BeginRow.
    void DropRowValues();
    void CommitRow();
    /// Adds a whole row of QVariants (null for invalid ones). A typed column that gets a value of another
    /// type is turned into a Variant column first.
    void AppendVariants(const QList<QVariant>& AValues);
    void AppendVariants(const QVariant* AValues);
    /// Gives back what the buffers hold beyond their content; after the last row.
    void Fit();
    /// Expects about ARecords rows in all: reserves for them from what the rows so far hold, at most ARoom
    /// more bytes.
    void ReserveFor(qsizetype ARecords, qsizetype ARoom);

private:
    // Columns that never hold a value (a crafted stream may declare many) have no storage of their own.
    static constexpr uint32_t cNoStore = UINT32_MAX;
    struct TColumnHead
    {
        TCellKind Kind = TCellKind::Null;
        uint32_t Count = 0;
        uint32_t Store = cNoStore;
    };
    struct TColumnData
    {
        TBuffer<uint64_t> Slots;
        TBuffer<char> Heap;
        std::unique_ptr<std::vector<QVariant>> Variants;
    };

    [[nodiscard]] bool Locate(int ARecord, int AColumn, size_t& AIndex) const
    {
        const size_t word = static_cast<size_t>(ARecord >> 6) * FColumns.size() + static_cast<size_t>(AColumn);
        const uint64_t bits = FPresent[word];
        const uint64_t bit = uint64_t(1) << (ARecord & 63);
        if ((bits & bit) == 0)
            return false;
        AIndex = FRank[word] + static_cast<size_t>(std::popcount(bits & (bit - 1)));
        return true;
    }
    [[nodiscard]] const TColumnData& Store(int AColumn) const
    {
        return FStores[FColumns[static_cast<size_t>(AColumn)].Store];
    }
    [[nodiscard]] TColumnData& Store(int AColumn) { return FStores[FColumns[static_cast<size_t>(AColumn)].Store]; }
    TColumnData& Mark(int AColumn)
    {
        const size_t word = static_cast<size_t>(FRecords >> 6) * FColumns.size() + static_cast<size_t>(AColumn);
        FPresent[word] |= uint64_t(1) << (FRecords & 63);
        FTouched.push_back(AColumn);
        TColumnHead& column = FColumns[static_cast<size_t>(AColumn)];
        ++column.Count;
        return FStores[column.Store];
    }
    void MakeVariantColumn(int AColumn);

    std::vector<TColumnHead> FColumns;
    std::vector<TColumnData> FStores;
    TBuffer<uint64_t> FPresent;
    TBuffer<uint32_t> FRank;
    std::vector<int> FTouched;
    int FRecords = 0;
    qsizetype FAllocated = 0;
};
