/*
 * Tests the in-memory table TMemTable and its TSV export. Most cases load a five-row fixture
 * through Assign, which takes column definitions and a flat list of values filled in row by row.
 * Sorting with SetIndexFieldNames and hiding records with SetRecordFilter change only which stored
 * record each visible row points to, so the tests read ids in visible order and compare them with
 * the record positions from RecordOf. The table is also a Qt item model, and the tests watch its
 * layout and reset signals, and a QItemSelectionModel on it, to check that views keep their
 * records.
 */
#include "net/uMemTable.h"
#include "net/uTableTsv.h"

#include "TestSupport.h"

#include <QItemSelectionModel>
#include <QSignalSpy>

#include <algorithm>

namespace {
// Bold_ID, Name (text), Datum (date-time), with a null name and names differing only in case.
class MemTableFixture : public ::testing::Test
{
protected:
    // Fifteen values over three columns give five records, and record r holds Bold_ID r + 1, so an
    // id minus one is its stored position.
    void SetUp() override
    {
        const QDateTime day(QDate(2024, 5, 1), QTime(9, 0));
        std::vector<QVariant> values = {
            1,
            QStringLiteral("beta"),
            day,
            2,
            QStringLiteral("Alpha"),
            day.addDays(2),
            3,
            QVariant(),
            day.addDays(1),
            4,
            QStringLiteral("alpha"),
            QVariant(),
            5,
            QStringLiteral("Beta"),
            day,
        };
        FTable.Assign({{QStringLiteral("Bold_ID"), TFieldType::dtInt32},
                       {QStringLiteral("Name"), TFieldType::dtWideString, 255},
                       {QStringLiteral("Datum"), TFieldType::dtDateTime}},
                      std::move(values));
    }

    // Reads column 0 of each visible row, so the list follows the current sort and filter rather
    // than the stored order.
    QList<int> Ids() const
    {
        QList<int> ids;
        for (int row = 0; row < FTable.RecordCount(); ++row)
            ids.append(FTable.AsInteger(row, 0));
        return ids;
    }

    TMemTable FTable;
};

// Index is the text passed to SetIndexFieldNames: column names separated by ';', each with
// optional flags after ':', where the cases use D for descending and N for ignoring case.
struct TSortCase
{
    const char* Name;
    const char* Index;
    QList<int> Expected;
};

class MemTableSort : public MemTableFixture, public ::testing::WithParamInterface<TSortCase>
{
};

TEST_P(MemTableSort, OrdersRowsStablyWithoutCopying)
{
    FTable.SetIndexFieldNames(QString::fromLatin1(GetParam().Index));
    EXPECT_EQ(Ids(), GetParam().Expected);
    // The rows themselves stay where they are; only the order of access changes.
    const int record0 = FTable.RecordOf(Ids().indexOf(1));
    EXPECT_EQ(record0, 0);
    for (int row = 0; row < FTable.RecordCount(); ++row)
        EXPECT_EQ(FTable.RecordOf(row), Ids()[row] - 1) << row;
}

// With Name:N the null name of id 3 comes first, then Alpha and alpha (ids 2, 4), then beta and
// Beta (1, 5). The case-sensitive sort puts capitals first, giving 3, 2, 5, 4, 1. In
// date_then_name the null date of id 4 leads, and ids 1 and 5 tie on both keys, so they keep
// stream order. An unknown column is skipped while a known one after it still applies.
INSTANTIATE_TEST_SUITE_P(
    MemTable, MemTableSort,
    ::testing::Values(TSortCase{"unsorted", "", {1, 2, 3, 4, 5}},
                      // case-insensitive: Alpha/alpha and beta/Beta keep stream order among themselves
                      TSortCase{"name_ascending_nocase", "Name:N", {3, 2, 4, 1, 5}},
                      TSortCase{"name_descending_nocase", "Name:DN", {1, 5, 2, 4, 3}},
                      TSortCase{"lower_case_key", "name:dn", {1, 5, 2, 4, 3}},
                      TSortCase{"case_sensitive", "Name", {3, 2, 5, 4, 1}},
                      TSortCase{"date_then_name", "Datum;Name:DN", {4, 1, 5, 3, 2}},
                      TSortCase{"unknown_column_ignored", "Fehlt:N", {1, 2, 3, 4, 5}},
                      TSortCase{"unknown_then_known", "Fehlt:N;Bold_ID:D", {5, 4, 3, 2, 1}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Under Name:N record 0 (id 1) lands on visible row 3, and RecNo follows it there and back to 0
// once the index is cleared.
TEST_F(MemTableFixture, CurrentRowFollowsItsRecordThroughSorting)
{
    FTable.SetRecNo(0); // Bold_ID 1
    FTable.SetIndexFieldNames(QStringLiteral("Name:N"));
    EXPECT_EQ(FTable.FieldAsInteger(QStringLiteral("bold_id")), 1);
    EXPECT_EQ(FTable.RecNo(), 3);
    FTable.SetIndexFieldNames(QString());
    EXPECT_EQ(FTable.RecNo(), 0);
}

// Assign keeps the index text and applies it to a new column whose name differs only in case; the
// current row goes back to the first.
TEST_F(MemTableFixture, IndexSurvivesNewData)
{
    FTable.SetIndexFieldNames(QStringLiteral("Bold_ID:D"));
    FTable.Assign({{QStringLiteral("BOLD_ID"), TFieldType::dtInt32}}, {7, 9, 8});
    EXPECT_EQ(Ids(), (QList<int>{9, 8, 7}));
    EXPECT_EQ(FTable.IndexFieldNames(), QStringLiteral("Bold_ID:D"));
    EXPECT_EQ(FTable.RecNo(), 0);
}

// On an empty table First leaves RecNo at -1 and Eof is true at once, so such a loop never runs
// its body.
TEST_F(MemTableFixture, WalksRowsWithFirstNextEof)
{
    FTable.SetIndexFieldNames(QStringLiteral("Bold_ID:D"));
    QList<int> seen;
    for (FTable.First(); !FTable.Eof(); FTable.Next())
        seen.append(FTable.FieldAsInteger(QStringLiteral("Bold_ID")));
    EXPECT_EQ(seen, (QList<int>{5, 4, 3, 2, 1}));

    TMemTable empty;
    empty.First();
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecNo(), -1);
}

// Row 2 is id 3, with the null name and the 2 May date. A null reads as empty text, FindColumn
// matches whole names only, and FieldValue throws on an unknown name.
TEST_F(MemTableFixture, FieldsByNameIgnoreCaseAndReportMissingOnes)
{
    FTable.SetRecNo(2);
    EXPECT_TRUE(FTable.FieldIsNull(QStringLiteral("NAME")));
    EXPECT_EQ(FTable.FieldAsString(QStringLiteral("name")), QString());
    EXPECT_EQ(FTable.FieldAsDateTime(QStringLiteral("datum")), QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    EXPECT_EQ(FTable.FindColumn(QStringLiteral("DATUM")), 2);
    EXPECT_EQ(FTable.FindColumn(QStringLiteral("Dat")), -1);
    EXPECT_THROW_MSG((void)FTable.FieldValue(QStringLiteral("Typ")), EFieldNotFound,
                     QStringLiteral("Feld 'Typ' nicht gefunden"));
}

struct TConvertCase
{
    const char* Name;
    QVariant Value;
    QString Text;
    int Integer;
    bool Boolean;
};

class MemTableConvert : public ::testing::TestWithParam<TConvertCase>
{
};

TEST_P(MemTableConvert, ReadsValueAsTextIntegerAndBoolean)
{
    TMemTable table;
    table.Assign({{QStringLiteral("V"), TFieldType::dtUnknown}}, {GetParam().Value});
    EXPECT_EQ(table.AsString(0, 0), GetParam().Text);
    EXPECT_EQ(table.AsInteger(0, 0), GetParam().Integer);
    EXPECT_EQ(table.AsBoolean(0, 0), GetParam().Boolean);
}

// Null reads as empty text, 0 and false; a boolean true reads as the text True and integer 1; the
// double 2.5 reads as integer 2.
INSTANTIATE_TEST_SUITE_P(
    MemTable, MemTableConvert,
    ::testing::Values(TConvertCase{"null", QVariant(), QString(), 0, false},
                      TConvertCase{"integer", QVariant(4711), QStringLiteral("4711"), 4711, true},
                      TConvertCase{"zero", QVariant(0), QStringLiteral("0"), 0, false},
                      // the address book sync reads the type column as text
                      TConvertCase{"text_digit", QVariant(QStringLiteral("1")), QStringLiteral("1"), 1, true},
                      TConvertCase{"text_minus_one", QVariant(QStringLiteral("-1")), QStringLiteral("-1"), -1, true},
                      // text reads as everywhere else: any non-zero number is true
                      TConvertCase{"text_two", QVariant(QStringLiteral(" 2 ")), QStringLiteral(" 2 "), 2, true},
                      TConvertCase{"boolean_true", QVariant(true), QStringLiteral("True"), 1, true},
                      TConvertCase{"int64", QVariant(qlonglong(-7)), QStringLiteral("-7"), -7, true},
                      TConvertCase{"double", QVariant(2.5), QStringLiteral("2.5"), 2, true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// This makes two rows. Text that is no number fails both reads, and 1 << 40 = 1099511627776 fails
// because it does not fit an int.
TEST(MemTable, ConversionErrorsAreGerman)
{
    TMemTable table;
    table.Assign({{QStringLiteral("V"), TFieldType::dtWideString}}, {QStringLiteral("abc"), qlonglong(1) << 40});
    EXPECT_THROW_MSG((void)table.AsInteger(0, 0), EConvertError,
                     QString::fromUtf8("'abc' ist kein gültiger Integerwert"));
    EXPECT_THROW_MSG((void)table.AsBoolean(0, 0), EConvertError,
                     QString::fromUtf8("'abc' ist kein gültiger boolescher Wert"));
    EXPECT_THROW_MSG((void)table.AsInteger(1, 0), EConvertError,
                     QString::fromUtf8("'1099511627776' ist kein gültiger Integerwert"));
}

// A date alone becomes that day at midnight and shows as dd.MM.yyyy text. A time alone is put on
// 30 Dec 1899. Text turns into its UTF-8 bytes but cannot be read as a date-time.
TEST(MemTable, DatesAndBytesConvert)
{
    TMemTable table;
    table.Assign({{QStringLiteral("V"), TFieldType::dtUnknown}},
                 {QDate(2024, 2, 29), QTime(13, 5, 1), QByteArray("\x01\x02", 2), QStringLiteral("Grüße")});
    EXPECT_EQ(table.AsDateTime(0, 0), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_EQ(table.AsString(0, 0), QStringLiteral("29.02.2024"));
    EXPECT_EQ(table.AsDateTime(1, 0), QDateTime(QDate(1899, 12, 30), QTime(13, 5, 1)));
    EXPECT_EQ(table.AsBytes(2, 0), QByteArray("\x01\x02", 2));
    EXPECT_EQ(table.AsBytes(3, 0), QStringLiteral("Grüße").toUtf8());
    EXPECT_THROW((void)table.AsDateTime(3, 0), EConvertError);
}

// The display role gives formatted text while the edit role gives the QDateTime itself. FieldRole
// + n reads field n of the row whatever the column of the index, and a field past the last one is
// invalid.
TEST_F(MemTableFixture, ModelServesTextValuesAndNames)
{
    EXPECT_EQ(FTable.rowCount(), 5);
    EXPECT_EQ(FTable.columnCount(), 3);
    EXPECT_EQ(FTable.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    const QModelIndex cell = FTable.index(0, 2);
    EXPECT_EQ(FTable.data(cell).toString(), QStringLiteral("01.05.2024 09:00:00"));
    EXPECT_EQ(FTable.data(cell, Qt::EditRole).toDateTime(), QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    // Any field of the row through the field roles, as a one-column list needs it.
    EXPECT_EQ(FTable.data(FTable.index(1, 0), TMemTable::FieldRole + 1).toString(), QStringLiteral("Alpha"));
    EXPECT_FALSE(FTable.data(FTable.index(1, 0), TMemTable::FieldRole + 3).isValid());

    QSignalSpy layout(&FTable, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&FTable, &QAbstractItemModel::modelReset);
    // A new sort emits layoutChanged rather than a reset, so views keep their rows; Clear resets
    // the model and drops the columns as well.
    FTable.SetIndexFieldNames(QStringLiteral("Name:N"));
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(FTable.data(FTable.index(0, 0)).toString(), QStringLiteral("3"));
    FTable.Clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(FTable.rowCount(), 0);
    EXPECT_EQ(FTable.columnCount(), 0);
}

// The first id in Selected also becomes the current item, in column 1.
struct TSelectionCase
{
    const char* Name;
    const char* Index;
    QList<int> Selected; // Bold_IDs selected before sorting
};

class MemTableSelection : public MemTableFixture, public ::testing::WithParamInterface<TSelectionCase>
{
};

// The selection is made in stored order. The sort must then announce itself once with
// layoutAboutToBeChanged so the selection model can move its persistent indexes. The selected ids
// are compared after sorting them, since their order follows the view.
TEST_P(MemTableSelection, SelectionAndCurrentItemOfAnotherViewFollowTheirRecords)
{
    QItemSelectionModel selection(&FTable);
    for (const int id : GetParam().Selected)
        selection.select(FTable.index(Ids().indexOf(id), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const int currentId = GetParam().Selected.front();
    selection.setCurrentIndex(FTable.index(Ids().indexOf(currentId), 1), QItemSelectionModel::NoUpdate);
    QSignalSpy aboutToChange(&FTable, &QAbstractItemModel::layoutAboutToBeChanged);

    FTable.SetIndexFieldNames(QString::fromLatin1(GetParam().Index));

    EXPECT_EQ(aboutToChange.count(), 1);
    QList<int> selected;
    for (const QModelIndex& row : selection.selectedRows())
        selected.append(FTable.AsInteger(row.row(), 0));
    std::sort(selected.begin(), selected.end());
    QList<int> expected = GetParam().Selected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);
    EXPECT_EQ(FTable.AsInteger(selection.currentIndex().row(), 0), currentId);
    EXPECT_EQ(selection.currentIndex().column(), 1);
}

INSTANTIATE_TEST_SUITE_P(MemTable, MemTableSelection,
                         ::testing::Values(TSelectionCase{"one_row_by_name", "Name:N", {1}},
                                           TSelectionCase{"two_rows_descending", "Bold_ID:D", {2, 5}},
                                           TSelectionCase{"back_to_order_of_adding", "", {4, 3}},
                                           TSelectionCase{"null_name_first", "Name", {3, 1, 5}}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Id 2 is selected under a date and name sort, and two more sorts follow; the selection must still
// hold id 2 when the stored order returns.
TEST_F(MemTableFixture, SelectionFollowsItsRecordsThroughTwoSorts)
{
    QItemSelectionModel selection(&FTable);
    FTable.SetIndexFieldNames(QStringLiteral("Datum;Name:DN"));
    selection.select(FTable.index(Ids().indexOf(2), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FTable.SetIndexFieldNames(QStringLiteral("Name:N"));
    FTable.SetIndexFieldNames(QString());
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(FTable.AsInteger(selection.selectedRows().front().row(), 0), 2);
}

// Appending a and c under N:N places them in sort order, the current record stays on d, and the
// export lists all four rows in visible order.
TEST(MemTable, AppendRowKeepsIndexAndCurrentRecord)
{
    TMemTable table;
    table.Assign({{QStringLiteral("N"), TFieldType::dtWideString}}, {QStringLiteral("b"), QStringLiteral("d")});
    table.SetIndexFieldNames(QStringLiteral("N:N"));
    table.SetRecNo(1); // "d"
    table.AppendRow({QStringLiteral("a")});
    table.AppendRow({QStringLiteral("c")});
    EXPECT_EQ(table.FieldAsString(QStringLiteral("N")), QStringLiteral("d"));
    EXPECT_EQ(QString::fromUtf8(FormatTableAsTsv(table)), QStringLiteral("N\na\nb\nc\nd\n"));
}

// Shown holds one flag per stored record, in stored order rather than visible order, with 1
// meaning shown; an empty vector means no filter.
struct TRecordFilterCase
{
    const char* Name;
    const char* Index;
    std::vector<uint8_t> Shown;
    QList<int> Expected;
};

class MemTableRecordFilter : public MemTableFixture, public ::testing::WithParamInterface<TRecordFilterCase>
{
};

// Each pass reloads the fixture and clears the index, which Assign would otherwise keep from the
// pass before. Index and filter are then applied in either order, and both orders must show the
// same rows.
TEST_P(MemTableRecordFilter, ShowsTheFlaggedRecordsInIndexOrderWhicheverComesFirst)
{
    const TRecordFilterCase& c = GetParam();
    for (const bool indexFirst : {true, false}) {
        MemTableFixture::SetUp();
        FTable.SetIndexFieldNames(QString());
        if (indexFirst)
            FTable.SetIndexFieldNames(QString::fromLatin1(c.Index));
        FTable.SetRecordFilter(c.Shown);
        if (!indexFirst)
            FTable.SetIndexFieldNames(QString::fromLatin1(c.Index));
        EXPECT_EQ(Ids(), c.Expected) << indexFirst;
        // RecordCount and rowCount count only the shown rows, while TotalRecordCount counts all
        // five; FieldRole with no offset reads field 0, the id.
        EXPECT_EQ(FTable.RecordCount(), c.Expected.size());
        EXPECT_EQ(FTable.rowCount(), c.Expected.size());
        EXPECT_EQ(FTable.TotalRecordCount(), 5);
        EXPECT_EQ(FTable.Filtered(), !c.Shown.empty());
        for (int row = 0; row < FTable.RecordCount(); ++row)
            EXPECT_EQ(FTable.index(row, 0).data(TMemTable::FieldRole).toInt(), c.Expected[row]);
    }
}

// In some_sorted the hidden record 2 is id 3, so the Name:N order 3, 2, 4, 1, 5 loses its first
// entry. A filter that hides every record still counts as filtered, unlike an empty one.
INSTANTIATE_TEST_SUITE_P(MemTable, MemTableRecordFilter,
                         ::testing::Values(TRecordFilterCase{"some_in_order_of_adding", "", {1, 0, 1, 0, 1}, {1, 3, 5}},
                                           TRecordFilterCase{"some_sorted", "Name:N", {1, 1, 0, 1, 1}, {2, 4, 1, 5}},
                                           TRecordFilterCase{
                                               "all_sorted_descending", "Bold_ID:D", {1, 1, 1, 1, 1}, {5, 4, 3, 2, 1}},
                                           TRecordFilterCase{"none", "Name:N", {0, 0, 0, 0, 0}, {}},
                                           TRecordFilterCase{"no_filter", "", {}, {1, 2, 3, 4, 5}}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// {1, 0, 0, 1, 1} keeps id 4 shown, now at row 0. {1, 1, 1, 0, 1} hides id 4, so the current row
// falls to row 0, which is id 3. With nothing shown RecNo is -1 and fields read null. Removing the
// filter then lands on row 0, not on id 1. Each of the four SetRecordFilter calls resets the
// model.
TEST_F(MemTableFixture, CurrentRowStaysOnItsRecordWhileShownElseGoesToTheFirstRow)
{
    FTable.SetIndexFieldNames(QStringLiteral("Name:N")); // 3, 2, 4, 1, 5
    FTable.SetRecNo(2);                                  // Bold_ID 4
    QSignalSpy resets(&FTable, &QAbstractItemModel::modelReset);

    FTable.SetRecordFilter({1, 0, 0, 1, 1}); // 4, 1, 5
    EXPECT_EQ(FTable.RecNo(), 0);
    EXPECT_EQ(FTable.FieldAsInteger(QStringLiteral("Bold_ID")), 4);
    FTable.SetRecordFilter({1, 1, 1, 0, 1}); // 3, 2, 1, 5
    EXPECT_EQ(FTable.RecNo(), 0);
    EXPECT_EQ(FTable.FieldAsInteger(QStringLiteral("Bold_ID")), 3);
    FTable.SetRecNo(2); // Bold_ID 1
    FTable.SetRecordFilter({0, 0, 0, 0, 0});
    EXPECT_EQ(FTable.RecNo(), -1);
    EXPECT_TRUE(FTable.Eof());
    EXPECT_TRUE(FTable.FieldIsNull(QStringLiteral("Name")));
    FTable.SetRecordFilter({});
    EXPECT_EQ(FTable.RecNo(), 0);
    EXPECT_EQ(FTable.FieldAsInteger(QStringLiteral("Bold_ID")), 3);
    EXPECT_EQ(resets.size(), 4);
}

// AppendRow drops the filter but keeps id 2 as the current record. Assign drops a filter too, and
// TotalRecordCount then counts only the new data.
TEST_F(MemTableFixture, NewRowsShowEveryRecordAgain)
{
    FTable.SetRecordFilter({0, 1, 0, 0, 0});
    ASSERT_EQ(Ids(), (QList<int>{2}));
    FTable.AppendRow({6, QStringLiteral("gamma"), QVariant()});
    EXPECT_FALSE(FTable.Filtered());
    EXPECT_EQ(Ids(), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(FTable.FieldAsInteger(QStringLiteral("Bold_ID")), 2);

    FTable.SetRecordFilter({1, 0, 0, 0, 0, 0});
    FTable.Assign({{QStringLiteral("Bold_ID"), TFieldType::dtInt32}}, {7, 8});
    EXPECT_FALSE(FTable.Filtered());
    EXPECT_EQ(Ids(), (QList<int>{7, 8}));
    EXPECT_EQ(FTable.TotalRecordCount(), 2);
}

// --- TSV --------------------------------------------------------------------------------------------------

struct TTsvCase
{
    const char* Name;
    TFieldType Type;
    QVariant Value;
    const char* Text;
};

class MemTableTsv : public ::testing::TestWithParam<TTsvCase>
{
};

TEST_P(MemTableTsv, FormatsValue)
{
    TMemTable table;
    table.Assign({{QStringLiteral("Spalte"), GetParam().Type}}, {GetParam().Value});
    EXPECT_EQ(FormatTableAsTsv(table), QByteArray("Spalte\n") + GetParam().Text + "\n");
}

// Null is written as \N, and a backslash in text is doubled so that the text \N cannot be mistaken
// for a null. Dates use ISO form with a four-digit year, text is UTF-8 even in an ANSI column,
// blobs show only their length, and doubles have no exponent.
INSTANTIATE_TEST_SUITE_P(
    MemTable, MemTableTsv,
    ::testing::Values(TTsvCase{"null", TFieldType::dtWideString, QVariant(), "\\N"},
                      TTsvCase{"empty_text", TFieldType::dtWideString, QVariant(QString()), ""},
                      TTsvCase{"escapes", TFieldType::dtWideMemo, QVariant(QStringLiteral("a\tb\nc\r\nd\\N")),
                               "a\\tb\\nc\\r\\nd\\\\N"},
                      TTsvCase{"umlauts_utf8", TFieldType::dtAnsiString, QVariant(QStringLiteral("Größe €")),
                               "Gr\xC3\xB6\xC3\x9F"
                               "e \xE2\x82\xAC"},
                      TTsvCase{"date_time", TFieldType::dtDateTime,
                               QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6))), "2024-01-02T03:04:05.006"},
                      TTsvCase{"date", TFieldType::dtDate, QVariant(QDate(987, 6, 5)), "0987-06-05"},
                      TTsvCase{"time", TFieldType::dtTime, QVariant(QTime(0, 0, 0, 1)), "00:00:00.001"},
                      TTsvCase{"boolean_false", TFieldType::dtBoolean, QVariant(false), "false"},
                      TTsvCase{"blob", TFieldType::dtBlob, QVariant(QByteArray(1234, 'x')), "<1234 bytes>"},
                      TTsvCase{"empty_blob", TFieldType::dtBlob, QVariant(QByteArray()), "<0 bytes>"},
                      TTsvCase{"integer", TFieldType::dtInt32, QVariant(-2147483647 - 1), "-2147483648"},
                      TTsvCase{"large_double", TFieldType::dtDouble, QVariant(33000000.0), "33000000"},
                      TTsvCase{"currency", TFieldType::dtCurrency, QVariant(1234.5678), "1234.5678"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// An empty table writes just an empty header line. Header names are escaped like values, and rows
// follow the index, so C:D puts 3, 4 before 1, 2.
TEST(MemTable, TsvHeaderAndVisibleOrder)
{
    TMemTable table;
    EXPECT_EQ(FormatTableAsTsv(table), QByteArray("\n"));
    table.Assign({{QStringLiteral("A\tB"), TFieldType::dtInt32}, {QStringLiteral("C"), TFieldType::dtInt32}},
                 {1, 2, 3, 4});
    table.SetIndexFieldNames(QStringLiteral("C:D"));
    EXPECT_EQ(FormatTableAsTsv(table), QByteArray("A\\tB\tC\n3\t4\n1\t2\n"));
}
} // namespace
