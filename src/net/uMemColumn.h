#pragma once

// The columns of a table: their data types and descriptions. Below the table's storage (uMemTableData.h)
// and the table (uMemTable.h).

#include <QList>
#include <QString>

#include <cstdint>

/// Column data types of a dataset stream, numbered as the stream's older versions number them.
enum class TFieldType : uint8_t
{
    dtUnknown = 0,
    dtBoolean,
    dtSByte,
    dtInt16,
    dtInt32,
    dtInt64,
    dtByte,
    dtUInt16,
    dtUInt32,
    dtUInt64,
    dtSingle,
    dtDouble,
    dtExtended,
    dtCurrency,
    dtBCD,
    dtFmtBCD,
    dtDateTime,
    dtTime,
    dtDate,
    dtDateTimeStamp,
    dtTimeIntervalFull,
    dtTimeIntervalYM,
    dtTimeIntervalDS,
    dtAnsiString,
    dtWideString,
    dtByteString,
    dtBlob,
    dtMemo,
    dtWideMemo,
    dtXML,
    dtHBlob,
    dtHMemo,
    dtWideHMemo,
    dtHBFile,
    dtRowSetRef,
    dtCursorRef,
    dtRowRef,
    dtArrayRef,
    dtParentRowRef,
    dtGUID,
    dtObject,
};
inline constexpr int cFieldTypeCount = static_cast<int>(TFieldType::dtObject) + 1;

/// The stored name of a data type, such as "dtWideString".
[[nodiscard]] QString FieldTypeName(TFieldType AType);
[[nodiscard]] bool IsTextFieldType(TFieldType AType);
[[nodiscard]] bool IsBinaryFieldType(TFieldType AType);

struct TMemColumn
{
    QString Name;
    TFieldType DataType = TFieldType::dtUnknown;
    /// Characters for texts, bytes for fixed binary types; 0 when the stream gives none.
    int32_t Size = 0;
    int32_t Precision = 0;
    int32_t Scale = 0;
};
// Lists of columns grow in place.
Q_DECLARE_TYPEINFO(TMemColumn, Q_RELOCATABLE_TYPE);
