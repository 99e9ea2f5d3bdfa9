/*
 * Checks SplitSQLScript, which cuts a script string into its statements, through two parameterized
 * suites. The first feeds well-formed scripts and compares the returned list exactly, with
 * terminators removed. The second feeds scripts that end inside a string, a quoted name, a block
 * comment or a SET TERM command, and expects ESQLScriptError with the given message, so the script
 * is refused as a whole. Each case's Name is both printed by PrintTo and reused as the test-name
 * suffix.
 */
#include "secure/uFirebirdScript.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Script is a UTF-16 literal so that a byte order mark and line ends reach the splitter unchanged;
// an empty Expected means the script holds no statement at all.
struct TSplitCase
{
    const char* Name;
    const char16_t* Script;
    QStringList Expected;
};

void PrintTo(const TSplitCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TSQLScriptSplit : public testing::TestWithParam<TSplitCase>
{
};

TEST_P(TSQLScriptSplit, GivesTheStatementsWithoutTerminators)
{
    EXPECT_EQ(SplitSQLScript(QString::fromUtf16(GetParam().Script)), GetParam().Expected);
}

// The cases pin these rules: a leading byte order mark, blanks, comments and the empty statements
// of ';;' vanish, while line ends inside a statement are kept; a last statement without terminator
// is still returned; after SET TERM ^ the ';' inside the procedure body no longer splits, and the
// SET TERM lines are not returned; 'SET term' in the middle of an UPDATE is not taken as the
// command.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TSQLScriptSplit,
    testing::Values(
        TSplitCase{"Empty", u"", {}},
        TSplitCase{"OnlyCommentsAndBlanks", u"\uFEFF -- nothing\r\n/* at all; */\r\n;;", {}},
        TSplitCase{"WindowsLineEndsAndBom",
                   u"\uFEFFCREATE TABLE meta (\r\n  tag VARCHAR(255) NOT NULL\r\n);\r\nDROP TABLE x;\r\n",
                   {QStringLiteral("CREATE TABLE meta (\r\n  tag VARCHAR(255) NOT NULL\r\n)"),
                    QStringLiteral("DROP TABLE x")}},
        TSplitCase{"LastStatementWithoutTerminator", u"a;b", {QStringLiteral("a"), QStringLiteral("b")}},
        TSplitCase{
            "TerminatorsInsideQuotesAndComments",
            u"INSERT INTO t VALUES ('a;''b'); -- c;d\nSELECT \"x;y\" /* e;f */ FROM t;",
            {QStringLiteral("INSERT INTO t VALUES ('a;''b')"), QStringLiteral("SELECT \"x;y\" /* e;f */ FROM t")}},
        TSplitCase{
            "SetTerm",
            u"SET TERM ^ ;\nCREATE PROCEDURE p AS BEGIN x = 1; END^\nSET TERM ; ^\nSELECT 1 FROM rdb$database;",
            {QStringLiteral("CREATE PROCEDURE p AS BEGIN x = 1; END"), QStringLiteral("SELECT 1 FROM rdb$database")}},
        TSplitCase{
            "SetTermOnlyWhereAStatementBegins", u"UPDATE t SET term = 1;", {QStringLiteral("UPDATE t SET term = 1")}}),
    [](const testing::TestParamInfo<TSplitCase>& AInfo) { return std::string(AInfo.param.Name); });

struct TBadScript
{
    const char* Name;
    const char16_t* Script;
    const char16_t* Error;
};

void PrintTo(const TBadScript& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TSQLScriptBad : public testing::TestWithParam<TBadScript>
{
};

// The (void) discards the list, which the call cannot return once it throws.
TEST_P(TSQLScriptBad, IsRefusedBeforeAnyStatement)
{
    EXPECT_THROW_MSG((void)SplitSQLScript(QString::fromUtf16(GetParam().Script)), ESQLScriptError,
                     QString::fromUtf16(GetParam().Error));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, TSQLScriptBad,
    testing::Values(TBadScript{"OpenString", u"SELECT 'abc FROM t;", u"Ungültiges SQL-Skript: Zeichenkette ohne Ende."},
                    TBadScript{"OpenName", u"SELECT \"abc FROM t;", u"Ungültiges SQL-Skript: Name ohne Ende."},
                    TBadScript{"OpenComment", u"SELECT 1 /* FROM t;", u"Ungültiges SQL-Skript: Kommentar ohne Ende."},
                    TBadScript{"SetTermWithoutEnd", u"SET TERM ^",
                               u"Ungültiges SQL-Skript: SET TERM ohne gültiges Ende."}),
    [](const testing::TestParamInfo<TBadScript>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
