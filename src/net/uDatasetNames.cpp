/*
 * Holds the shared name tables, built once on the first call to KnownNames, and sorts field types
 * into the passes of a value block.
 */
#include "uDatasetNames.h"

namespace DatasetStream {
const TKnownNames& KnownNames()
{
    static const TKnownNames names;
    return names;
}

TPass PassOf(TFieldType AType)
{
    switch (AType) {
    // Reference types carry no values in any pass; the bulk types go to the last pass, and every
    // other type goes to the first.
    case TFieldType::dtUnknown:
    case TFieldType::dtRowSetRef:
    case TFieldType::dtCursorRef:
    case TFieldType::dtRowRef:
    case TFieldType::dtArrayRef:
        return TPass::None;
    case TFieldType::dtParentRowRef:
        return TPass::ParentRef;
    case TFieldType::dtByteString:
    case TFieldType::dtBlob:
    case TFieldType::dtMemo:
    case TFieldType::dtWideMemo:
    case TFieldType::dtXML:
    case TFieldType::dtHBlob:
    case TFieldType::dtHMemo:
    case TFieldType::dtWideHMemo:
    case TFieldType::dtHBFile:
        return TPass::Large;
    default:
        return TPass::Fixed;
    }
}
} // namespace DatasetStream
