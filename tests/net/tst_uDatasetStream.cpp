/*
 * Tests the reader of binary dataset streams, which loads a stream into a TMemTable; most results
 * are compared as TSV text. Hand-made streams come from TBytes, which places every byte and builds
 * the name dictionary that Finish appends after the content; WriteTable and OneTable wrap the rows
 * in the Manager, table and list skeleton. Malformed streams must throw EDatasetStreamError and
 * leave the target table without columns or rows. Streams from the writer are read back in
 * versions 5 to 15. Real streams from a shared folder are compared with stored digests when that
 * folder exists.
 */
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"
#include "net/uTableTsv.h"

#include "uDatasetWriter.h"

#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <QtEndian>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {
// The reader's generic format message, compared literally by every case that expects a plain
// format failure.
const QString cFormatError = QString::fromUtf8("Ungültiges binäres Speicherformat");

// --- hand-made streams: every byte placed by the test -------------------------------------------------

class TBytes
{
public:
    // Writes the 12-byte header: signature, version, a zero 16-bit word and a 32-bit zero that
    // Finish replaces with the content size. Object names are registered first so each gets an
    // index below 254 and fits in the single byte after a begin marker. APadding extra entries
    // push every name registered afterwards past 255.
    explicit TBytes(uint16_t AVersion = 15, int APadding = 0)
    {
        FOut.append("ADBS", 4);
        U16(AVersion).U16(0).U32(0);
        // Object names first (they are single bytes), then filler so that later names get 16-bit indices.
        for (const char* name : {"Manager", "TableList", "Table", "ColumnList", "Column", "ConstraintList", "ViewList",
                                 "RowList", "TableRowList", "TableRowList_Updates", "Row", "Original", "Current",
                                 "Proposed", "RelationList", "Relation", "Exception"})
            (void)Index(name);
        for (int i = 0; i < APadding; ++i)
            (void)Index(QStringLiteral("Fill%1").arg(i).toLatin1().constData());
    }
    // An object name goes out as 0xFF plus a one-byte index, so an index of 254 or more cannot be
    // written; the expectation flags a name that was not registered early enough.
    TBytes& Begin(const char* AName)
    {
        const uint16_t index = Index(AName);
        EXPECT_LT(index, 254) << AName;
        return U8(0xFF).U8(static_cast<uint8_t>(index));
    }
    TBytes& End() { return U8(0xFE); }
    // A property is a 16-bit little-endian dictionary index followed by the caller's value. Enum
    // stores its value as a dictionary index too, so RowState rsDeleted becomes two indices.
    TBytes& Prop(const char* AName) { return U16(Index(AName)); }
    TBytes& Enum(const char* AProp, const char* AValue) { return Prop(AProp).U16(Index(AValue)); }
    TBytes& U8(uint8_t AValue)
    {
        FOut.append(static_cast<char>(AValue));
        return *this;
    }
    TBytes& U16(uint16_t AValue) { return Raw<quint16>(AValue); }
    TBytes& U32(uint32_t AValue) { return Raw<quint32>(AValue); }
    TBytes& F64(double AValue) { return Raw<double>(AValue); }
    // Wide text is a 32-bit byte count, two per UTF-16 unit (so "neu" gives 6), followed by the
    // units. An empty QString gives a count of 0, which is how the tests write empty but non-null
    // text.
    TBytes& WStr(const QString& AText)
    {
        U32(static_cast<uint32_t>(AText.size() * 2));
        for (const QChar c : AText)
            U16(c.unicode());
        return *this;
    }
    // A byte string is a 32-bit length followed by the raw bytes; it is used for 8-bit text, blobs
    // and memos.
    TBytes& Bytes(const QByteArray& AData)
    {
        U32(static_cast<uint32_t>(AData.size()));
        FOut.append(AData);
        return *this;
    }
    // Returns the existing index of a name or appends it. When the next index would have 0xFE as
    // its low byte (254, 510, ...), two placeholders fill that slot and the one after, so the name
    // lands at 256, 512, and so on. A 16-bit index written little-endian starts with its low byte,
    // which could otherwise read as an end or begin marker.
    uint16_t Index(const char* AName)
    {
        const qsizetype found = FDict.indexOf(QLatin1String(AName));
        if (found >= 0)
            return static_cast<uint16_t>(found);
        if ((FDict.size() & 0xFF) == 0xFE)
            FDict << QStringLiteral("<end>") << QStringLiteral("<begin>");
        FDict.append(QLatin1String(AName));
        return static_cast<uint16_t>(FDict.size() - 1);
    }
    // Writes the content size at offset 8, where the reader looks for the dictionary. Then it
    // appends each entry as a 16-bit byte count followed by UTF-16LE units, in index order.
    QByteArray Finish()
    {
        QByteArray out = FOut;
        qToLittleEndian<quint32>(static_cast<quint32>(out.size()), out.data() + 8);
        for (const QString& entry : FDict) {
            char count[2];
            qToLittleEndian<quint16>(static_cast<quint16>(entry.size() * 2), count);
            out.append(count, 2);
            for (const QChar c : entry) {
                char unit[2];
                qToLittleEndian<quint16>(c.unicode(), unit);
                out.append(unit, 2);
            }
        }
        return out;
    }

private:
    // Copies the value out in little-endian byte order, so integers and doubles are laid out the
    // same on any host.
    template <typename T> TBytes& Raw(T AValue)
    {
        char bytes[sizeof(T)];
        qToLittleEndian<T>(AValue, bytes);
        FOut.append(bytes, sizeof(T));
        return *this;
    }

    // Content bytes only; the dictionary is appended by Finish.
    QByteArray FOut;
    // Position in this list is the index the stream refers to, placeholders included.
    QStringList FDict;
};

// A column as the tests write it: its name and the name of a data type, which goes into the
// dictionary like any other enum value.
struct TCol
{
    const char* Name;
    const char* Type;
};

// Manager with one table of the given columns; ARows writes the row list's content.
void WriteTable(TBytes& B, const char* AName, const QList<TCol>& AColumns, const std::function<void(TBytes&)>& ARows,
                int32_t ASourceID = 0, const char* ARowList = "RowList")
{
    // The caller must already have opened a TableList. SourceID is written only when it is
    // non-zero, so 0 stands for a table without one.
    B.Begin("Table").Prop("Name").WStr(QLatin1String(AName));
    if (ASourceID != 0)
        B.Prop("SourceID").U32(static_cast<uint32_t>(ASourceID));
    B.Begin("ColumnList");
    for (const TCol& column : AColumns)
        B.Begin("Column").Prop("Name").WStr(QLatin1String(column.Name)).Enum("DataType", column.Type).End();
    // Empty constraint and view lists come before the row list. The caller chooses the row list's
    // object name so that the version tests can use the older names.
    B.End().Begin("ConstraintList").End().Begin("ViewList").End().Begin(ARowList);
    ARows(B);
    B.End().End();
}

// A complete stream with one table named T and an empty relation list. AVersion changes only the
// header word; the skeleton stays the same.
QByteArray OneTable(const QList<TCol>& AColumns, const std::function<void(TBytes&)>& ARows, uint16_t AVersion = 15,
                    const char* ARowList = "RowList")
{
    TBytes b(AVersion);
    b.Begin("Manager").Begin("TableList");
    WriteTable(b, "T", AColumns, ARows, 0, ARowList);
    b.End().Begin("RelationList").End().End();
    return b.Finish();
}

// A load error propagates as the exception, so callers can compare either the text or the throw.
QString Tsv(const QByteArray& AStream)
{
    TMemTable table;
    LoadDatasetStream(AStream, table);
    return QString::fromUtf8(FormatTableAsTsv(table));
}

// --- hand-made fixtures -------------------------------------------------------------------------------

TEST(DatasetStream, EmptyRowListGivesColumnsWithoutRows)
{
    TMemTable table;
    // An empty callback leaves the row list empty, so only the column definitions are read.
    LoadDatasetStream(OneTable({{"Bold_ID", "dtInt32"}, {"Name", "dtWideString"}}, [](TBytes&) {}), table);
    ASSERT_EQ(table.ColumnCount(), 2);
    EXPECT_EQ(table.Column(1).Name, QStringLiteral("Name"));
    EXPECT_EQ(table.Column(1).DataType, TFieldType::dtWideString);
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_TRUE(table.Eof());
}

TEST(DatasetStream, NullAndEmptyTextDiffer)
{
    const QByteArray stream = OneTable({{"A", "dtWideString"}, {"B", "dtWideString"}},
                                       [](TBytes& B) { B.Begin("Row").Begin("Original").U16(0).WStr({}).End().End(); });
    TMemTable table;
    LoadDatasetStream(stream, table);
    ASSERT_EQ(table.RecordCount(), 1);
    EXPECT_FALSE(table.IsNull(0, 0));
    EXPECT_EQ(table.AsString(0, 0), QString());
    EXPECT_TRUE(table.IsNull(0, 1));
    EXPECT_EQ(table.AsString(0, 1), QString()); // both show as empty
    // In the TSV, null is written as \N and empty text as an empty field, so the data line is a
    // tab followed by \N.
    EXPECT_EQ(QString::fromUtf8(FormatTableAsTsv(table)), QStringLiteral("A\tB\n\t\\N\n"));
}

TEST(DatasetStream, LaterBlockReplacesEarlierWithoutMerging)
{
    const QList<TCol> columns = {{"Id", "dtInt32"}, {"A", "dtWideString"}, {"B", "dtWideString"}};
    const QByteArray stream = OneTable(columns, [](TBytes& B) {
        // Original sets Id and A, and Current sets Id and B. The row takes Current alone, so A is
        // null even though Original had a value for it.
        B.Begin("Row").Begin("Original").U16(0).U32(1).U16(1).WStr(QStringLiteral("alt")).End();
        B.Begin("Current").U16(0).U32(1).U16(2).WStr(QStringLiteral("neu")).End().End();
    });
    EXPECT_EQ(Tsv(stream), QStringLiteral("Id\tA\tB\n1\t\\N\tneu\n"));
}

TEST(DatasetStream, ProposedWinsOverCurrentAndOriginal)
{
    const QByteArray stream = OneTable({{"A", "dtInt32"}}, [](TBytes& B) {
        // Four rows: one with all three blocks (Proposed's 3 wins), one with only Original (4),
        // one with only Current (5) and one with none.
        B.Begin("Row").Begin("Original").U16(0).U32(1).End().Begin("Current").U16(0).U32(2).End();
        B.Begin("Proposed").U16(0).U32(3).End().End();
        B.Begin("Row").Begin("Original").U16(0).U32(4).End().End();
        B.Begin("Row").Begin("Current").U16(0).U32(5).End().End();
        B.Begin("Row").End(); // no block at all: every column null
    });
    EXPECT_EQ(Tsv(stream), QStringLiteral("A\n3\n4\n5\n\\N\n"));
}

TEST(DatasetStream, DeletedRowsAreHidden)
{
    const QByteArray stream = OneTable({{"A", "dtInt32"}}, [](TBytes& B) {
        // The deleted rows carry values in Original, which shows that the state alone hides them.
        // The last row spells its state in capitals and still counts as deleted. The modified row
        // shows its Current value, 4.
        B.Begin("Row").Enum("RowState", "rsInserted").Begin("Current").U16(0).U32(1).End().End();
        B.Begin("Row").Enum("RowState", "rsDeleted").Begin("Original").U16(0).U32(2).End().End();
        B.Begin("Row").Enum("RowState", "rsModified").Enum("RowPriorState", "rsUnchanged");
        B.Begin("Original").U16(0).U32(3).End().Begin("Current").U16(0).U32(4).End().End();
        B.Begin("Row").Prop("RowID").U32(7).Enum("RowState", "RSDELETED").Begin("Original").U16(0).U32(5).End().End();
    });
    EXPECT_EQ(Tsv(stream), QStringLiteral("A\n1\n4\n"));
}

TEST(DatasetStream, ValueBlockPassOrderIsFixedThenLarge)
{
    const QList<TCol> columns = {{"Bold_ID", "dtInt32"}, {"Data", "dtBlob"}, {"Name", "dtWideString"}};
    const QByteArray good = OneTable(columns, [](TBytes& B) {
        // Values go Int32 of column 0, then the wide string of column 2, then the blob of column
        // 1. This follows the order of the reader's passes over a block, not column order.
        B.Begin("Row").Begin("Original").U16(0).U32(4711).U16(2).WStr(QStringLiteral("x")).U16(1).Bytes("abc");
        B.End().End();
    });
    EXPECT_EQ(Tsv(good), QStringLiteral("Bold_ID\tData\tName\n4711\t<3 bytes>\tx\n"));

    // The same values in column order do not follow the passes: the text is left over at the block's end.
    const QByteArray columnOrder = OneTable(columns, [](TBytes& B) {
        B.Begin("Row").Begin("Original").U16(0).U32(4711).U16(1).Bytes("abc").U16(2).WStr(QStringLiteral("x"));
        B.End().End();
    });
    TMemTable table;
    EXPECT_THROW_MSG(LoadDatasetStream(columnOrder, table), EDatasetStreamError, cFormatError);
}

TEST(DatasetStream, ParentRowRefPassOnlyInVersion15)
{
    const QList<TCol> columns = {{"Ref", "dtParentRowRef"}, {"Memo", "dtWideMemo"}, {"Id", "dtInt32"}};
    auto rows = [](TBytes& B) {
        // Column 2 (Int32, 9) comes first, then the parent row reference of column 0 (3), then the
        // memo of column 1.
        B.Begin("Row").Begin("Original").U16(2).U32(9).U16(0).U32(3).U16(1).WStr(QStringLiteral("m")).End().End();
    };
    EXPECT_EQ(Tsv(OneTable(columns, rows, 15)), QStringLiteral("Ref\tMemo\tId\n3\tm\t9\n"));
    // Before version 15 there is no such pass: the reference is never read and the stream is off step.
    TMemTable table;
    EXPECT_THROW_MSG(LoadDatasetStream(OneTable(columns, rows, 14), table), EDatasetStreamError, cFormatError);
}

TEST(DatasetStream, DefaultsOmittedAndPresentReadTheSame)
{
    // Minimal: no property at all besides the names. Full: the defaults spelled out.
    const QByteArray minimal =
        OneTable({{"A", "dtInt32"}}, [](TBytes& B) { B.Begin("Row").Begin("Original").U16(0).U32(1).End().End(); });
    // The same single-column table, with every property of the manager, table, column and row
    // written out at its default.
    TBytes b(15);
    b.Begin("Manager").Prop("Name").WStr({}).Prop("CaseSensitive").U8(1).Prop("EnforceConstraints").U8(1);
    b.Prop("Locale").U32(1024).Prop("UpdatesRegistry").U8(0).Prop("Round2Scale").U8(0).Prop("CheckPrecision").U8(0);
    b.Prop("StrsTrim2Len").U8(0).Prop("CheckNotNull").U8(1).Prop("CheckReadOnly").U8(1).Begin("TableList");
    b.Begin("Table").Prop("Name").WStr(QStringLiteral("T")).Prop("SourceName").WStr({}).Prop("SourceID").U32(0);
    b.Prop("TabID").U32(0xFFFFFFFF).Prop("Locale").U32(1024).Prop("MinimumCapacity").U32(0);
    b.Prop("InlineDataSize").U32(1000).Begin("ColumnList").Begin("Column").Prop("Name").WStr(QStringLiteral("A"));
    b.Enum("DataType", "dtInt32").Prop("Precision").U32(0).Prop("Scale").U32(0).Prop("Size").U32(0);
    b.Prop("AllowNull").U8(0).Prop("Caption").WStr(QStringLiteral("A")).Prop("OriginTabName").WStr({});
    b.Prop("OriginColName").WStr({}).Enum("SourceDataType", "dtInt32").Prop("SourceGenerator").WStr({}).End().End();
    b.Begin("ConstraintList").End().Begin("ViewList").End().Begin("RowList").Begin("Row").Prop("RowID").U32(0);
    b.Enum("RowState", "rsUnchanged").Enum("RowPriorState", "rsDetached").Begin("Original").U16(0).U32(1).End();
    b.End().End().End().End().Begin("RelationList").End().End();
    EXPECT_EQ(Tsv(minimal), QStringLiteral("A\n1\n"));
    EXPECT_EQ(Tsv(b.Finish()), QStringLiteral("A\n1\n"));
}

TEST(DatasetStream, PropertyIndicesAbove255)
{
    // Padding of 300 puts every name registered after the constructor, such as Name, RowState and
    // rsInserted, above index 255. The object names keep their single-byte indices.
    TBytes b(15, 300);
    EXPECT_GT(b.Index("Name"), 255);
    EXPECT_EQ(b.Index("Name") & 0xFF, b.Index("Name") & 0xFF); // index known before writing
    b.Begin("Manager").Begin("TableList");
    WriteTable(b, "T", {{"Text", "dtWideString"}}, [](TBytes& B) {
        B.Begin("Row").Enum("RowState", "rsInserted").Begin("Current").U16(0).WStr(QStringLiteral("weit")).End().End();
    });
    b.End().Begin("RelationList").End().End();
    const QByteArray stream = b.Finish();
    EXPECT_EQ(Tsv(stream), QStringLiteral("Text\nweit\n"));
}

TEST(DatasetStream, TableChoiceSkipsChildrenAndOrdersBySourceID)
{
    // Each table gets one row whose V is its 1-based position in the list, so the TSV shows which
    // table was chosen.
    auto rowWith = [](int AValue) {
        return [AValue](TBytes& B) {
            B.Begin("Row").Begin("Original").U16(0).U32(static_cast<uint32_t>(AValue)).End().End();
        };
    };
    // Builds a manager with one table per name and source ID. When AChild is given, it also adds
    // one relation that names that table as the child.
    auto stream = [&](const QList<std::pair<const char*, int>>& ATables, const char* AChild) {
        TBytes b(15);
        b.Begin("Manager").Begin("TableList");
        int value = 1;
        for (const auto& [name, sourceID] : ATables)
            WriteTable(b, name, {{"V", "dtInt32"}}, rowWith(value++), sourceID);
        b.End().Begin("RelationList");
        if (AChild)
            b.Begin("Relation")
                .Prop("Name")
                .WStr(QStringLiteral("R"))
                .Prop("ChildTable")
                .WStr(QLatin1String(AChild))
                .Prop("ParentTable")
                .WStr(QStringLiteral("other"))
                .End();
        b.End().End();
        return b.Finish();
    };
    // The child table comes first in the list; its name is matched case-insensitively.
    EXPECT_EQ(Tsv(stream({{"Positionen", 0}, {"Kopf", 0}}, "POSITIONEN")), QStringLiteral("V\n2\n"));
    // Positive source IDs first, smallest first; tables without one after them in list order.
    EXPECT_EQ(Tsv(stream({{"A", 0}, {"B", 5}, {"C", 2}}, nullptr)), QStringLiteral("V\n3\n"));
    // -1 is not a positive source ID, so A, first in list order, wins with value 1.
    EXPECT_EQ(Tsv(stream({{"A", 0}, {"B", -1}}, nullptr)), QStringLiteral("V\n1\n"));
}

TEST(DatasetStream, EightBitTextIsWindows1252)
{
    const QByteArray stream = OneTable({{"A", "dtAnsiString"}, {"M", "dtMemo"}}, [](TBytes& B) {
        // The literal is split where a hex escape would swallow the next character: in \xDFe the e
        // is a hex digit. The bytes 0x80 to 0x9F are where code page 1252 differs from Latin-1,
        // and the expected text checks them.
        B.Begin("Row")
            .Begin("Original")
            .U16(0)
            .Bytes("Gr\xF6\xDF"
                   "e \x80 \x84"
                   "x\x93")
            .U16(1)
            .Bytes("\xE4\xFC");
        B.End().End();
    });
    EXPECT_EQ(Tsv(stream), QString::fromUtf8("A\tM\nGröße € „x“\täü\n"));
}

TEST(DatasetStream, DatesCountDaysFromYearOne)
{
    // Day numbers as Python's date.toordinal(): 2024-05-13 is 739019, 0001-01-01 is 1.
    const double ms = 739019.0 * 86400000.0 + (8 * 3600 + 15 * 60 + 7) * 1000.0 + 250;
    // dtDateTime is a double of milliseconds counted from the start of day 0, which puts
    // 8:15:07.250 on day 739019. dtDate is a 32-bit day number where 1 is the first day, and
    // dtTime is 32-bit milliseconds of the day, where 86399999 is 23:59:59.999.
    const QByteArray stream =
        OneTable({{"DT", "dtDateTime"}, {"D", "dtDate"}, {"T", "dtTime"}, {"S", "dtDateTimeStamp"}}, [&](TBytes& B) {
            // The timestamp is six 16-bit fields from year to second followed by a 32-bit
            // fraction; the value 7 shows as .007.
            B.Begin("Row").Begin("Original").U16(0).F64(ms).U16(1).U32(1).U16(2).U32(86399999).U16(3);
            B.U16(1999).U16(12).U16(31).U16(23).U16(59).U16(58).U32(7).End().End();
        });
    TMemTable table;
    LoadDatasetStream(stream, table);
    EXPECT_EQ(table.AsDateTime(0, 0), QDateTime(QDate(2024, 5, 13), QTime(8, 15, 7, 250)));
    EXPECT_EQ(
        QString::fromUtf8(FormatTableAsTsv(table)),
        QStringLiteral("DT\tD\tT\tS\n2024-05-13T08:15:07.250\t0001-01-01\t23:59:59.999\t1999-12-31T23:59:58.007\n"));
}

TEST(DatasetStream, DateTimesKeepWallClockAcrossDaylightSaving)
{
    // The zone is switched for this process only; the day of the spring change has two offsets.
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library pick up the changed TZ before the load converts any time.
    tzset();
    // 01:30 on that day falls before the spring shift (offset 3600) and 03:30 after it (7200).
    // march31 + 92 days is 1 July, which is in summer time.
    auto ms = [](int ADay, int AHour, int AMinute) { return (ADay * 24.0 + AHour) * 3600000.0 + AMinute * 60000.0; };
    const int march31 = 738976; // 2024-03-31 as an ordinal day number
    const QByteArray stream = OneTable({{"DT", "dtDateTime"}}, [&](TBytes& B) {
        for (const auto& [hour, minute] : {std::pair{1, 30}, {3, 30}, {23, 0}})
            B.Begin("Row").Begin("Original").U16(0).F64(ms(march31, hour, minute)).End().End();
        B.Begin("Row").Begin("Original").U16(0).F64(ms(march31 + 92, 12, 0)).End().End();
    });
    TMemTable table;
    LoadDatasetStream(stream, table);
    const QString tsv = QString::fromUtf8(FormatTableAsTsv(table));
    // Everything that depends on the zone is captured here, so TZ can be restored before the
    // expectations run.
    QList<int> offsets;
    QList<bool> sameInstant;
    for (int row = 0; row < table.RecordCount(); ++row) {
        const QDateTime value = table.AsDateTime(row, 0);
        offsets.append(value.offsetFromUtc());
        // Equality with a local QDateTime of the same date and time means the value was stored as
        // local wall-clock time, not converted from UTC.
        sameInstant.append(value == QDateTime(value.date(), value.time()));
    }
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
    EXPECT_EQ(tsv, QStringLiteral("DT\n2024-03-31T01:30:00.000\n2024-03-31T03:30:00.000\n2024-03-31T23:00:00.000\n"
                                  "2024-07-01T12:00:00.000\n"));
    EXPECT_EQ(offsets, (QList<int>{3600, 7200, 7200, 7200}));
    EXPECT_EQ(sameInstant, (QList<bool>{true, true, true, true}));
}

TEST(DatasetStream, FixedTypesAreReadBySize)
{
    const QList<TCol> columns = {
        {"B", "dtBoolean"},         {"SB", "dtSByte"},   {"I16", "dtInt16"},  {"I64", "dtInt64"},
        {"U8", "dtByte"},           {"U16", "dtUInt16"}, {"U32", "dtUInt32"}, {"U64", "dtUInt64"},
        {"F", "dtSingle"},          {"E", "dtExtended"}, {"C", "dtCurrency"}, {"BCD", "dtFmtBCD"},
        {"IV", "dtTimeIntervalDS"}, {"G", "dtGUID"},     {"O", "dtObject"},   {"X", "dtXML"}};
    const QByteArray stream = OneTable(columns, [](TBytes& B) {
        // Boolean takes two bytes (0x0100 is true) and SByte one (0xFE is -2). Int64 and UInt64
        // are two 32-bit halves, low half first. Single is four bytes, and 0x3FC00000 is 1.5.
        B.Begin("Row").Begin("Original").U16(0).U16(0x0100).U16(1).U8(0xFE).U16(2).U16(0x8000);
        B.U16(3).U32(0).U32(0x80000000).U16(4).U8(200).U16(5).U16(65535).U16(6).U32(0xFFFFFFFF);
        B.U16(7).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U16(8).U32(0x3FC00000);
        // 80-bit 1.5: mantissa 0xC000000000000000, exponent 16383
        B.U16(9).U32(0).U32(0xC0000000).U16(0x3FFF);
        // Currency is a 64-bit count of ten-thousandths, so -123456 with an all-ones high word
        // gives -12.3456.
        B.U16(10).U32(static_cast<uint32_t>(-123456)).U32(0xFFFFFFFF);
        B.U16(11).U8(3).U8(4).U8(2).U8(0x12);
        B.U16(12);
        for (int i = 0; i < 25; ++i)
            B.U8(0);
        // A GUID is a 32-bit field and two 16-bit fields, then eight bytes in order. Written as
        // two little-endian 32-bit words, 0x67452301 and 0xEFCDAB89 give 01 23 45 67 89 AB CD EF,
        // the last two groups of the expected text.
        B.U16(13).U32(0x01234567).U16(0x89AB).U16(0xCDEF).U32(0x67452301).U32(0xEFCDAB89);
        // The object column carries no bytes: its index is followed directly by the index of the
        // XML column, and it shows as \N.
        B.U16(14).U16(15).WStr(QStringLiteral("<a/>")).End().End();
    });
    EXPECT_EQ(Tsv(stream), QStringLiteral("B\tSB\tI16\tI64\tU8\tU16\tU32\tU64\tF\tE\tC\tBCD\tIV\tG\tO\tX\n"
                                          "true\t-2\t-32768\t-9223372036854775808\t200\t65535\t4294967295\t"
                                          "18446744073709551615\t1.5\t1.5\t-12.3456\t<34 bytes>\t<25 bytes>\t"
                                          "{01234567-89AB-CDEF-0123-456789ABCDEF}\t\\N\t<a/>\n"));
}

TEST(DatasetStream, Version9AcceptsUpdatesRowList)
{
    auto rows = [](TBytes& B) { B.Begin("Row").Begin("Original").U16(0).U32(1).End().End(); };
    // Version 9 accepts the updates row list name, and version 8 the plain TableRowList. Each
    // failure names the object the reader expected at that version: TableRowList for 8 and RowList
    // for 10.
    EXPECT_EQ(Tsv(OneTable({{"A", "dtInt32"}}, rows, 9, "TableRowList_Updates")), QStringLiteral("A\n1\n"));
    EXPECT_EQ(Tsv(OneTable({{"A", "dtInt32"}}, rows, 8, "TableRowList")), QStringLiteral("A\n1\n"));
    TMemTable table;
    EXPECT_THROW_MSG(LoadDatasetStream(OneTable({{"A", "dtInt32"}}, rows, 8, "TableRowList_Updates"), table),
                     EDatasetStreamError, QStringLiteral("Lesen des Objekts [TableRowList] nicht möglich"));
    EXPECT_THROW_MSG(LoadDatasetStream(OneTable({{"A", "dtInt32"}}, rows, 10, "TableRowList"), table),
                     EDatasetStreamError, QStringLiteral("Lesen des Objekts [RowList] nicht möglich"));
}

// --- malformed input ---------------------------------------------------------------------------------

struct TBadCase
{
    const char* Name;
    // Built inside the test, so each case starts from fresh bytes.
    std::function<QByteArray()> Make;
    const char* Message;
};

// The baseline that the bad cases are patched from: one wide string column and one row holding
// "Hallo".
QByteArray ValidSmall()
{
    return OneTable({{"A", "dtWideString"}}, [](TBytes& B) {
        B.Begin("Row").Begin("Original").U16(0).WStr(QStringLiteral("Hallo")).End().End();
    });
}

// Overwrites ABytes.size() bytes of a copy at AOffset; the length stays the same.
QByteArray Patched(QByteArray AData, qsizetype AOffset, const QByteArray& ABytes)
{
    AData.replace(AOffset, ABytes.size(), ABytes);
    return AData;
}

// Reads the content size at offset 8, which is also where the dictionary starts.
qsizetype ContentEnd(const QByteArray& AData)
{
    return qFromLittleEndian<quint32>(AData.constData() + 8);
}

class DatasetStreamBad : public ::testing::TestWithParam<TBadCase>
{
};

TEST_P(DatasetStreamBad, FailsWithMessageAndLeavesTableEmpty)
{
    TMemTable table;
    // A successful load comes first, so the later failure must actually clear a table that had a
    // row.
    LoadDatasetStream(ValidSmall(), table);
    ASSERT_EQ(table.RecordCount(), 1);
    EXPECT_THROW_MSG(LoadDatasetStream(GetParam().Make(), table), EDatasetStreamError,
                     QString::fromUtf8(GetParam().Message));
    EXPECT_EQ(table.ColumnCount(), 0);
    EXPECT_EQ(table.RecordCount(), 0);
}

// Each case breaks one thing: the header, the dictionary's bounds, a length, an index, the order
// of objects or an unexpected member.
const TBadCase cBadCases[] = {
    {"too_short", [] { return QByteArray("ADBS\x0f\x00", 6); }, "Ungültiges binäres Speicherformat"},
    {"bad_signature", [] { return Patched(ValidSmall(), 0, "ADBX"); }, "Ungültiges binäres Speicherformat"},
    {"version_4", [] { return Patched(ValidSmall(), 4, QByteArray("\x04\x00", 2)); },
     "Ungültiges binäres Speicherformat"},
    {"version_16", [] { return Patched(ValidSmall(), 4, QByteArray("\x10\x00", 2)); },
     "Ungültiges binäres Speicherformat"},
    {"dictionary_beyond_end", [] { return Patched(ValidSmall(), 8, QByteArray("\xff\xff\x00\x00", 4)); },
     "Ungültiges binäres Speicherformat"},
    {"dictionary_entry_truncated", [] { return ValidSmall().chopped(1); }, "Ungültiges binäres Speicherformat"},
    {"content_truncated",
     [] {
         // Cut the content before the manager's end and keep the dictionary.
         QByteArray data = ValidSmall();
         // The content size doubles as the dictionary offset. After 6 content bytes are cut, it is
         // lowered by 6 so the dictionary stays readable and only the content is short.
         const qsizetype end = ContentEnd(data);
         data.remove(end - 6, 6);
         qToLittleEndian<quint32>(static_cast<quint32>(end - 6), data.data() + 8);
         return data;
     },
     "Ungültiges binäres Speicherformat"},
    {"text_length_beyond_stream",
     [] {
         QByteArray data = ValidSmall();
         // "Hallo" is 5 UTF-16 units, so its length field is 10 (0x0a), followed by the low byte
         // of H. That length is replaced by one far past the stream's end.
         const qsizetype at = data.indexOf(QByteArray("\x0a\x00\x00\x00H", 5));
         return Patched(data, at, QByteArray("\xf0\xff\xff\x7f", 4));
     },
     "Ungültiges binäres Speicherformat"},
    {"dictionary_index_out_of_range",
     [] {
         // 0x7777 as a property index lies far past the dictionary of this small stream.
         return OneTable({{"A", "dtInt32"}}, [](TBytes& B) { B.Begin("Row").U16(0x7777).End(); });
     },
     "Ungültiges binäres Speicherformat"},
    {"object_name_out_of_range",
     [] {
         // A begin marker with object index 0xF0, beyond this dictionary.
         return OneTable({{"A", "dtInt32"}}, [](TBytes& B) { B.U8(0xFF).U8(0xF0); });
     },
     "Ungültiges binäres Speicherformat"},
    {"unknown_list_member",
     [] {
         // Frobnicator is not a known member of a row list, and the reader names it in the
         // message.
         return OneTable({{"A", "dtInt32"}}, [](TBytes& B) { B.Begin("Frobnicator").End(); });
     },
     "Klasse [Frobnicator] ist nicht registriert"},
    {"unknown_data_type",
     [] {
         return OneTable({{"A", "dtQuaternion"}}, [](TBytes&) {});
     },
     "Ungültiges binäres Speicherformat"},
    {"row_with_exception",
     [] {
         // An Exception object inside a row is refused with the same not-registered message.
         return OneTable({{"A", "dtInt32"}}, [](TBytes& B) { B.Begin("Row").Begin("Exception").End().End(); });
     },
     "Klasse [Exception] ist nicht registriert"},
    {"wrong_object",
     [] {
         TBytes b;
         // A relation list stands where the table list must come.
         b.Begin("Manager").Begin("RelationList").End().End();
         return b.Finish();
     },
     "Lesen des Objekts [TableList] nicht möglich"},
    {"no_manager",
     [] {
         TBytes b;
         b.Begin("Table").End();
         return b.Finish();
     },
     "Lesen des Objekts [Manager] nicht möglich"},
    {"stray_property_before_end",
     [] {
         // Name is not read as a row property, so the reader reports a format error instead of
         // skipping it.
         return OneTable({{"A", "dtInt32"}}, [](TBytes& B) { B.Begin("Row").Prop("Name").WStr({}).End(); });
     },
     "Ungültiges binäres Speicherformat"},
    {"empty_stream", [] { return QByteArray(); }, "Ungültiges binäres Speicherformat"},
    {"many_columns_many_empty_rows",
     // Tiny stream, huge table: a cap on cells keeps memory bounded.
     [] {
         // 4000 typeless columns times 40000 blockless rows make 160 million null cells from a
         // stream of about 130 kilobytes.
         TBytes b;
         b.Begin("Manager").Begin("TableList").Begin("Table").Begin("ColumnList");
         for (int i = 0; i < 4000; ++i)
             b.Begin("Column").End();
         b.End().Begin("ConstraintList").End().Begin("ViewList").End().Begin("RowList");
         for (int i = 0; i < 40000; ++i)
             b.Begin("Row").End();
         b.End().End().End().Begin("RelationList").End().End();
         return b.Finish();
     },
     "Ungültiges binäres Speicherformat"},
};

// Names each instance after the case's Name field.
INSTANTIATE_TEST_SUITE_P(DatasetStream, DatasetStreamBad, ::testing::ValuesIn(cBadCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(DatasetStream, EveryPrefixFailsCleanly)
{
    const QByteArray full = ValidSmall();
    const qsizetype contentEnd = ContentEnd(full);
    // Lengths below 12 cut the header itself. From 12 on, the content size is rewritten and the
    // dictionary reattached, so each shorter content ends partway through an element.
    for (qsizetype length = 0; length < contentEnd; ++length) {
        // Keep the dictionary but cut the content, so every element is truncated once.
        QByteArray data = full.left(length);
        if (length >= 12) {
            qToLittleEndian<quint32>(static_cast<quint32>(length), data.data() + 8);
            data += full.mid(contentEnd);
        }
        TMemTable table;
        // Every prefix must raise EDatasetStreamError specifically; the failing length is streamed
        // into the report.
        EXPECT_THROW((LoadDatasetStream(data, table)), EDatasetStreamError) << length;
    }
}

// --- the writer in all versions ------------------------------------------------------------------------

struct TWriterCase
{
    std::string Name;
    TWriterOptions Options;
};

class DatasetStreamWriter : public ::testing::TestWithParam<TWriterCase>
{
};

TEST_P(DatasetStreamWriter, EveryTypeRowStateAndBlockRoundTrips)
{
    // Fifteen columns of distinct types. Only the two string columns declare a size.
    const QList<TWriterColumn> columns = {
        {QStringLiteral("Bold_ID"), TWriterType::Int32, 0},     {QStringLiteral("Name"), TWriterType::WideString, 255},
        {QStringLiteral("Kurz"), TWriterType::AnsiString, 10},  {QStringLiteral("Aktiv"), TWriterType::Boolean, 0},
        {QStringLiteral("Datum"), TWriterType::DateTime, 0},    {QStringLiteral("Tag"), TWriterType::Date, 0},
        {QStringLiteral("Zeit"), TWriterType::Time, 0},         {QStringLiteral("Betrag"), TWriterType::Currency, 0},
        {QStringLiteral("Wert"), TWriterType::Double, 0},       {QStringLiteral("Groß"), TWriterType::Int64, 0},
        {QStringLiteral("Notiz"), TWriterType::WideMemo, 0},    {QStringLiteral("Memo8"), TWriterType::Memo, 0},
        {QStringLiteral("Datei"), TWriterType::Blob, 0},        {QStringLiteral("Kennung"), TWriterType::GUID, 0},
        {QStringLiteral("Erweitert"), TWriterType::Extended, 0}};
    const QDateTime when(QDate(2024, 5, 13), QTime(8, 15, 0, 125));
    const QUuid guid(QStringLiteral("{BF32E5A4-0951-4F66-9A4B-0C0DEAA7B732}"));
    // Every full row has the same values apart from Id and Name, so all of them share one expected
    // tail.
    auto values = [&](int AId, const QString& AName) {
        return QList<QVariant>{AId,
                               AName,
                               QStringLiteral("Bär€"),
                               true,
                               when,
                               QDate(1968, 3, 14),
                               QTime(23, 59, 59, 999),
                               12480.5,
                               -0.125,
                               qlonglong(-5'000'000'000LL),
                               QStringLiteral("Zeile 1\nZeile\t2"),
                               QStringLiteral("Öl"),
                               QByteArray("\x00\x01\x02", 3),
                               guid,
                               1e300};
    };
    TWriterTable table;
    table.Name = QStringLiteral("Alles");
    table.Columns = columns;
    TWriterRow unchanged;
    unchanged.Original = values(1, QStringLiteral("Änderung"));
    TWriterRow nulls;
    // A list of default QVariants is all null; only Id and an empty, non-null Name are set.
    nulls.Original = QList<QVariant>(columns.size());
    (*nulls.Original)[0] = 2;
    (*nulls.Original)[1] = QString(); // empty, not null
    TWriterRow deleted;
    deleted.State = QStringLiteral("rsDeleted");
    deleted.PriorState = QStringLiteral("rsUnchanged");
    deleted.Original = values(3, QStringLiteral("gelöscht"));
    TWriterRow modified;
    modified.State = QStringLiteral("rsModified");
    modified.PriorState = QStringLiteral("rsUnchanged");
    modified.Original = values(4, QStringLiteral("alt"));
    modified.Current = values(4, QStringLiteral("neu"));
    TWriterRow inserted;
    inserted.State = QStringLiteral("rsInserted");
    inserted.Current = values(5, QStringLiteral("eingefügt"));
    inserted.Proposed = values(5, QStringLiteral("vorgeschlagen"));
    // Five rows; the deleted one is hidden, which leaves the four counted below.
    table.Rows = {unchanged, nulls, deleted, modified, inserted};

    TMemTable loaded;
    LoadDatasetStream(WriteDatasetStream({table}, {}, GetParam().Options), loaded);
    ASSERT_EQ(loaded.ColumnCount(), columns.size());
    EXPECT_EQ(loaded.Column(1).Size, 255);
    EXPECT_EQ(loaded.Column(2).DataType, TFieldType::dtAnsiString);
    EXPECT_EQ(loaded.Column(12).DataType, TFieldType::dtBlob);
    ASSERT_EQ(loaded.RecordCount(), 4);
    const QString full = QStringLiteral("Bär€\ttrue\t2024-05-13T08:15:00.125\t1968-03-14\t23:59:59.999\t12480.5\t"
                                        "-0.125\t-5000000000\tZeile 1\\nZeile\\t2\tÖl\t<3 bytes>\t"
                                        "{BF32E5A4-0951-4F66-9A4B-0C0DEAA7B732}\t1e+300\n");
    // Thirteen nulls: every column after Bold_ID and the empty Name.
    const QString nullTail = QStringLiteral("\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n");
    EXPECT_EQ(QString::fromUtf8(FormatTableAsTsv(loaded)),
              QStringLiteral("Bold_ID\tName\tKurz\tAktiv\tDatum\tTag\tZeit\tBetrag\tWert\tGroß\tNotiz\tMemo8\tDatei\t"
                             "Kennung\tErweitert\n") +
                  QStringLiteral("1\tÄnderung\t") + full + QStringLiteral("2\t") + nullTail +
                  QStringLiteral("4\tneu\t") + full + QStringLiteral("5\tvorgeschlagen\t") + full);
    // The 8-bit column gives back the euro sign, so the writer and the reader agree on its
    // encoding.
    EXPECT_EQ(loaded.Value(0, 2).toString(), QStringLiteral("Bär€"));
    // The blob keeps its leading zero byte. The expected value is built with an explicit length so
    // the literal is not cut at the NUL.
    EXPECT_EQ(loaded.Value(0, 12).toByteArray(), QByteArray("\x00\x01\x02", 3));
}

TEST_P(DatasetStreamWriter, SeveralTablesWithRelationPickTheParent)
{
    TWriterTable items = MakeWriterTable(
        QStringLiteral("Positionen"),
        {{QStringLiteral("Kopf_ID"), TWriterType::Int32, 0}, {QStringLiteral("Text"), TWriterType::WideString, 40}},
        {{1, QStringLiteral("Schraube")}, {1, QStringLiteral("Mutter")}});
    TWriterTable head =
        MakeWriterTable(QStringLiteral("Kopf"), {{QStringLiteral("Bold_ID"), TWriterType::Int32, 0}}, {{1}});
    const TWriterRelation relation{QStringLiteral("KopfPositionen"), QStringLiteral("Kopf"), QStringLiteral("Bold_ID"),
                                   QStringLiteral("Positionen"), QStringLiteral("Kopf_ID")};
    TMemTable loaded;
    // Positionen is listed first but is the relation's child, so the loaded table is Kopf.
    LoadDatasetStream(WriteDatasetStream({items, head}, {relation}, GetParam().Options), loaded);
    EXPECT_EQ(QString::fromUtf8(FormatTableAsTsv(loaded)), QStringLiteral("Bold_ID\n1\n"));
}

std::vector<TWriterCase> WriterCases()
{
    std::vector<TWriterCase> cases;
    // Versions 5 to 15, each written plain and with defaults and views, plus one padded case: 23
    // cases in all.
    for (int version = 5; version <= 15; ++version) {
        TWriterOptions options;
        options.Version = version;
        cases.push_back({"v" + std::to_string(version), options});
        options.WriteDefaults = true;
        options.WriteViews = true;
        cases.push_back({"v" + std::to_string(version) + "_with_defaults_and_views", options});
    }
    TWriterOptions padded;
    // 400 padding entries push names past 255, which exercises 16-bit indices and the placeholder
    // slots.
    padded.DictionaryPadding = 400;
    cases.push_back({"v15_dictionary_above_255", padded});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(DatasetStream, DatasetStreamWriter, ::testing::ValuesIn(WriterCases()),
                         [](const auto& AInfo) { return AInfo.param.Name; });

TEST(DatasetStream, WriterSkipsLowBytesOfObjectMarkers)
{
    TWriterOptions options;
    // 600 padding entries take the dictionary past 510, so at least two placeholder pairs appear.
    options.DictionaryPadding = 600;
    const QByteArray stream = WriteDatasetStream(
        {MakeWriterTable(QStringLiteral("T"), {{QStringLiteral("A"), TWriterType::Int32, 0}}, {{1}})}, {}, options);
    // Walk the dictionary: the entries at 254/255, 510/511, ... are the placeholders.
    QStringList entries;
    // Each entry is a 16-bit byte count followed by that many bytes of UTF-16. The loop stops when
    // fewer than two bytes remain.
    for (qsizetype pos = ContentEnd(stream); pos + 2 <= stream.size();) {
        const qsizetype count = qFromLittleEndian<quint16>(stream.constData() + pos);
        entries.append(QString(reinterpret_cast<const QChar*>(stream.constData() + pos + 2), count / 2));
        pos += 2 + count;
    }
    ASSERT_GT(entries.size(), 600);
    // Indices 254, 510, 766, ... must hold the end placeholder, and the index after each must hold
    // the begin placeholder.
    for (qsizetype i = 254; i < entries.size(); i += 256) {
        EXPECT_EQ(entries[i], QStringLiteral("<end>")) << i;
        EXPECT_EQ(entries.value(i + 1), QStringLiteral("<begin>")) << i;
    }
    EXPECT_EQ(Tsv(stream), QStringLiteral("A\n1\n"));
}

// --- the file of a share-button answer ---------------------------------------------------------------

TEST(DatasetStream, ReadDatasetFileTakesTheFirstRow)
{
    const QList<TWriterColumn> columns = {{QStringLiteral("Name"), TWriterType::WideString, 255},
                                          {QStringLiteral("Ext"), TWriterType::AnsiString, 10},
                                          {QStringLiteral("Data"), TWriterType::Blob, 0}};
    // Two rows; only the first becomes the file.
    const auto file = ReadDatasetFile(
        WriteDatasetStream({MakeWriterTable(QStringLiteral("F"), columns,
                                            {{QStringLiteral("Bericht"), QStringLiteral(".pdf"), QByteArray("%PDF")},
                                             {QStringLiteral("Zweite"), QStringLiteral(".txt"), QByteArray("x")}})}));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->Name, QStringLiteral("Bericht"));
    EXPECT_EQ(file->Extension, QStringLiteral(".pdf"));
    EXPECT_EQ(file->Content, QByteArray("%PDF"));

    // A table without rows gives no file rather than an error.
    EXPECT_FALSE(ReadDatasetFile(WriteDatasetStream({MakeWriterTable(QStringLiteral("F"), columns, {})})).has_value());
    // With only two columns, reading the third fails with a range error whose message carries the
    // maximum, 2.
    EXPECT_THROW_MSG(
        (void)ReadDatasetFile(WriteDatasetStream({MakeWriterTable(QStringLiteral("F"), {columns[0], columns[1]},
                                                                  {{QStringLiteral("a"), QStringLiteral("b")}})})),
        ERangeError, QString::fromUtf8("Listenindex überschreitet das Maximum (2)"));
    // Bytes that are not a dataset stream raise the generic format error.
    EXPECT_THROW_MSG((void)ReadDatasetFile(QByteArray("nonsense")), EDatasetStreamError, cFormatError);
}

// --- streams of the original writer --------------------------------------------------------------------

QString SharedDatasets()
{
    // QUENOR_SHARED_DIR overrides the folder; when it is unset or empty, the built-in default is
    // used.
    const QByteArray dir = qgetenv("QUENOR_SHARED_DIR");
    return (dir.isEmpty() ? QStringLiteral("/work/shared") : QString::fromLocal8Bit(dir)) + QStringLiteral("/datasets");
}

// The real streams are not part of the repository. Without them the tests skip, loudly; a build that must
// run them sets QUENOR_REQUIRE_DATASETS=1 and gets a failure instead.
#define REQUIRE_SHARED_DATASETS()                                                                                      \
    do {                                                                                                               \
        if (!QDir(SharedDatasets()).exists()) {                                                                        \
            const std::string folder = SharedDatasets().toStdString();                                                 \
            if (qEnvironmentVariableIntValue("QUENOR_REQUIRE_DATASETS") == 1)                                          \
                FAIL() << "folder of real dataset streams is absent: " << folder                                       \
                       << " (QUENOR_REQUIRE_DATASETS=1; set QUENOR_SHARED_DIR)";                                       \
            std::fprintf(stderr, "*** SKIPPED: folder of real dataset streams is absent: %s\n", folder.c_str());       \
            GTEST_SKIP() << "folder of real dataset streams is absent: " << folder << " (set QUENOR_SHARED_DIR)";      \
        }                                                                                                              \
    } while (false)

// Every cell with its type and exact value (date-times with their offset), as one digest.
QByteArray CellDigest(const TMemTable& ATable)
{
    QByteArray cells;
    QDataStream out(&cells, QIODevice::WriteOnly);
    // The stream version is pinned so that the serialized bytes, and so the digest, do not change
    // with the Qt version running the test.
    out.setVersion(QDataStream::Qt_6_0);
    // Column names and type numbers come first, then every cell row by row.
    for (int column = 0; column < ATable.ColumnCount(); ++column)
        out << ATable.Column(column).Name << static_cast<int>(ATable.Column(column).DataType);
    for (int row = 0; row < ATable.RecordCount(); ++row)
        for (int column = 0; column < ATable.ColumnCount(); ++column) {
            const QVariant value = ATable.Value(row, column);
            out << value;
            // The offset is added so that a value with the same local time but a different offset
            // changes the digest.
            if (value.typeId() == QMetaType::QDateTime)
                out << value.toDateTime().offsetFromUtc();
        }
    // SHA-256 in hex, cut to 16 characters: the form stored in cRealCases.
    return QCryptographicHash::hash(cells, QCryptographicHash::Sha256).toHex().left(16);
}

struct TRealCase
{
    const char* File;
    int Columns;
    int Rows;
    const char* LastColumn;
    const char* LastRowStart; // the TSV line of the last row begins with this
    const char* Digest;       // CellDigest with the zone Europe/Berlin
};

class DatasetStreamReal : public ::testing::TestWithParam<TRealCase>
{
};

TEST_P(DatasetStreamReal, LoadsWithColumnsAndRows)
{
    REQUIRE_SHARED_DATASETS();
    const QString path = SharedDatasets() + QLatin1Char('/') + QLatin1String(GetParam().File);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    TMemTable table;
    LoadDatasetStream(file, table);
    EXPECT_EQ(table.ColumnCount(), GetParam().Columns);
    EXPECT_EQ(table.RecordCount(), GetParam().Rows);
    // The last column's name catches columns that were lost or read out of order.
    EXPECT_EQ(table.Column(table.ColumnCount() - 1).Name, QLatin1String(GetParam().LastColumn));
    const QList<QByteArray> lines = FormatTableAsTsv(table).split('\n');
    // Splitting on newlines gives the header, one line per row and an empty piece after the final
    // newline. For example, 7 rows give 9 pieces, and the last row is the second to last piece.
    ASSERT_EQ(lines.size(), GetParam().Rows + 2);
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(GetParam().LastRowStart)) << lines[lines.size() - 2].toStdString();
}

TEST_P(DatasetStreamReal, ReadsCellForCellAsBefore)
{
    REQUIRE_SHARED_DATASETS();
    QFile file(SharedDatasets() + QLatin1Char('/') + QLatin1String(GetParam().File));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray oldZone = qgetenv("TZ");
    // Date-time cells take the offset of the local zone, so the load must run in the zone the
    // stored digests assume.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    TMemTable table;
    LoadDatasetStream(file, table);
    const QByteArray digest = CellDigest(table);
    // The zone is restored right after digesting, before the comparison.
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
    EXPECT_EQ(digest, QByteArray(GetParam().Digest));
}

// Kept in file-name order, because RealStreamsAreAllCovered compares this list with the sorted
// directory listing.
const TRealCase cRealCases[] = {
    {"v11-animals.adb", 5, 7, "BMP", "Tetras\t2\t2\tFish Bowls\t<16126 bytes>", "c97acd4787fa772c"},
    {"v11-biolife.adb", 8, 28, "Graphic", "90310\tSmelt\tSurf Smelt\tHypomesus pretiosus\t25\t9.84251968503937\t",
     "1023bf190c506a46"},
    {"v11-clients.adb", 17, 5, "IMAGE", "White\tCindy\t1024034\t1 Wentworth Dr\tLos Altos\tCA\t94022\t",
     "57169823bda1051e"},
    {"v11-country.adb", 5, 18, "Population", "Venezuela\tCaracas\tSouth America\t912047\t19700000", "e868604b85928a3e"},
    {"v11-custoly.adb", 14, 30, "Remarks", "30\tHarrison\tJeanette\tVIP\t351-A Sarasota St.\t\\N\tSan Jose",
     "7f534c0979bb08cb"},
    {"v11-customer.adb", 13, 55, "LastInvoiceDate", "9841\tNeptune's Trident Supply\tPO Box 129\t\\N\tNegril",
     "1bf4fe3803959e26"},
    {"v11-employee.adb", 6, 42, "Salary", "145\tGuckenheimer\tMark\t221\t1994-05-02T00:00:00.000\t32000",
     "9fab4c377e1f7dae"},
    {"v11-events.adb", 8, 23, "Event_Photo", "23\t\\N\tBaseball Quarter-finals\t1996-06-15\t14:00:00.000\t\\N\t10\t",
     "db98d1bfc0c26157"},
    {"v11-holdings.adb", 5, 36, "PUR_DATE", "1023495\tEMC\t500\t30\t1990-02-01", "a02d7d6733138327"},
    {"v11-industry.adb", 3, 7, "LONG_NAME", "4810\tTele\tTelecommunications", "028baf017c9bac3b"},
    {"v11-items.adb", 5, 945, "Discount", "1860\t1\t5349\t1\t0", "a35355b75637468a"},
    {"v11-master.adb", 17, 109, "RISK", "WTEL\tWORCESTER TEL\t    NYSE\t41.375\t50.25\t36.375\t16\t0.95",
     "573c0b7da1c7223b"},
    {"v11-nextcust.adb", 1, 1, "NewCust", "9851", "5d94c7bb58128d4f"},
    {"v11-nextitem.adb", 1, 1, "NewKey", "1095", "b69b7be3922d207c"},
    {"v11-nextord.adb", 1, 1, "NewKey", "1861", "8adb83861cdd7392"},
    {"v11-orders.adb", 21, 205, "AmountPaid", "1860\t3615\t1996-02-04T00:00:00.000\t\\N\t9\t", "35b470948178bd27"},
    {"v11-parts.adb", 7, 59, "ListPrice", "13545\t4682\tAir Compressor\t5\t2\t986.85\t2295", "e427962147c34d91"},
    {"v11-reservat.adb", 11, 100, "Paid", "108\t2\t20\t7\t35\tCASH/CK\t\\N\t1998-02-01\t\\N\t1996-06-30\t\\N",
     "2161c807293d2b0d"},
    {"v11-vendors.adb", 11, 23, "Preferred", "7685\tFish Research Labs\t29 Wilkins Rd Dept. SD", "296b69cb03ed74fe"},
    {"v11-venues.adb", 5, 10, "Remarks", "11\tParker Aquatic Ctr\t420\t<52810 bytes>\tPurple section",
     "07ffca70ec2ec91e"},
    {"v15-AcctFDMemTable.adb", 2, 9, "AccountName", "8\tVulcan Mercury Company", "dba30db2e6527700"},
    {"v15-DraftProposalFDMemTable.adb", 6, 1, "Total", "\\N\t\\N\t\\N\t\\N\t\\N\t\\N", "dcfb515553dea75f"},
    {"v15-LeadsFDMemTable.adb", 13, 8, "ROWID", "8\tTamy Brown\tActive\tAthena Black, LLC.\t1234567890",
     "ba410d6eaee2d807"},
    {"v15-LineItemsFDMemTable.adb", 4, 1, "Price", "1\t\\N\t\\N\t\\N", "5a537b6775e54533"},
    {"v15-ProposalFDMemTable.adb", 10, 3, "ROWID",
     "3\t5\tNew Proposal\tAccepted\t1824\t<3181 bytes>\t2020-04-06T15:57:05.000\t2020-04-06T15:57:07.000\tCRMUser\t3",
     "9b3975fc1dd464a5"},
    {"v15-ProposalStatusFDMemTable.adb", 1, 5, "Status", "Canceled", "69f3195def8994b4"},
    {"v15-StatusFDMemTable.adb", 1, 5, "Status", "Inactive", "63d43f3fe581f170"},
    {"v15-UsersFDMemTable.adb", 2, 1, "Username", "1\tCRMUser", "7430235abd1414f2"},
    {"v15-memCurrentUser.adb", 5, 1, "DisplayUser", "Test\t\\N\t\\N\t\\N\t\\N", "d5da8919265675b3"},
};

INSTANTIATE_TEST_SUITE_P(DatasetStream, DatasetStreamReal, ::testing::ValuesIn(cRealCases), [](const auto& AInfo) {
    // Test names may hold only letters, digits and underscores, so v11-animals.adb becomes
    // v11_animals_adb.
    std::string name = AInfo.param.File;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST(DatasetStream, RealStreamsAreAllCovered)
{
    REQUIRE_SHARED_DATASETS();
    const QDir dir(SharedDatasets());
    QStringList known;
    for (const TRealCase& item : cRealCases)
        known.append(QLatin1String(item.File));
    // Exact equality: a new stream file without a case, or a case without its file, fails. Without
    // IgnoreCase the sort is case-sensitive, which the order of the v15 entries follows.
    EXPECT_EQ(dir.entryList({QStringLiteral("*.adb")}, QDir::Files, QDir::Name), known);
}

TEST(DatasetStream, RealStreamTypedValues)
{
    REQUIRE_SHARED_DATASETS();
    QFile file(SharedDatasets() + QStringLiteral("/v11-reservat.adb"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TMemTable table;
    LoadDatasetStream(file, table);
    // The lookup is written in lower case, while the column in the stream is named Paid.
    const int paid = table.ColumnIndex(QStringLiteral("paid"));
    EXPECT_EQ(table.Column(paid).DataType, TFieldType::dtBoolean);
    EXPECT_EQ(table.Column(table.ColumnIndex(QStringLiteral("Amt_Paid"))).DataType, TFieldType::dtCurrency);
    EXPECT_EQ(table.Column(table.ColumnIndex(QStringLiteral("Purge_Date"))).DataType, TFieldType::dtDate);
    // ResNo values come back as int, not as a wider or floating type.
    EXPECT_EQ(table.Value(0, table.ColumnIndex(QStringLiteral("ResNo"))).typeId(), QMetaType::Int);
}
} // namespace
