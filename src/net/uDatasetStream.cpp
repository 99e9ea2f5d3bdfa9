/*
 * Builds a TMemTable from a binary dataset stream. TDatasetReader walks the object tree through
 * the element primitives of TElementReader: Load reads the header and then the manager. In the
 * manager's table list every table is parsed into a TParsedTable (columns, value passes, row data)
 * while its constraints, views and journals are skipped, and the relation list records child table
 * names. ChooseTable then moves one parsed table into the target. A memory budget, charged per
 * column and for row storage, bounds what a stream may allocate; LoadDatasetStream empties the
 * table on any exception, and ReadDatasetFile takes three cells of the first row.
 */
#include "uDatasetStream.h"

#include "uDatasetElements.h"
#include "uDatasetValues.h"
#include "uMemTable.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace {
using namespace DatasetStream;

// Rows committed before the reader estimates the rest of the list and reserves storage for it; see
// ReadRowList.
constexpr int cRowsBeforeReserve = 64;
// What a column costs besides its values and their storage: its description (the list of them may hold
// twice what it uses while it grows) and its head.
constexpr qsizetype cColumnCost = 2 * sizeof(TMemColumn) + 16;

// One table as parsed: Passes holds, per column index, the pass carrying that column's values, and
// Data holds the committed rows; both follow Columns' order. SourceID only steers ChooseTable.
struct TParsedTable
{
    QString Name;
    int32_t SourceID = 0;
    QList<TMemColumn> Columns;
    std::vector<TPass> Passes;
    TTableData Data;
};

// The object tree of a stream on top of its elements: the manager with its tables and relations, each table
// with its columns, constraints, views and rows, and the journals of changes.
class TDatasetReader : public TElementReader
{
public:
    // The budget is 1 MiB plus four times the stream size: a 10,000-byte stream may allocate
    // 1,088,576 bytes.
    explicit TDatasetReader(const QByteArray& AData)
        : TElementReader(AData)
        // Rows of many null columns and columns without anything cost a few bytes in the stream but memory
        // for every cell and column; the cap on what is allocated keeps a crafted stream from turning
        // kilobytes into gigabytes. Real answers need about their own size.
        , FBudget((qsizetype(1) << 20) + AData.size() * 4)
    {}

    // The target table is touched only after the whole manager has been parsed, so a failure
    // part-way leaves it for LoadDatasetStream to clear.
    void Load(TMemTable& ATable)
    {
        ReadHeader();
        ReadManager();
        ChooseTable(ATable);
    }

private:
    // Of the manager's own properties only UpdatesRegistry is kept (default false); it decides
    // whether an UpdatesJournal is looked for after the relation list.
    void ReadManager()
    {
        ObjectBegin(nManager);
        SkipProperties({{nName, S}, {nCaseSensitive, B}, {nEnforceConstraints, B}, {nLocale, U}});
        const bool updatesRegistry = BoolProperty(nUpdatesRegistry, false);
        SkipProperties({{nRound2Scale, B}});
        ReadStorageOptions();
        ObjectBegin(nTableList);
        TName member;
        // Each Table member is parsed and appended to FTables in stream order until NextMember
        // reports the end of the list.
        while (!NextMember({nTable}, member))
            ReadTable();
        ObjectBegin(nRelationList);
        while (!NextMember({nRelation}, member)) {
            // Relation properties are walked in cRelation's order; ChildTable is read through
            // StringProperty and kept for ChooseTable, and each other property is skipped only if
            // present.
            for (const TPropDef& def : cRelation) {
                if (def.Name == nChildTable)
                    FChildTables.push_back(StringProperty(nChildTable));
                else if (TryProperty(def.Name))
                    SkipValue(def.Type);
            }
            ObjectEnd();
        }
        if (updatesRegistry && TryObjectBegin(nUpdatesJournal))
            ReadUpdatesJournal();
        ObjectEnd();
        // Whatever lies between the manager's end and the dictionary is not ours to read.
    }

    // The version-dependent Booleans that follow "Round2Scale" in the manager and the table.
    void ReadStorageOptions()
    {
        // Version gates: CheckPrecision from 14, StrsTrim2Len from 7, CheckNotNull always,
        // CheckReadOnly from 6; a version 6 stream thus carries CheckNotNull and CheckReadOnly
        // only.
        if (Version() >= 14)
            SkipProperties({{nCheckPrecision, B}});
        if (Version() >= 7)
            SkipProperties({{nStrsTrim2Len, B}});
        SkipProperties({{nCheckNotNull, B}});
        if (Version() >= 6)
            SkipProperties({{nCheckReadOnly, B}});
    }

    void ReadTable()
    {
        // Of the table's header only Name and SourceID are kept; a missing SourceID is 0, which
        // ranks the table after any positive one.
        TParsedTable table;
        table.Name = StringProperty(nName);
        SkipProperties({{nSourceName, S}});
        table.SourceID = IntProperty(nSourceID, 0);
        SkipProperties({{nTabID, I},
                        {nCaseSensitive, B},
                        {nEnforceConstraints, B},
                        {nLocale, U},
                        {nMinimumCapacity, I},
                        {nNested, B},
                        {nRound2Scale, B}});
        ReadStorageOptions();
        // InlineDataSize moved: from version 12 it precedes the column list, before 12 it is the
        // list's first property.
        if (Version() >= 12)
            SkipProperties({{nInlineDataSize, I}});

        ObjectBegin(nColumnList);
        if (Version() < 12)
            SkipProperties({{nInlineDataSize, I}});
        TName member;
        while (!NextMember({nColumn}, member)) {
            table.Columns.push_back(ReadColumn());
            // Each column is charged as it is read, its fixed cost plus two bytes per name
            // character, so a stream of very many columns fails before any row is read.
            Spend(cColumnCost + table.Columns.back().Name.size() * 2);
        }
        // Row storage is built once all columns are known; Passes is filled in the same column
        // order, so ReadValueBlock can index both by the stream's column number.
        table.Data = TTableData(table.Columns, false);
        for (const TMemColumn& column : table.Columns) {
            TPass pass = PassOf(column.DataType);
            // Parent references get a pass of their own only from version 15; before that such a
            // column takes no values.
            if (pass == TPass::ParentRef && Version() < 15)
                pass = TPass::None;
            table.Passes.push_back(pass);
        }

        ObjectBegin(nConstraintList);
        // Before version 12 the constraint list carries an Enforce flag of its own.
        if (Version() < 12)
            SkipProperties({{nEnforce, B}});
        // A CheckConstraint is the remaining case here and adds only an Expression.
        while (!NextMember({nUniqueConstraint, nForeignKeyConstraint, nCheckConstraint}, member)) {
            SkipProperties(cConstraintCommon);
            if (member == nUniqueConstraint) {
                SkipProperties({{nColumnNames, S}});
                SkipProperties(cSortOptions);
            } else if (member == nForeignKeyConstraint) {
                SkipProperties(cForeignKey);
            } else {
                SkipProperties({{nExpression, S}});
            }
            ObjectEnd();
        }

        ObjectBegin(nViewList);
        while (!NextMember({nView}, member))
            ReadView();

        // Rows follow the views; the table's own journal, if present, follows the rows.
        ReadRowList(table);
        if (TryObjectBegin(nUpdatesJournal))
            ReadUpdatesJournal();
        ObjectEnd();
        // Row storage is charged once the table is complete, so the budget checks for later tables
        // count it through FSpent.
        FSpent += table.Data.Allocated();
        FTables.push_back(std::move(table));
    }

    TMemColumn ReadColumn()
    {
        TMemColumn column;
        column.Name = StringProperty(nName);
        SkipProperties({{nSourceName, S}, {nSourceID, I}});
        // The dictionary text of DataType must name a field type: one that names only something
        // else has DataType -1 and fails. Without the property the column keeps TMemColumn's
        // initial type.
        if (const TDictEntry* type = EnumProperty(nDataType)) {
            if (type->DataType < 0)
                FormatError();
            column.DataType = TFieldType(type->DataType);
        }
        // Precision, Scale and Size are 0 when absent.
        column.Precision = IntProperty(nPrecision, 0);
        column.Scale = IntProperty(nScale, 0);
        column.Size = IntProperty(nSize, 0);
        SkipProperties(cColumnAttributes);
        ObjectEnd();
        return column;
    }

    // A view is skipped whole: each mechanism with the common Active and Locator flags and then
    // its kind's list, then the aggregates.
    void ReadView()
    {
        SkipProperties({{nName, S}, {nActive, B}, {nSourceView, S}});
        ObjectBegin(nViewMechList);
        TName member;
        while (!NextMember(
            {nMechSort, nMechRowState, nMechRange, nMechDistinct, nMechFilter, nMechDetails, nMechMaster}, member)) {
            SkipProperties(cMechCommon);
            switch (member) {
            case nMechSort:
                SkipProperties(cMechSort);
                SkipProperties(cSortOptions);
                break;
            case nMechRowState:
                SkipProperties(cMechRowState);
                break;
            case nMechRange:
                SkipProperties(cMechRange);
                break;
            case nMechDistinct:
                SkipProperties({{nColumnCount, I}});
                break;
            case nMechFilter:
                SkipProperties(cMechFilter);
                break;
            case nMechDetails:
                SkipProperties(cMechRange);
                SkipProperties({{nParentRelation, S}});
                break;
            // The member list leaves MechMaster for this branch: a range plus a ChildRelation,
            // where MechDetails has a ParentRelation.
            default:
                SkipProperties(cMechRange);
                SkipProperties({{nChildRelation, S}});
                break;
            }
            ObjectEnd();
        }
        ObjectBegin(nAggregateList);
        while (!NextMember({nAggregate}, member)) {
            SkipProperties(cAggregate);
            ObjectEnd();
        }
        ObjectEnd();
    }

    void ReadRowList(TParsedTable& ATable)
    {
        // Version 10 and later need a RowList; older streams name it TableRowList, version 9 also
        // accepts TableRowList_Updates, and anything else raises the object error for
        // TableRowList.
        if (Version() >= 10)
            ObjectBegin(nRowList);
        else if (!TryObjectBegin(nTableRowList) && !(Version() == 9 && TryObjectBegin(nTableRowList_Updates)))
            ObjectError(nTableRowList);
        TTableData& data = ATable.Data;
        // The list's start position lets the reserve step measure bytes per row.
        const qsizetype listStart = Position();
        TName member;
        while (!NextMember({nRow}, member)) {
            SkipProperties({{nRowID, U}});
            // A row without RowState counts as unchanged; RowPriorState is read and dropped.
            TRowState state = TRowState::rsUnchanged;
            if (const TDictEntry* entry = EnumProperty(nRowState))
                state = entry->RowState;
            (void)EnumProperty(nRowPriorState);
            if (TryObjectBegin(nException))
                UnregisteredObject();
            // The row is begun before its blocks so their values have a row to land in; the budget
            // is checked at once, so even a stream of empty rows runs into it.
            data.BeginRow();
            CheckBudget(data);
            // Original, Current and Proposed are tried in that order and each is optional; the
            // last one present wins, e.g. Original and Current both present leave Current's
            // values.
            for (const TName name : {nOriginal, nCurrent, nProposed}) {
                if (!TryObjectBegin(name))
                    continue;
                // Blocks are never merged: a later block replaces the earlier one completely.
                data.DropRowValues();
                ReadValueBlock(ATable);
            }
            ObjectEnd();
            // Deleted rows are read to stay in step but never committed, so they do not count
            // toward the reserve threshold.
            if (state == TRowState::rsDeleted) {
                data.DropRowValues();
                continue;
            }
            data.CommitRow();
            CheckBudget(data);
            // Equality means this runs once per table. Example: the 64th row ending 6,400 bytes
            // past the list start gives 100 bytes per row; 100,000 bytes remaining give 64 + 1,000
            // = 1,064 expected rows, reserved as 1,101 (plus 2% and 16), with half of the budget
            // still free passed as the second argument.
            if (data.RecordCount() == cRowsBeforeReserve) {
                // Growing the columns moves their values again and again; once a few rows show their size,
                // reserve for the rest of the stream.
                const double perRow = static_cast<double>(Position() - listStart) / cRowsBeforeReserve;
                const double expected = cRowsBeforeReserve + static_cast<double>(Remaining()) / perRow;
                data.ReserveFor(static_cast<qsizetype>(std::min(expected * 1.02 + 16, 1e9)),
                                (FBudget - FSpent - data.Allocated()) / 2);
                CheckBudget(data);
            }
        }
        data.Fit();
    }

    // The values of one block come in three passes (fixed-size, parent references, large), each in the order
    // of the columns; a value whose column does not come after the previous one ends the block.
    void ReadValueBlock(TParsedTable& ATable)
    {
        // The key puts the pass above the column, so (pass, column) must strictly rise: Fixed
        // column 3 is 65,539 and ParentRef column 0 is 131,072, so a new pass may restart the
        // columns but a repeat or step back ends the block. Any accepted key is at least 65,536,
        // so last is 0 only before the first value.
        const auto width = ATable.Passes.size();
        uint32_t last = 0;
        uint16_t column;
        // The column number is only peeked, so a value that ends the block stays unread; an
        // out-of-range column or one of pass None ends it as well.
        while (PeekU16(column)) {
            if (column >= width)
                break;
            const TPass pass = ATable.Passes[column];
            const uint32_t key = static_cast<uint32_t>(pass) << 16 | column;
            if (pass == TPass::None || (last != 0 && key <= last))
                break;
            last = key;
            (void)U16();
            ReadValue(ATable.Data, column, ATable.Columns[column].DataType);
        }
        ObjectEnd();
    }

    // Numbers go into the cell as 64 bits: integers widened, signed ones sign-extended, floats as
    // the bit pattern of a double. Date and time values that fail their range check set no value
    // at all.
    void ReadValue(TTableData& AData, int AColumn, TFieldType AType)
    {
        auto number = [&](auto AValue) { AData.SetNumber(AColumn, static_cast<uint64_t>(AValue)); };
        auto real = [&](double AValue) { AData.SetNumber(AColumn, std::bit_cast<uint64_t>(AValue)); };
        switch (AType) {
        case TFieldType::dtBoolean:
            // Booleans take two bytes; any nonzero value is stored as 1.
            return number(qFromLittleEndian<quint16>(Take(2)) != 0 ? 1 : 0);
        case TFieldType::dtSByte:
            return number(int64_t(static_cast<int8_t>(U8())));
        case TFieldType::dtInt16:
            return number(int64_t(qFromLittleEndian<qint16>(Take(2))));
        case TFieldType::dtInt32:
        case TFieldType::dtParentRowRef:
            return number(int64_t(I32()));
        case TFieldType::dtInt64:
            return number(qFromLittleEndian<qint64>(Take(8)));
        case TFieldType::dtByte:
            return number(U8());
        case TFieldType::dtUInt16:
            return number(U16());
        case TFieldType::dtUInt32:
            return number(U32());
        case TFieldType::dtUInt64:
            return number(qFromLittleEndian<quint64>(Take(8)));
        case TFieldType::dtSingle:
            return real(double(qFromLittleEndian<float>(Take(4))));
        case TFieldType::dtDouble:
            return real(qFromLittleEndian<double>(Take(8)));
        case TFieldType::dtExtended:
            return real(DecodeExtended(Take(10)));
        case TFieldType::dtCurrency:
            // Currency is a scaled integer of ten-thousandths: 12,345 becomes 1.2345.
            return real(static_cast<double>(qFromLittleEndian<qint64>(Take(8))) / 10000.0);
        case TFieldType::dtBCD:
        case TFieldType::dtFmtBCD: {
            // A BCD value is a count of at most 34 bytes, copied into a zeroed 34-byte buffer, so
            // each BCD cell holds exactly 34 bytes, e.g. 5 stream bytes followed by 29 zeros.
            const uint8_t count = U8();
            if (count > 34)
                FormatError();
            std::array<char, 34> bcd{};
            std::memcpy(bcd.data(), Take(count), count);
            return AData.SetBytes(AColumn, bcd.data(), bcd.size());
        }
        case TFieldType::dtDateTime: {
            int64_t wallClock;
            if (WallClockFromMilliseconds(qFromLittleEndian<double>(Take(8)), wallClock))
                number(wallClock);
            return;
        }
        case TFieldType::dtTime: {
            const int32_t ms = I32();
            // A time must lie within one day, 0 to 86,399,999 ms.
            if (ms >= 0 && ms < 86400000)
                number(int64_t(ms));
            return;
        }
        case TFieldType::dtDate: {
            const int32_t day = I32();
            // Day numbers that DateFromDayNumber cannot turn into a valid date set nothing.
            if (DatasetTime::DateFromDayNumber(day).isValid())
                number(int64_t(day));
            return;
        }
        case TFieldType::dtDateTimeStamp: {
            // 16 bytes: year, month, day, hour, minute and second as 16-bit fields, then a 32-bit
            // millisecond field; an invalid date or time sets nothing.
            const uint8_t* p = Take(16);
            const QDate date(qFromLittleEndian<qint16>(p), qFromLittleEndian<quint16>(p + 2),
                             qFromLittleEndian<quint16>(p + 4));
            const QTime time(qFromLittleEndian<quint16>(p + 6), qFromLittleEndian<quint16>(p + 8),
                             qFromLittleEndian<quint16>(p + 10), static_cast<int>(qFromLittleEndian<quint32>(p + 12)));
            if (date.isValid() && time.isValid())
                number(DatasetTime::DayNumberOf(date) * DatasetTime::cMsPerDay + time.msecsSinceStartOfDay());
            return;
        }
        case TFieldType::dtTimeIntervalFull:
        case TFieldType::dtTimeIntervalYM:
        case TFieldType::dtTimeIntervalDS:
            // Interval values are stored as their 25 raw bytes.
            return AData.SetBytes(AColumn, Take(25), 25);
        case TFieldType::dtGUID:
            return AData.SetBytes(AColumn, Take(16), 16);
        case TFieldType::dtAnsiString:
        case TFieldType::dtMemo:
        case TFieldType::dtHMemo: {
            // Long types share their short siblings' encoding, a 32-bit count followed by that
            // many bytes; for the wide types below the count is also in bytes, not characters.
            const uint32_t count = U32();
            return AData.SetAnsi(AColumn, Take(count), count);
        }
        case TFieldType::dtWideString:
        case TFieldType::dtWideMemo:
        case TFieldType::dtXML:
        case TFieldType::dtWideHMemo: {
            const uint32_t count = U32();
            return AData.SetUtf16(AColumn, Take(count), count);
        }
        case TFieldType::dtByteString:
        case TFieldType::dtBlob:
        case TFieldType::dtHBlob:
        case TFieldType::dtHBFile: {
            const uint32_t count = U32();
            return AData.SetBytes(AColumn, Take(count), count);
        }
        default: // dtObject carries no bytes; the other types never reach a pass
            return;
        }
    }

    // Charges a cost and fails the whole read once the running total passes the budget.
    void Spend(qsizetype ABytes)
    {
        FSpent += ABytes;
        if (FSpent > FBudget)
            FormatError();
    }
    // Checks without charging: a table's current allocation is counted here only until ReadTable
    // adds it to FSpent.
    void CheckBudget(const TTableData& AData) const
    {
        if (FSpent + AData.Allocated() > FBudget)
            FormatError();
    }

    // Journals are skipped whole; from version 11 their changes sit inside a Changes object.
    void ReadUpdatesJournal()
    {
        SkipProperties({{nSavePoint, U}});
        const bool wrapped = Version() >= 11;
        if (wrapped)
            ObjectBegin(nChanges);
        TName member;
        while (!NextMember({nChange}, member)) {
            SkipProperties({{nTabID, I}, {nRowID, U}, {nChangeNumber, U}});
            ObjectEnd();
        }
        if (wrapped)
            ObjectEnd();
    }

    // With no table the target is emptied. Child tables are excluded by a case-insensitive match
    // against the relations' ChildTable names.
    void ChooseTable(TMemTable& ATable)
    {
        if (FTables.empty()) {
            ATable.Clear();
            return;
        }
        TParsedTable* chosen = nullptr;
        // Example with no child tables: A (SourceID 0) is taken first, B (5) replaces it as
        // positive, C (3) replaces B as smaller, so C is chosen.
        for (TParsedTable& table : FTables) {
            bool child = false;
            for (const QString& name : FChildTables)
                child = child || name.compare(table.Name, Qt::CaseInsensitive) == 0;
            if (child)
                continue;
            // Positive source IDs first, by value; the rest in stream order after them.
            if (!chosen || (table.SourceID > 0 && (chosen->SourceID <= 0 || table.SourceID < chosen->SourceID)))
                chosen = &table;
        }
        if (!chosen) // every table is somebody's child: a cycle of relations; take the first
            chosen = &FTables.front();
        // Columns and rows are moved out of the parsed table into the target.
        ATable.AssignData(std::move(chosen->Columns), std::move(chosen->Data));
    }

    // Set once in the constructor; every check compares against it.
    qsizetype FBudget;
    // Charged with each column and with each finished table's row storage.
    qsizetype FSpent = 0;
    // Stream order; the fallback in ChooseTable takes the front one.
    std::vector<TParsedTable> FTables;
    // ChildTable values of all relations, compared case-insensitively in ChooseTable.
    QStringList FChildTables;
};
} // namespace

// Any exception, format errors and budget overruns alike, empties the table before it propagates,
// so a failed load leaves no partial data.
void LoadDatasetStream(const QByteArray& AData, TMemTable& ATable)
{
    try {
        TDatasetReader(AData).Load(ATable);
    } catch (...) {
        ATable.Clear();
        throw;
    }
}

void LoadDatasetStream(QIODevice& AStream, TMemTable& ATable)
{
    // Reads all of the device's remaining bytes into memory in one go.
    LoadDatasetStream(AStream.readAll(), ATable);
}

std::optional<TDatasetFile> ReadDatasetFile(const QByteArray& AData)
{
    TMemTable table;
    LoadDatasetStream(AData, table);
    // Only the first row is used; any further rows are ignored.
    if (table.RecordCount() == 0)
        return std::nullopt;
    if (table.ColumnCount() < 3)
        throw ERangeError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(2));
    TDatasetFile file;
    file.Name = table.AsString(0, 0);
    file.Extension = table.AsString(0, 1);
    file.Content = table.AsBytes(0, 2);
    return file;
}
