#include "uDatasetWriter.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>
#include <QtEndian>

#include <cmath>
#include <stdexcept>

namespace {
struct TTypeInfo
{
    const char* Name;
    int Pass; // 1 fixed-size and short texts, 2 parent row references (version 15), 3 large values
};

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

// Windows-1252 for the 8-bit texts; characters outside it become '?'.
QByteArray EncodeCp1252(const QString& AText)
{
    static const char16_t cHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QByteArray out;
    out.reserve(AText.size());
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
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
    return ADate.toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1;
}

class TWriter
{
public:
    explicit TWriter(const TWriterOptions& AOptions)
        : FOptions(AOptions)
        , FVersion(AOptions.Version)
    {}

    QByteArray Write(const QList<TWriterTable>& ATables, const QList<TWriterRelation>& ARelations)
    {
        if (FOptions.DictionaryPadding > 0) {
            // Object names are a single byte in the content: they get their entries before the filler.
            for (const char* name : {"Manager",
                                     "TableList",
                                     "Table",
                                     "ColumnList",
                                     "Column",
                                     "ConstraintList",
                                     "UniqueConstraint",
                                     "ForeignKeyConstraint",
                                     "ViewList",
                                     "View",
                                     "ViewMechList",
                                     "MechSort",
                                     "MechRowState",
                                     "MechRange",
                                     "MechDistinct",
                                     "MechFilter",
                                     "MechDetails",
                                     "MechMaster",
                                     "AggregateList",
                                     "Aggregate",
                                     "RowList",
                                     "TableRowList",
                                     "Row",
                                     "Original",
                                     "Current",
                                     "Proposed",
                                     "RelationList",
                                     "Relation",
                                     "UpdatesJournal",
                                     "Changes",
                                     "Change"})
                (void)Index(QLatin1String(name));
            for (int i = 0; i < FOptions.DictionaryPadding; ++i)
                (void)Index(QStringLiteral("Filler%1").arg(i));
        }
        FOut.append("ADBS", 4);
        U16(static_cast<uint16_t>(FVersion));
        U16(0);
        U32(0); // dictionary offset, patched below

        Begin("Manager");
        Str("Name", {}, {});
        Bool("CaseSensitive", true, true);
        Bool("EnforceConstraints", true, true);
        UInt("Locale", 1024, 1024);
        Bool("UpdatesRegistry", true, false);
        Bool("Round2Scale", false, false);
        StorageOptions();
        Begin("TableList");
        for (qsizetype i = 0; i < ATables.size(); ++i)
            WriteTable(ATables[i], static_cast<int32_t>(i), ARelations);
        End();
        Begin("RelationList");
        for (const TWriterRelation& relation : ARelations) {
            Begin("Relation");
            Str("Name", relation.Name, {});
            Str("ChildTable", relation.ChildTable, {});
            Str("ChildKeyConstraint", QStringLiteral("FK_") + relation.Name, {});
            Str("ChildColumnNames", relation.ChildColumnNames, {});
            Bool("Nested", false, false);
            Str("ParentTable", relation.ParentTable, {});
            Str("ParentKeyConstraint", QStringLiteral("PK_") + relation.ParentTable, {});
            Str("ParentColumnNames", relation.ParentColumnNames, {});
            End();
        }
        End();
        WriteJournal();
        End();

        const auto dictOffset = static_cast<uint32_t>(FOut.size());
        qToLittleEndian<quint32>(dictOffset, FOut.data() + 8);
        for (const QString& entry : FEntries) {
            U16(static_cast<uint16_t>(entry.size() * 2));
            AppendUtf16(entry);
        }
        return FOut;
    }

private:
    // --- dictionary and elements ----------------------------------------------------------------------

    uint16_t Index(const QString& AName)
    {
        const auto found = FIndices.constFind(AName);
        if (found != FIndices.constEnd())
            return *found;
        // No name may have an index whose low byte reads as an object begin or end.
        if ((FEntries.size() & 0xFF) == 0xFE) {
            FEntries.append(QStringLiteral("<end>"));
            FEntries.append(QStringLiteral("<begin>"));
        }
        if (FEntries.size() > 0xFFFF)
            throw std::length_error("dataset dictionary full");
        const auto index = static_cast<uint16_t>(FEntries.size());
        FEntries.append(AName);
        FIndices.insert(AName, index);
        return index;
    }

    void Begin(const char* AName)
    {
        const uint16_t index = Index(QLatin1String(AName));
        if (index > 0xFF)
            throw std::length_error("object name beyond the first 254 dictionary entries");
        U8(0xFF);
        U8(static_cast<uint8_t>(index));
    }
    void End() { U8(0xFE); }
    void Name(const char* AName) { U16(Index(QLatin1String(AName))); }

    bool Wanted(bool AEqualsDefault) const { return !AEqualsDefault || FOptions.WriteDefaults; }
    void Bool(const char* AName, bool AValue, bool ADefault)
    {
        if (!Wanted(AValue == ADefault))
            return;
        Name(AName);
        U8(AValue ? 1 : 0);
    }
    void Int(const char* AName, int32_t AValue, int32_t ADefault)
    {
        if (!Wanted(AValue == ADefault))
            return;
        Name(AName);
        U32(static_cast<uint32_t>(AValue));
    }
    void UInt(const char* AName, uint32_t AValue, uint32_t ADefault)
    {
        if (!Wanted(AValue == ADefault))
            return;
        Name(AName);
        U32(AValue);
    }
    void Str(const char* AName, const QString& AValue, const QString& ADefault)
    {
        if (!Wanted(AValue == ADefault))
            return;
        Name(AName);
        U32(static_cast<uint32_t>(AValue.size() * 2));
        AppendUtf16(AValue);
    }
    void Enum(const char* AName, const QString& AValue, const QString& ADefault)
    {
        if (!Wanted(AValue == ADefault))
            return;
        Name(AName);
        U16(Index(AValue));
    }

    void U8(uint8_t AValue) { FOut.append(static_cast<char>(AValue)); }
    template <typename T> void Raw(T AValue)
    {
        char bytes[sizeof(T)];
        qToLittleEndian<T>(AValue, bytes);
        FOut.append(bytes, sizeof(T));
    }
    void U16(uint16_t AValue) { Raw<quint16>(AValue); }
    void U32(uint32_t AValue) { Raw<quint32>(AValue); }
    void AppendUtf16(const QString& AText)
    {
        for (const QChar c : AText)
            U16(c.unicode());
    }
    void Bytes(const QByteArray& AValue)
    {
        U32(static_cast<uint32_t>(AValue.size()));
        FOut.append(AValue);
    }

    // --- object tree ------------------------------------------------------------------------------------

    // The Booleans after "Round2Scale" that not every version knows; the real writer stores "false" for
    // the two checks, which differ from their defaults.
    void StorageOptions()
    {
        if (FVersion >= 14)
            Bool("CheckPrecision", false, false);
        if (FVersion >= 7)
            Bool("StrsTrim2Len", false, false);
        Bool("CheckNotNull", false, true);
        if (FVersion >= 6)
            Bool("CheckReadOnly", false, true);
    }

    void WriteTable(const TWriterTable& ATable, int32_t ATabID, const QList<TWriterRelation>& ARelations)
    {
        Begin("Table");
        Str("Name", ATable.Name, {});
        Str("SourceName", ATable.Name.toUpper(), {});
        Int("SourceID", ATable.SourceID, 0);
        Int("TabID", ATabID, -1);
        Bool("CaseSensitive", true, true);
        Bool("EnforceConstraints", false, true);
        UInt("Locale", 1024, 1024);
        Int("MinimumCapacity", 50, 0);
        Bool("Nested", false, false);
        Bool("Round2Scale", false, false);
        StorageOptions();
        if (FVersion >= 12)
            Int("InlineDataSize", 1000, 1000);

        Begin("ColumnList");
        if (FVersion < 12)
            Int("InlineDataSize", 1000, 1000);
        for (qsizetype i = 0; i < ATable.Columns.size(); ++i)
            WriteColumn(ATable.Columns[i], static_cast<int32_t>(i));
        End();

        Begin("ConstraintList");
        if (FVersion < 12)
            Bool("Enforce", false, true);
        for (const TWriterRelation& relation : ARelations) {
            if (relation.ParentTable == ATable.Name) {
                Begin("UniqueConstraint");
                ConstraintCommon(QStringLiteral("PK_") + ATable.Name);
                Str("ColumnNames", relation.ParentColumnNames, {});
                for (const char* name : {"NoCase", "NullFirst", "DescNullLast", "Descending"})
                    Bool(name, false, false);
                Bool("Unique", true, false);
                Bool("Primary", true, false);
                Bool("NoSymbols", false, false);
                End();
            }
            if (relation.ChildTable == ATable.Name) {
                Begin("ForeignKeyConstraint");
                ConstraintCommon(QStringLiteral("FK_") + relation.Name);
                Str("ColumnNames", relation.ChildColumnNames, {});
                Str("RelatedColumnNames", relation.ParentColumnNames, {});
                Str("RelatedTableName", relation.ParentTable, {});
                Enum("DeleteRule", QStringLiteral("crRestrict"), QStringLiteral("crCascade"));
                Enum("InsertRule", QStringLiteral("crCascade"), QStringLiteral("crCascade"));
                Enum("UpdateRule", QStringLiteral("crCascade"), QStringLiteral("crCascade"));
                Enum("AcceptRejectRule", QStringLiteral("arNone"), QStringLiteral("arCascade"));
                Bool("FieldValueRequired", false, false);
                Str("ParentMessage", {}, {});
                End();
            }
        }
        End();

        Begin("ViewList");
        if (FOptions.WriteViews)
            WriteView(ATable);
        End();

        Begin(FVersion >= 10 ? "RowList" : "TableRowList");
        for (qsizetype i = 0; i < ATable.Rows.size(); ++i)
            WriteRow(ATable, ATable.Rows[i], ATabID, static_cast<uint32_t>(i));
        End();
        End();
    }

    void ConstraintCommon(const QString& AName)
    {
        Str("Name", AName, {});
        Bool("Enforce", true, true);
        Bool("Rely", true, true);
        Enum("CheckTime", QStringLiteral("ctAtEditEnd"), QStringLiteral("ctAtEditEnd"));
        Str("Message", {}, {});
    }

    void WriteColumn(const TWriterColumn& AColumn, int32_t APosition)
    {
        const TTypeInfo info = TypeInfo(AColumn.Type);
        Begin("Column");
        Str("Name", AColumn.Name, {});
        Str("SourceName", AColumn.Name, {});
        Int("SourceID", APosition + 1, 0);
        Enum("DataType", QLatin1String(info.Name), QStringLiteral("dtUnknown"));
        Int("Precision", 0, 0);
        Int("Scale", 0, 0);
        Int("Size", AColumn.Size, 0);
        Bool("Searchable", true, false);
        Bool("AllowNull", true, false);
        Bool("FixedLen", false, false);
        Bool("BlobData", info.Pass == 3, false);
        for (const char* name : {"ReadOnly", "AutoInc", "ROWID", "Default", "RowVersion", "Internal", "Calculated",
                                 "Volatile", "Unnamed", "Virtual"})
            Bool(name, false, false);
        Bool("Base", true, false);
        Bool("Expr", false, false);
        Bool("AutoIncrement", false, false);
        Int("AutoIncrementSeed", 1, 1);
        Int("AutoIncrementStep", 1, 1);
        Str("Caption", AColumn.Name, AColumn.Name);
        Str("Expression", {}, {});
        Bool("OAllowNull", true, false);
        Bool("OUnique", false, false);
        Bool("OReadOnly", false, false);
        Bool("OInUpdate", true, false);
        Bool("OInWhere", true, false);
        for (const char* name : {"OInKey", "OAfterInsChanged", "OAfterUpdChanged"})
            Bool(name, false, false);
        Str("OriginColName", AColumn.Name, {});
        if (FOptions.WriteDefaults)
            Enum("SourceDataType", QLatin1String(info.Name), {});
        Int("SourcePrecision", 0, 0);
        Int("SourceScale", 0, 0);
        Int("SourceSize", AColumn.Size, 0);
        for (const char* name : {"SourceDataTypeName", "SourceDirectory", "SourceGenerator"})
            Str(name, {}, {});
        End();
    }

    void RangeProperties()
    {
        Bool("BottomExclusive", false, false);
        Bool("TopExclusive", true, false);
        Int("BottomColumnCount", 1, -1);
        Int("TopColumnCount", 1, -1);
    }

    void WriteView(const TWriterTable& ATable)
    {
        const QString first = ATable.Columns.isEmpty() ? QString() : ATable.Columns.front().Name;
        Begin("View");
        Str("Name", QStringLiteral("Ansicht"), {});
        Bool("Active", true, false);
        Str("SourceView", {}, {});
        Begin("ViewMechList");
        auto common = [this] {
            Bool("Active", true, false);
            Bool("Locator", false, false);
        };
        Begin("MechSort");
        common();
        Str("Expression", {}, {});
        Str("Columns", first, {});
        Str("DescendingColumns", {}, {});
        Str("CaseInsensitiveColumns", first, {});
        Bool("NoCase", true, false);
        for (const char* name : {"NullFirst", "DescNullLast", "Descending", "Unique", "Primary", "NoSymbols"})
            Bool(name, false, false);
        End();
        Begin("MechRowState");
        common();
        for (const char* name :
             {"Initializing", "Detached", "Inserted", "Deleted", "Modified", "Unchanged", "Editing", "Calculating",
              "Checking", "Destroying", "ForceWrite", "ImportingCurent", "ImportingOriginal", "ImportingProposed"})
            Bool(name, QLatin1String(name) == QLatin1String("Unchanged"), false);
        End();
        Begin("MechRange");
        common();
        RangeProperties();
        End();
        Begin("MechDistinct");
        common();
        Int("ColumnCount", 1, -1);
        End();
        Begin("MechFilter");
        common();
        Str("Expression", first + QStringLiteral(" <> ''"), {});
        Bool("NoCase", true, false);
        Bool("Partial", false, false);
        End();
        Begin("MechDetails");
        common();
        RangeProperties();
        Str("ParentRelation", QStringLiteral("Eltern"), {});
        End();
        Begin("MechMaster");
        common();
        RangeProperties();
        Str("ChildRelation", QStringLiteral("Kinder"), {});
        End();
        End();
        Begin("AggregateList");
        Begin("Aggregate");
        Str("Name", QStringLiteral("Anzahl"), {});
        Bool("Active", true, false);
        Str("Expression", QStringLiteral("Count(*)"), {});
        Int("GroupingLevel", 0, 0);
        End();
        End();
        End();
    }

    void WriteRow(const TWriterTable& ATable, const TWriterRow& ARow, int32_t ATabID, uint32_t ARowID)
    {
        Begin("Row");
        UInt("RowID", ARowID, 0xFFFFFFFFu);
        Enum("RowState", ARow.State, QStringLiteral("rsUnchanged"));
        Enum("RowPriorState", ARow.PriorState, QStringLiteral("rsDetached"));
        if (ARow.Original)
            WriteBlock("Original", ATable, *ARow.Original);
        if (ARow.Current)
            WriteBlock("Current", ATable, *ARow.Current);
        if (ARow.Proposed)
            WriteBlock("Proposed", ATable, *ARow.Proposed);
        End();
        if (ARow.State != QLatin1String("rsUnchanged"))
            FChanges.append({ATabID, ARowID});
    }

    void WriteBlock(const char* AName, const TWriterTable& ATable, const QList<QVariant>& AValues)
    {
        if (AValues.size() != ATable.Columns.size())
            throw std::invalid_argument("row value count differs from the column count");
        Begin(AName);
        for (int pass = 1; pass <= 3; ++pass) {
            if (pass == 2 && FVersion < 15)
                continue;
            for (qsizetype i = 0; i < ATable.Columns.size(); ++i) {
                if (TypeInfo(ATable.Columns[i].Type).Pass != pass || !AValues[i].isValid())
                    continue;
                U16(static_cast<uint16_t>(i));
                WriteValue(ATable.Columns[i].Type, AValues[i]);
            }
        }
        End();
    }

    void WriteValue(TWriterType AType, const QVariant& AValue)
    {
        switch (AType) {
        case TWriterType::Boolean:
            U16(AValue.toBool() ? 0xFFFF : 0);
            break;
        case TWriterType::SByte:
        case TWriterType::Byte:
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
            WriteExtended(AValue.toDouble());
            break;
        case TWriterType::Currency:
            Raw<qint64>(std::llround(AValue.toDouble() * 10000.0));
            break;
        case TWriterType::BCD: {
            QByteArray bcd = AValue.toByteArray().left(34);
            while (!bcd.isEmpty() && bcd.back() == '\0')
                bcd.chop(1);
            U8(static_cast<uint8_t>(bcd.size()));
            FOut.append(bcd);
            break;
        }
        case TWriterType::DateTime: {
            const QDateTime value = AValue.toDateTime();
            Raw<double>(static_cast<double>(DayNumber(value.date())) * 86400000.0 +
                        value.time().msecsSinceStartOfDay());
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
            FOut.append(reinterpret_cast<const char*>(id.data4), 8);
            break;
        }
        case TWriterType::Object:
            break;
        }
    }

    void WriteExtended(double AValue)
    {
        uint64_t mantissa = 0;
        uint16_t signExp = std::signbit(AValue) ? 0x8000 : 0;
        const double magnitude = std::fabs(AValue);
        if (std::isinf(magnitude)) {
            signExp |= 0x7FFF;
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

    void WriteJournal()
    {
        Begin("UpdatesJournal");
        UInt("SavePoint", static_cast<uint32_t>(FChanges.size()), 0);
        if (FVersion >= 11)
            Begin("Changes");
        uint32_t number = 0;
        for (const auto& [tabID, rowID] : FChanges) {
            Begin("Change");
            Int("TabID", tabID, -1);
            UInt("RowID", rowID, 0xFFFFFFFFu);
            UInt("ChangeNumber", number++, 0xFFFFFFFFu);
            End();
        }
        if (FVersion >= 11)
            End();
        End();
    }

    TWriterOptions FOptions;
    int FVersion;
    QByteArray FOut;
    QStringList FEntries;
    QHash<QString, uint16_t> FIndices;
    QList<std::pair<int32_t, uint32_t>> FChanges;
};
} // namespace

TWriterTable MakeWriterTable(const QString& AName, const QList<TWriterColumn>& AColumns,
                             const QList<QList<QVariant>>& ARows)
{
    TWriterTable table;
    table.Name = AName;
    table.Columns = AColumns;
    for (const QList<QVariant>& values : ARows) {
        TWriterRow row;
        row.Original = values;
        table.Rows.append(row);
    }
    return table;
}

QByteArray WriteDatasetStream(const QList<TWriterTable>& ATables, const QList<TWriterRelation>& ARelations,
                              const TWriterOptions& AOptions)
{
    if (AOptions.Version < 5 || AOptions.Version > 15)
        throw std::invalid_argument("dataset stream version must be 5 to 15");
    return TWriter(AOptions).Write(ATables, ARelations);
}
