/*
 * Tests AssignCurrentRow, which copies the current row of a TMemTable into an object's properties.
 * Columns are matched to properties by name without regard to case, and values are converted to
 * each property's type. A null value, or a table with no row, gives zero for numbers and dates and
 * empty text for strings, while properties without a column keep their value. Text that is no
 * integer raises EConvertError, and a null object raises EAssertionFailed.
 */
#include "TestSupport.h"

#include "core/uExceptions.h"

#include "net/uMemTable.h"
#include "ui/lists/uBoldObjects.h"

namespace {
// Builds a column from a name and a field type through TMemColumn's brace initialisation.
TMemColumn Column(const char* AName, TFieldType AType)
{
    return {QString::fromUtf8(AName), AType};
}

// The columns differ from the property names only in case, as "EMailTelefon" for EmailTelefon and
// "AdressePLZ" for AdressePlz; Organisation has no column and stays empty.
TEST(AssignCurrentRow, FillsPropertiesByColumnNameIgnoringCase)
{
    TMemTable table;
    table.Assign({Column("BOLD_ID", TFieldType::dtInt32), Column("EMailTelefon", TFieldType::dtWideString),
                  Column("AdressePLZ", TFieldType::dtWideString), Column("Typ", TFieldType::dtWideString),
                  Column("FileExtension", TFieldType::dtWideString)},
                 {4711, QStringLiteral("info@example.de"), QStringLiteral("80331"), QStringLiteral("E-Mail"),
                  QStringLiteral(".pdf")});
    TEmailTelephone entry;
    AssignCurrentRow(table, &entry);
    EXPECT_EQ(entry.Bold_ID(), 4711);
    EXPECT_EQ(entry.EmailTelefon(), QStringLiteral("info@example.de"));
    EXPECT_EQ(entry.AdressePlz(), QStringLiteral("80331"));
    EXPECT_EQ(entry.Typ(), QStringLiteral("E-Mail"));
    EXPECT_TRUE(entry.Organisation().isEmpty());
}

// Every property is given a value other than its default first, so the checks show that nulls
// overwrite them rather than leave them.
TEST(AssignCurrentRow, NullGivesZeroForNumbersAndDatesAndEmptyForTexts)
{
    TMemTable table;
    table.Assign({Column("Bold_ID", TFieldType::dtInt32), Column("Typ", TFieldType::dtInt32),
                  Column("Name", TFieldType::dtWideString), Column("CreationDate", TFieldType::dtDateTime)},
                 {QVariant(), QVariant(), QVariant(), QVariant()});
    TFolderObject object;
    object.SetTyp(5);
    object.SetName(QStringLiteral("alt"));
    object.SetCreationDate(100.5);
    AssignCurrentRow(table, &object);
    EXPECT_EQ(object.Bold_ID(), 0);
    EXPECT_EQ(object.Typ(), 0);
    EXPECT_TRUE(object.Name().isEmpty());
    EXPECT_EQ(object.CreationDate(), 0.0);
}

// A table with no row reads like a row of nulls, so the id goes from -1 to 0; with no id column
// the id keeps its starting -1.
TEST(AssignCurrentRow, EmptyTableReadsAsNullAndMissingColumnsKeepTheirValues)
{
    TMemTable empty;
    empty.Assign({Column("Bold_ID", TFieldType::dtInt32)}, {});
    TBoldObject object;
    AssignCurrentRow(empty, &object);
    EXPECT_EQ(object.Bold_ID(), 0);

    TMemTable noId;
    noId.Assign({Column("Name", TFieldType::dtWideString)}, {QStringLiteral("Kunden")});
    TCategory category;
    AssignCurrentRow(noId, &category);
    EXPECT_EQ(category.Bold_ID(), -1);
    EXPECT_EQ(category.Name(), QStringLiteral("Kunden"));
}

// An int column fills the text Name as "42", the text "1" fills the integer Typ as 1, and the date
// column becomes a day count as a double.
TEST(AssignCurrentRow, ConvertsToThePropertyType)
{
    TMemTable table;
    table.Assign({Column("Name", TFieldType::dtInt32), Column("Typ", TFieldType::dtWideString),
                  Column("LastChangeDate", TFieldType::dtDateTime)},
                 {42, QStringLiteral("1"), QDateTime(QDate(2024, 5, 13), QTime(18, 0))});
    TFolderObject object;
    AssignCurrentRow(table, &object);
    EXPECT_EQ(object.Name(), QStringLiteral("42"));
    EXPECT_EQ(object.Typ(), 1);
    // 2024-05-13 is day 45425 after 1899-12-30; 18:00 is three quarters of a day.
    EXPECT_DOUBLE_EQ(object.LastChangeDate(), 45425.75);
    // Converting back gives the original QDateTime, so the date survives the round trip unchanged.
    EXPECT_EQ(TDateTimeToQDateTime(object.LastChangeDate()), QDateTime(QDate(2024, 5, 13), QTime(18, 0)));
}

TEST(AssignCurrentRow, TextThatIsNoIntegerRaises)
{
    TMemTable table;
    table.Assign({Column("Typ", TFieldType::dtWideString)}, {QStringLiteral("Firma")});
    TContact contact;
    // The message quotes the text that could not be read as an integer.
    EXPECT_THROW_MSG(AssignCurrentRow(table, &contact), EConvertError, "'Firma' ist kein gültiger Integerwert");
}

// TBriefcaseTabLinked has its own Name that hides TBriefcaseTab's; the Name column fills only the
// derived one, and the cast to the base shows its Name still empty.
TEST(AssignCurrentRow, LinkedTabFillsItsOwnName)
{
    TMemTable table;
    table.Assign({Column("Bold_ID", TFieldType::dtInt32), Column("Name", TFieldType::dtWideString),
                  Column("Briefcase_Bold_ID", TFieldType::dtInt32), Column("BriefcaseName", TFieldType::dtWideString)},
                 {7201, QStringLiteral("Rechnungen"), 7002, QStringLiteral("Wartung 2024")});
    TBriefcaseTabLinked tab;
    AssignCurrentRow(table, &tab);
    EXPECT_EQ(tab.Name(), QStringLiteral("Rechnungen"));
    EXPECT_TRUE(static_cast<TBriefcaseTab&>(tab).Name().isEmpty());
    EXPECT_EQ(tab.Briefcase_Bold_ID(), 7002);
    EXPECT_EQ(tab.BriefcaseName(), QStringLiteral("Wartung 2024"));
}

// A null object is rejected even though the table has no columns at all.
TEST(AssignCurrentRow, MissingObjectIsAProgrammingError)
{
    TMemTable table;
    EXPECT_THROW_MSG(AssignCurrentRow(table, nullptr), EAssertionFailed, "AssignCurrentRow: object missing");
}

// A fresh object's id is -1, not 0, which is how the earlier tests tell an unset id from a null
// one.
TEST(TBoldObject, StartsWithoutIdAndEmptyProperties)
{
    TContact contact;
    EXPECT_EQ(contact.Bold_ID(), -1);
    EXPECT_EQ(contact.Typ(), 0);
    EXPECT_TRUE(contact.Name1().isEmpty());
}
} // namespace
