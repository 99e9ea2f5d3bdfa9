/*
 * Builds a whole dataset stream from plain table, column, row and relation descriptions by walking
 * a fixed object tree through the encoder's calls. Write emits the manager's properties, then each
 * table with its columns, constraints, optional view and rows, then the relations and the updates
 * journal, and Finish appends the dictionary. Rows whose state is not rsUnchanged are recorded in
 * FChanges while tables are written, so the journal must follow the table list. Many objects and
 * properties depend on the format version, which WriteDatasetStream limits to 5 through 15.
 */
#include "uDatasetWriter.h"

#include <stdexcept>

namespace {
// The object tree of the stream: the manager with its tables and relations, each table with its columns,
// constraints, views and rows, and the journal of the rows' changes.
class TWriter : public TDatasetEncoder
{
public:
    explicit TWriter(const TWriterOptions& AOptions)
        : TDatasetEncoder(AOptions.Version, AOptions.WriteDefaults)
        , FOptions(AOptions)
    {}

    QByteArray Write(const QList<TWriterTable>& ATables, const QList<TWriterRelation>& ARelations)
    {
        // Begin fails for any object name indexed past 255, so every object name is entered first,
        // taking indices 0 to 30, and the fillers follow. With 300 fillers, Index places its
        // placeholders at 254 and 255 among them, and property names and enum values start beyond
        // index 330.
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
        Begin("Manager");
        Str("Name", {}, {});
        Bool("CaseSensitive", true, true);
        Bool("EnforceConstraints", true, true);
        UInt("Locale", 1024, 1024);
        // Properties that differ from their default, like UpdatesRegistry here, are written even
        // without WriteDefaults; those equal to it, like Locale, are written only with it.
        Bool("UpdatesRegistry", true, false);
        Bool("Round2Scale", false, false);
        StorageOptions();
        Begin("TableList");
        // A table's TabID is its position in ATables, and the journal refers to rows through it.
        for (qsizetype i = 0; i < ATables.size(); ++i)
            WriteTable(ATables[i], static_cast<int32_t>(i), ARelations);
        End();
        Begin("RelationList");
        for (const TWriterRelation& relation : ARelations) {
            Begin("Relation");
            Str("Name", relation.Name, {});
            Str("ChildTable", relation.ChildTable, {});
            // These names are built the same way WriteTable names its constraints: FK_ plus the
            // relation name, and PK_ plus the parent table name.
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
        return Finish();
    }

private:
    // The Booleans after "Round2Scale" that not every version knows; the real writer stores "false" for
    // the two checks, which differ from their defaults.
    void StorageOptions()
    {
        // Version 5 writes only CheckNotNull; version 6 adds CheckReadOnly, version 7 StrsTrim2Len
        // and version 14 CheckPrecision.
        if (Version() >= 14)
            Bool("CheckPrecision", false, false);
        if (Version() >= 7)
            Bool("StrsTrim2Len", false, false);
        Bool("CheckNotNull", false, true);
        if (Version() >= 6)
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
        // InlineDataSize sits on the table from version 12 and as the first property of the column
        // list before that, so each version writes it in only one place.
        if (Version() >= 12)
            Int("InlineDataSize", 1000, 1000);

        Begin("ColumnList");
        if (Version() < 12)
            Int("InlineDataSize", 1000, 1000);
        for (qsizetype i = 0; i < ATable.Columns.size(); ++i)
            WriteColumn(ATable.Columns[i], static_cast<int32_t>(i));
        End();

        Begin("ConstraintList");
        // Older versions carry an Enforce flag on the constraint list itself; false differs from
        // its default, so it is always written there.
        if (Version() < 12)
            Bool("Enforce", false, true);
        for (const TWriterRelation& relation : ARelations) {
            // A table gets a primary unique constraint for each relation naming it as parent, and
            // a foreign key constraint for each naming it as child; a table on both sides of one
            // relation gets both.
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
                // Only the delete and accept-reject rules differ from their defaults, so only they
                // are written without WriteDefaults.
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

        // Versions from 10 call the row list RowList, and older ones TableRowList.
        Begin(Version() >= 10 ? "RowList" : "TableRowList");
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
        // SourceID counts columns from 1, so even the first column's value differs from the
        // default 0 and is written.
        Int("SourceID", APosition + 1, 0);
        Enum("DataType", QLatin1String(info.Name), QStringLiteral("dtUnknown"));
        Int("Precision", 0, 0);
        Int("Scale", 0, 0);
        Int("Size", AColumn.Size, 0);
        Bool("Searchable", true, false);
        Bool("AllowNull", true, false);
        Bool("FixedLen", false, false);
        // BlobData follows the type's pass: it is true for pass 3 types, whose values WriteBlock
        // writes last.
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
        // SourceDataType has an empty default and is written only when every property is wanted.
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
        // Column counts default to -1, so the value 1 is always written; MechRange, MechDetails
        // and MechMaster share these four properties.
        Int("BottomColumnCount", 1, -1);
        Int("TopColumnCount", 1, -1);
    }

    void WriteView(const TWriterTable& ATable)
    {
        // Sort, distinct and filter use the first column. For a table without columns the name is
        // empty, and the filter expression becomes " <> ''".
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
        // The default 0xFFFFFFFF lies outside row positions, so every RowID is written, including
        // 0.
        UInt("RowID", ARowID, 0xFFFFFFFFu);
        Enum("RowState", ARow.State, QStringLiteral("rsUnchanged"));
        Enum("RowPriorState", ARow.PriorState, QStringLiteral("rsDetached"));
        // Each block is optional and is written in the order Original, Current, Proposed; a row
        // with none is an empty Row object.
        if (ARow.Original)
            WriteBlock("Original", ATable, *ARow.Original);
        if (ARow.Current)
            WriteBlock("Current", ATable, *ARow.Current);
        if (ARow.Proposed)
            WriteBlock("Proposed", ATable, *ARow.Proposed);
        End();
        // Rows in any other state go into the journal as (TabID, RowID) pairs, in write order.
        if (ARow.State != QLatin1String("rsUnchanged"))
            FChanges.append({ATabID, ARowID});
    }

    void WriteBlock(const char* AName, const TWriterTable& ATable, const QList<QVariant>& AValues)
    {
        // Checked before Begin, so a mismatch raises before any byte of this block is written, and
        // the whole call then fails out of WriteDatasetStream.
        if (AValues.size() != ATable.Columns.size())
            throw std::invalid_argument("row value count differs from the column count");
        Begin(AName);
        // Values are grouped by their type's pass, each written as a 16-bit column index followed
        // by its value. With columns Int32, Blob and WideString, pass 1 writes indices 0 and 2
        // with their values, and pass 3 writes index 1. Invalid QVariants are skipped, so a
        // missing index marks a null. Before version 15, pass 2 is skipped, so ParentRowRef values
        // are left out.
        for (int pass = 1; pass <= 3; ++pass) {
            if (pass == 2 && Version() < 15)
                continue;
            for (qsizetype i = 0; i < ATable.Columns.size(); ++i) {
                if (TypeInfo(ATable.Columns[i].Type).Pass != pass || !AValues[i].isValid())
                    continue;
                U16(static_cast<uint16_t>(i));
                Value(ATable.Columns[i].Type, AValues[i]);
            }
        }
        End();
    }

    void WriteJournal()
    {
        Begin("UpdatesJournal");
        // SavePoint is the number of changes; it is written only when there is at least one,
        // unless defaults are wanted.
        UInt("SavePoint", static_cast<uint32_t>(FChanges.size()), 0);
        // From version 11 the Change objects sit inside a Changes object; before that they sit
        // directly in the journal.
        if (Version() >= 11)
            Begin("Changes");
        uint32_t number = 0;
        for (const auto& [tabID, rowID] : FChanges) {
            Begin("Change");
            Int("TabID", tabID, -1);
            UInt("RowID", rowID, 0xFFFFFFFFu);
            // Changes are numbered from 0 in the order rows were written, and the all-ones default
            // keeps number 0 from being skipped.
            UInt("ChangeNumber", number++, 0xFFFFFFFFu);
            End();
        }
        if (Version() >= 11)
            End();
        End();
    }

    const TWriterOptions FOptions;
    QList<std::pair<int32_t, uint32_t>> FChanges;
};
} // namespace

TWriterTable MakeWriterTable(const QString& AName, const QList<TWriterColumn>& AColumns,
                             const QList<QList<QVariant>>& ARows)
{
    TWriterTable table;
    table.Name = AName;
    table.Columns = AColumns;
    // Each value list becomes one row whose Original block is set from the list; the other row
    // members keep their defaults.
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
    // Each call uses a new TWriter, so dictionary entries and journal changes never carry over
    // between streams.
    if (AOptions.Version < 5 || AOptions.Version > 15)
        throw std::invalid_argument("dataset stream version must be 5 to 15");
    return TWriter(AOptions).Write(ATables, ARelations);
}
