/*
 * Names the field types and sorts them into text and binary kinds. The name table is indexed by
 * TFieldType's value, so its order must match the enum's; FieldTypeName returns an empty string
 * for any value past its end.
 */
#include "uMemColumn.h"

#include <array>

namespace {
constexpr std::array<const char*, cFieldTypeCount> cFieldTypeNames = {
    "dtUnknown",        "dtBoolean",        "dtSByte",
    "dtInt16",          "dtInt32",          "dtInt64",
    "dtByte",           "dtUInt16",         "dtUInt32",
    "dtUInt64",         "dtSingle",         "dtDouble",
    "dtExtended",       "dtCurrency",       "dtBCD",
    "dtFmtBCD",         "dtDateTime",       "dtTime",
    "dtDate",           "dtDateTimeStamp",  "dtTimeIntervalFull",
    "dtTimeIntervalYM", "dtTimeIntervalDS", "dtAnsiString",
    "dtWideString",     "dtByteString",     "dtBlob",
    "dtMemo",           "dtWideMemo",       "dtXML",
    "dtHBlob",          "dtHMemo",          "dtWideHMemo",
    "dtHBFile",         "dtRowSetRef",      "dtCursorRef",
    "dtRowRef",         "dtArrayRef",       "dtParentRowRef",
    "dtGUID",           "dtObject",
};
} // namespace

QString FieldTypeName(TFieldType AType)
{
    const auto index = static_cast<size_t>(AType);
    return index < cFieldTypeNames.size() ? QString::fromLatin1(cFieldTypeNames[index]) : QString();
}

// The ANSI, wide, memo and XML types; BCD, GUID and interval types are in neither this set nor the
// binary one.
bool IsTextFieldType(TFieldType AType)
{
    switch (AType) {
    case TFieldType::dtAnsiString:
    case TFieldType::dtWideString:
    case TFieldType::dtMemo:
    case TFieldType::dtWideMemo:
    case TFieldType::dtXML:
    case TFieldType::dtHMemo:
    case TFieldType::dtWideHMemo:
        return true;
    default:
        return false;
    }
}

// Byte strings and the blob kinds only; dtHBFile counts as binary.
bool IsBinaryFieldType(TFieldType AType)
{
    switch (AType) {
    case TFieldType::dtByteString:
    case TFieldType::dtBlob:
    case TFieldType::dtHBlob:
    case TFieldType::dtHBFile:
        return true;
    default:
        return false;
    }
}
