/*
 * Checks how settings values are turned into stored text and read back: booleans, integers,
 * date-times and tag names, plus the plain integer and boolean readers behind them. Each
 * parameterized suite pairs an input text with the reading it must give or the error it must
 * raise. Two further tests check that fresh settings records start at zero and that copies of them
 * are independent.
 */
#include "core/uConvert.h"
#include "core/uExceptions.h"
#include "core/uSettings.h"

#include "TestSupport.h"

#include <QTimeZone>

namespace {
// One stored boolean text and its reading; name only labels the generated test.
struct BooleanCase
{
    const char* name;
    const char* text;
    bool expected;
};

class DecodeBoolean : public ::testing::TestWithParam<BooleanCase>
{
};

TEST_P(DecodeBoolean, ReadsStoredText)
{
    EXPECT_EQ(DecodeMetaBoolean(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Any number other than zero reads true: "-1", "2", "0.5" and even a thirty-digit value. "0",
// "0.0" and "+0" read false, and the words true and false match in any mix of case.
INSTANTIATE_TEST_SUITE_P(
    Settings, DecodeBoolean,
    ::testing::Values(BooleanCase{"minus_one", "-1", true}, BooleanCase{"zero", "0", false},
                      BooleanCase{"one", "1", true}, BooleanCase{"two", "2", true},
                      BooleanCase{"true_lower", "true", true}, BooleanCase{"true_mixed", "TrUe", true},
                      BooleanCase{"false_upper", "FALSE", false}, BooleanCase{"zero_fraction", "0.0", false},
                      BooleanCase{"fraction", "0.5", true}, BooleanCase{"huge", "123456789012345678901234567890", true},
                      BooleanCase{"plus_zero", "+0", false}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

// Anything that is neither a number nor true/false raises EConvertError instead of silently
// reading false, including the empty text and a lone minus.
TEST(Settings, BooleanRefusesOtherWords)
{
    for (const char* text : {"yes", "", "1a", "wahr", "-"})
        EXPECT_THROW((void)DecodeMetaBoolean(QString::fromUtf8(text)), EConvertError) << text;
}

// True is written as "-1", not "1"; the reader above also takes "-1" as true, so a written value
// reads back unchanged.
TEST(Settings, BooleanEncodesAsMinusOneAndZero)
{
    EXPECT_EQ(EncodeMetaBoolean(true), QStringLiteral("-1"));
    EXPECT_EQ(EncodeMetaBoolean(false), QStringLiteral("0"));
}

// Both int32 ends must survive the round trip. "2147483648" is one past INT32_MAX and must be
// refused rather than wrapped, and neither fractions nor hex prefixes are read.
TEST(Settings, IntegerRoundTripsAndRefusesText)
{
    for (int32_t value : {0, 10, -1, 55001, INT32_MAX, INT32_MIN})
        EXPECT_EQ(DecodeMetaInteger(EncodeMetaInteger(value)), value);
    EXPECT_EQ(EncodeMetaInteger(-42), QStringLiteral("-42"));
    for (const char* text : {"", "abc", "1.5", "2147483648", "0x10"})
        EXPECT_THROW((void)DecodeMetaInteger(QString::fromUtf8(text)), EConvertError) << text;
}

// One row drives both StrToInt and StrToBool; Integer and Boolean are only compared when the
// matching Is flag is set, otherwise the call must throw.
struct TConvertCase
{
    const char* Name;
    const char* Text;
    bool IsInteger;
    int32_t Integer;
    bool IsBoolean;
    bool Boolean;
};

class Convert : public testing::TestWithParam<TConvertCase>
{
};

// The expected messages are built with arg, so each error must quote the input text verbatim
// inside the fixed sentence.
TEST_P(Convert, OneReadingAndOneMessageForIntegersAndBooleans)
{
    const TConvertCase& c = GetParam();
    const QString text = QString::fromUtf8(c.Text);
    if (c.IsInteger)
        EXPECT_EQ(StrToInt(text), c.Integer);
    else
        EXPECT_THROW_MSG((void)StrToInt(text), EConvertError,
                         QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
    if (c.IsBoolean)
        EXPECT_EQ(StrToBool(text), c.Boolean);
    else
        EXPECT_THROW_MSG((void)StrToBool(text), EConvertError,
                         QStringLiteral("'%1' ist kein gültiger boolescher Wert").arg(text));
}

// Blanks around a number are accepted (" 45 " gives 45). 1099511627776 is 2^40 and overflows
// int32, so StrToInt refuses it while StrToBool still reads it true as a nonzero number; "0.0"
// likewise is no integer but reads false.
INSTANTIATE_TEST_SUITE_P(Settings, Convert,
                         testing::Values(TConvertCase{"MinusOne", "-1", true, -1, true, true},
                                         TConvertCase{"Zero", "0", true, 0, true, false},
                                         TConvertCase{"Blanks", " 45 ", true, 45, true, true},
                                         TConvertCase{"Largest", "2147483647", true, 2147483647, true, true},
                                         TConvertCase{"TooLarge", "1099511627776", false, 0, true, true},
                                         TConvertCase{"Fraction", "0.0", false, 0, true, false},
                                         TConvertCase{"TrueWord", "TRUE", false, 0, true, true},
                                         TConvertCase{"FalseWord", "false", false, 0, true, false},
                                         TConvertCase{"Word", "abc", false, 0, false, false},
                                         TConvertCase{"Empty", "", false, 0, false, false},
                                         TConvertCase{"LowerCaseError", "fehler: Lizenz", false, 0, false, false}),
                         [](const testing::TestParamInfo<TConvertCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

// 08:30:00.789 UTC, handed over in local time, is written as 08:30:00.000Z: converted to UTC with
// the milliseconds dropped. Reading ".456Z" also yields whole seconds, and a dotted day-month-year
// text is refused.
TEST(Settings, DateTimeIsUtcWithoutMilliseconds)
{
    const QDateTime utc(QDate(2024, 5, 17), QTime(8, 30, 0, 789), Qt::UTC);
    EXPECT_EQ(EncodeMetaDateTime(utc.toLocalTime()), QStringLiteral("2024-05-17T08:30:00.000Z"));
    const QDateTime back = DecodeMetaDateTime(QStringLiteral("2024-05-17T08:30:00.456Z"));
    EXPECT_EQ(back.toUTC(), QDateTime(QDate(2024, 5, 17), QTime(8, 30, 0), Qt::UTC));
    EXPECT_EQ(back.time().msec(), 0);
    EXPECT_THROW((void)DecodeMetaDateTime(QStringLiteral("17.05.2024")), EConvertError);
}

// The whole tag is upper-cased, so the first expectation only holds if cTagSettingsUseStyle is
// spelled in capitals.
TEST(Settings, TagsAreUpperCased)
{
    EXPECT_EQ(NormalizeMetaTag(QStringLiteral("settingsusestyle")), QString::fromLatin1(cTagSettingsUseStyle));
    EXPECT_EQ(NormalizeMetaTag(QStringLiteral("SortOrderfamListWorkflows")),
              QStringLiteral("SORTORDERFAMLISTWORKFLOWS"));
}

// Default-constructed records hold zero numbers, false flags, empty strings and
// gimDefaultOnlyTopID.
TEST(Settings, FreshRecordsAreZero)
{
    const TSettings settings;
    EXPECT_EQ(settings.LockAppTimeout, 0);
    EXPECT_FALSE(settings.SyncOnLogin);
    EXPECT_EQ(settings.GlobalIDMode, TGlobalIDMode::gimDefaultOnlyTopID);
    const TConnectionSettings connection;
    EXPECT_TRUE(connection.Server.isEmpty());
    EXPECT_EQ(connection.Port, 0);
    EXPECT_FALSE(connection.UseSSL);
}

// Changing the copy's Password leaves the original untouched, and inequality sees that one field's
// difference.
TEST(Settings, RecordsCopyByValue)
{
    TConnectionSettings a;
    a.Server = QStringLiteral("https://dms.example");
    a.Password = QStringLiteral("geheim");
    TConnectionSettings b = a;
    b.Password = QStringLiteral("anders");
    EXPECT_EQ(a.Password, QStringLiteral("geheim"));
    EXPECT_NE(a, b);
}
} // namespace
