/*
 * Checks the answers that DemoDataAnswer builds for numbered commands. Each table answer must load
 * through LoadDatasetStream into a TMemTable with every column listed for its command, at least a
 * minimum number of rows, and a positive Bold_ID in every row where that column exists. File
 * answers are read with ReadDatasetFile and checked for name, extension and leading bytes. Further
 * tests cover unknown objects, German error texts, untrimmed search text, the sync list, a
 * print-protected PDF and the generated benchmark table.
 */
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"

#include "uDemoData.h"

#include "TestSupport.h"

namespace {
// One parameter row: the command number, the argument text sent with it, the expected column names
// and a lower bound on rows.
struct TCommandCase
{
    const char* Name;
    int Command;
    const char* Expr;
    const char* Columns; // as the command registry lists them, separated by blanks
    int MinRows;
};

class DemoAnswers : public ::testing::TestWithParam<TCommandCase>
{
};

TEST_P(DemoAnswers, LoadWithTheRegisteredColumns)
{
    TMemTable table;
    LoadDatasetStream(DemoDataAnswer(GetParam().Command, QString::fromUtf8(GetParam().Expr)), table);
    // The list is split on single blanks, so a double blank in a column list would produce an
    // empty name that FindColumn must not find, failing the case.
    for (const QString& column : QString::fromLatin1(GetParam().Columns).split(QLatin1Char(' ')))
        EXPECT_GE(table.FindColumn(column), 0) << column.toStdString();
    EXPECT_GE(table.RecordCount(), GetParam().MinRows);
    // The Bold_ID check runs only when that column exists; c36_file_save lists only Name, so it
    // skips this loop.
    if (table.FindColumn(QStringLiteral("Bold_ID")) >= 0) {
        for (table.First(); !table.Eof(); table.Next()) {
            EXPECT_GT(table.FieldAsInteger(QStringLiteral("Bold_ID")), 0);
        }
    }
}

// Column lists shared by several commands, for example cA by commands 1 to 4 and cM by commands 30
// to 35.
constexpr auto cA = "Bold_ID Typ DisplayName";
constexpr auto cC = "Bold_ID Workflowname Absender Empfaenger Betreff WorkflowTyp Empfangen Faelligkeit";
constexpr auto cE = "Bold_ID Typ Name FolderReference FolderReferenceName Editor CreationDate LastChangeDate "
                    "LastChangeUser FolderReferenceID";
constexpr auto cK = "Bold_ID Name Street Zip City District Country Phone1 Phone2 Fax1 Fax2 Mobile1 Mobile2 Email1 "
                    "Email2 IsPostAddress";
constexpr auto cM =
    "Bold_ID Organisation Person AdresseBezeichnung AdresseStrasse AdressePLZ AdresseOrt EMailTelefon Typ";
constexpr auto cR19 = "Bold_ID Name FolderReference UniqueID Description LastChangeDate LastChangeUser CreationDate "
                      "CreationUser DataLastChangeDate DataLastChangeUser FileExtension";

// One command can appear with different arguments to cover both cases: command 5 needs at least
// three rows for "0" and two for "101". An empty Expr is sent as an empty string.
const TCommandCase cCommands[] = {
    {"c01_favourite_contacts", 1, "", cA, 2},
    {"c02_recent_contacts", 2, "", cA, 2},
    {"c03_contact_search", 3, "köhler", cA, 2},
    {"c04_contacts_of_category", 4, "111", cA, 2},
    {"c04_without_category", 4, "0", cA, 1},
    {"c05_category_root", 5, "0", "Bold_ID Name", 3},
    {"c05_category_children", 5, "101", "Bold_ID Name", 2},
    {"c06_inbox", 6, "", cC, 2},
    {"c07_in_progress", 7, "", cC, 2},
    {"c08_started_by_me", 8, "", cC, 2},
    {"c09_follow_ups", 9, "", "Bold_ID Name DueDate", 3},
    {"c10_favourite_objects", 10, "", cE, 3},
    {"c11_recent_objects", 11, "", cE, 3},
    {"c12_object_search", 12, "Vertrag", cE, 1},
    {"c13_objects_of_folder", 13, "8011", cE, 3},
    {"c14_folder_root", 14, "0", "Bold_ID Name Reference Description", 3},
    {"c14_folder_children", 14, "8001", "Bold_ID Name Reference Description", 2},
    {"c17_briefcase_tabs", 17, "7001", "Bold_ID Name", 3},
    {"c18_tab_documents", 18, "7103",
     "Bold_ID Name FolderReference FolderReferenceName Editor CreationDate LastChangeDate LastChangeUser "
     "FolderReferenceID FileExtension",
     2},
    {"c19_document", 19, "6001", cR19, 1},
    {"c20_linked_contacts", 20, "6001",
     "Bold_ID Name1 Name2 Name3 GenuineKind Salutation Title Street Zip City Email1 Email2 SaveAs Phone1 Phone2 "
     "Mobile1 Mobile2",
     2},
    {"c21_linked_tabs", 21, "6001", "Bold_ID Name Briefcase_Bold_ID BriefcaseName", 1},
    {"c22_briefcase", 22, "7001",
     "Bold_ID Name FolderReference UniqueID Description LastChangeDate LastChangeUser CreationDate CreationUser", 1},
    {"c23_workflow", 23, "3001",
     "Bold_ID Name Description DueDate Comments Sender Workflowtype Receiver ReceivedDate WorkflowName", 1},
    {"c24_follow_up", 24, "4001", "Bold_ID Name DueDate Description Closed", 1},
    {"c25_addresses", 25, "2001", cK, 2},
    {"c26_follow_up_objects", 26, "4001", "Bold_ID Name Typ", 7},
    {"c27_person", 27, "1003", "Bold_ID Surname Forename SalutationType Title FunctionName DateOfBirth", 1},
    {"c28_company", 28, "2003", "Bold_ID Name Name1 Name2", 1},
    {"c29_address", 29, "5003", cK, 1},
    {"c30_person_email", 30, "1002", cM, 2},
    {"c31_person_telephone", 31, "1002", cM, 2},
    {"c32_company_email", 32, "2002", cM, 2},
    {"c33_company_telephone", 33, "2002", cM, 2},
    {"c34_local_contact_email", 34, "9001", cM, 2},
    {"c35_local_contact_telephone", 35, "9002", cM, 2},
    {"c36_file_save", 36, "6001", "Name", 1},
    {"c40_sync", 40, "",
     "Bold_ID Typ DisplayName BoldSync_ID Category FirstName LastName APFunction OKName1 OKName2 AdrStreet AdrZip "
     "AdrCity AdrCountry AdrPhone1 AdrPhone2 AdrFax1 AdrFax2 AdrMobile1 AdrMobile2 AdrEMail1 AdrEMail2",
     9},
};

// Each instance is named after its Name field, so those names must be unique and valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(DatasetStream, DemoAnswers, ::testing::ValuesIn(cCommands),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// An unknown object ID yields zero rows, yet the answer still carries the column list.
TEST(DemoAnswers, RecordsOfUnknownObjectsHaveNoRows)
{
    TMemTable table;
    LoadDatasetStream(DemoDataAnswer(19, QStringLiteral("424242")), table);
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_GE(table.FindColumn(QStringLiteral("FileExtension")), 0);
    EXPECT_FALSE(ReadDatasetFile(DemoDataAnswer(37, QStringLiteral("7001"))).has_value()); // a briefcase has no file
}

TEST(DemoAnswers, ServerErrorsAreGermanTexts)
{
    // The result is cast to void because only the thrown Exception and its exact text are checked.
    EXPECT_THROW_MSG((void)DemoDataAnswer(16, QString()), Exception, QStringLiteral("Unbekanntes Kommando 16"));
    EXPECT_THROW_MSG((void)DemoDataAnswer(19, QStringLiteral("abc")), Exception,
                     QString::fromUtf8("Ungültige Objekt-ID: \"abc\""));
}

TEST(DemoAnswers, SearchTextIsTakenAsSent)
{
    // The argument is not trimmed: with a blank before or after "Köhler" one row matches, against
    // two for the bare text. The lower-case "köhler" case above also needs two rows.
    TMemTable table;
    LoadDatasetStream(DemoDataAnswer(3, QStringLiteral(" Köhler")), table); // no contact name has " Köhler"
    EXPECT_EQ(table.RecordCount(), 1);
    // The same table is reused, and the counts 1, 1, 2 show that each load replaces the rows
    // rather than appending them.
    LoadDatasetStream(DemoDataAnswer(3, QStringLiteral("Köhler ")), table);
    EXPECT_EQ(table.RecordCount(), 1);
    LoadDatasetStream(DemoDataAnswer(3, QStringLiteral("Köhler")), table);
    EXPECT_EQ(table.RecordCount(), 2);
}

TEST(DemoAnswers, SyncListHasSeveralRowsForOneContact)
{
    TMemTable table;
    LoadDatasetStream(DemoDataAnswer(40, QString()), table);
    // Counts the rows whose BoldSync_ID is "F2001"; exactly two must exist.
    int rowsOfCompany = 0;
    for (table.First(); !table.Eof(); table.Next())
        if (table.FieldAsString(QStringLiteral("BoldSync_ID")) == QLatin1String("F2001"))
            ++rowsOfCompany;
    EXPECT_EQ(rowsOfCompany, 2);
}

// One file case: the command and argument, the expected extension, and a prefix the content must
// start with.
struct TFileCase
{
    const char* Name;
    int Command;
    const char* Expr;
    const char* Extension;
    // Used as a C string in startsWith, so the comparison stops at the first zero byte; none of
    // the listed prefixes contains one.
    const char* Magic;
};

class DemoFiles : public ::testing::TestWithParam<TFileCase>
{
};

TEST_P(DemoFiles, FirstRowHoldsNameExtensionAndContent)
{
    // ReadDatasetFile returns an empty optional when the answer holds no file, which ASSERT_TRUE
    // stops on before any dereference.
    const auto file = ReadDatasetFile(DemoDataAnswer(GetParam().Command, QString::fromLatin1(GetParam().Expr)));
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->Name.isEmpty());
    EXPECT_EQ(file->Extension, QLatin1String(GetParam().Extension));
    EXPECT_TRUE(file->Content.startsWith(GetParam().Magic));
}

// Command 36 serves both a PDF and a PNG, depending on the object ID.
const TFileCase cFiles[] = {
    {"c36_pdf_three_pages", 36, "6001", ".pdf", "%PDF-1.4"},
    {"c37_pdf_no_print", 37, "6002", ".pdf", "%PDF-1.4"},
    {"c38_pdf_four_pages", 38, "6006", ".pdf", "%PDF-1.4"},
    {"c39_text", 39, "6004", ".txt", "\xEF\xBB\xBFGespr"},
    {"c36_image", 36, "6005", ".png", "\x89PNG"},
};

INSTANTIATE_TEST_SUITE_P(DatasetStream, DemoFiles, ::testing::ValuesIn(cFiles),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(DemoFiles, ProtectedPdfDeniesPrinting)
{
    // Object 6003 is the unprotected counterpart of 6002, both fetched with command 37.
    const auto open = ReadDatasetFile(DemoDataAnswer(37, QStringLiteral("6003")));
    const auto locked = ReadDatasetFile(DemoDataAnswer(37, QStringLiteral("6002")));
    ASSERT_TRUE(open && locked);
    // The unprotected file must carry no encryption dictionary at all.
    EXPECT_FALSE(open->Content.contains("/Encrypt"));
    // Standard security handler with the print (bit 3) and copy (bit 5) permissions cleared.
    EXPECT_TRUE(locked->Content.contains("/Filter /Standard /V 1 /R 2"));
    EXPECT_TRUE(locked->Content.contains("/P -24 "));
}

TEST(DemoFiles, BenchmarkTableHasTheRequestedRows)
{
    TMemTable table;
    // The generated stream has exactly the requested number of rows and always ten columns.
    LoadDatasetStream(MakeFolderObjectsStream(1000), table);
    EXPECT_EQ(table.RecordCount(), 1000);
    EXPECT_EQ(table.ColumnCount(), 10);
}
} // namespace
