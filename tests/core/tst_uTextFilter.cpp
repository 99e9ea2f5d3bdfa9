// Matching typed words against shown texts: folding case and accents, every word, where the words occur.
#include "core/uTextFilter.h"

#include "TestSupport.h"

namespace {
// One row of the match table: the typed filter, the shown text it is tried on, and whether the
// filter is expected to accept that text.
struct TMatchCase
{
    const char* Name;
    QString Typed;
    QString Shown;
    bool Matches;
};

// Lets gtest print a failing row by its name rather than as a byte dump of its QString fields.
void PrintTo(const TMatchCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TextFilterMatch : public testing::TestWithParam<TMatchCase>
{
};

// Each row is checked three ways: on the raw shown text, on text folded beforehand with
// FoldForFilter, and on that folded text as UTF-8. All three must give the expected answer, so the
// folded paths cannot drift from Matches.
TEST_P(TextFilterMatch, EveryTypedWordMustOccur)
{
    const TMatchCase& c = GetParam();
    const TTextFilter filter(c.Typed);
    EXPECT_EQ(filter.Matches(c.Shown), c.Matches);
    EXPECT_EQ(filter.MatchesFolded(FoldForFilter(c.Shown)), c.Matches);
    EXPECT_EQ(filter.MatchesFoldedUtf8(FoldForFilter(c.Shown).toUtf8()), c.Matches);
}

// The lambda names each row after its Name, e.g.
// Cases/TextFilterMatch.EveryTypedWordMustOccur/PlainWord. The cases expect blank or empty filters
// to accept any text, even an empty one, and a single word not to run across the newline in
// "Meier\nGmbH".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFilterMatch,
    testing::Values(
        TMatchCase{"PlainWord", QStringLiteral("meier"), QStringLiteral("Rechnung Meier GmbH"), true},
        TMatchCase{"UmlautTypedPlain", QStringLiteral("muller"), QStringLiteral("Müller, Hans"), true},
        TMatchCase{"UmlautTypedAsUmlaut", QStringLiteral("MÜLLER"), QStringLiteral("müller"), true},
        TMatchCase{"DecomposedUmlautShown", QStringLiteral("muller"), QStringLiteral("Mu\u0308ller"), true},
        TMatchCase{"DecomposedUmlautTyped", QStringLiteral("mu\u0308l"), QStringLiteral("Müller"), true},
        TMatchCase{"AccentsLeftOff", QStringLiteral("cafe creme"), QStringLiteral("Café Crème"), true},
        TMatchCase{"SharpSAsDoubleS", QStringLiteral("strasse"), QStringLiteral("Brunnenstraße 12"), true},
        TMatchCase{"SharpSTyped", QStringLiteral("STRAßE"), QStringLiteral("Hauptstrasse"), true},
        TMatchCase{"CapitalSharpS", QStringLiteral("strasse"), QStringLiteral("HAUPTSTRA\u1E9EE"), true},
        TMatchCase{"SeveralWordsAnyOrder", QStringLiteral("gmbh  meier"), QStringLiteral("Meier GmbH"), true},
        TMatchCase{"OneWordMissing", QStringLiteral("meier schulz"), QStringLiteral("Meier GmbH"), false},
        TMatchCase{"WordDoesNotSpanTwoTexts", QStringLiteral("meiergmbh"), QStringLiteral("Meier\nGmbH"), false},
        TMatchCase{"TabSeparatesWords", QStringLiteral("meier\tgmbh"), QStringLiteral("GmbH Meier"), true},
        TMatchCase{"DateAsShown", QStringLiteral("17.12.2026"), QStringLiteral("Empfangen: 17.12.2026 09:30:00"), true},
        TMatchCase{"TimeAsShown", QStringLiteral("09:30"), QStringLiteral("Empfangen: 17.12.2026 09:30:00"), true},
        TMatchCase{"OtherDate", QStringLiteral("18.12.2026"), QStringLiteral("17.12.2026 09:30:00"), false},
        TMatchCase{"NoHit", QStringLiteral("xyz"), QStringLiteral("Müller"), false},
        TMatchCase{"EmptyMatchesAll", QString(), QStringLiteral("Müller"), true},
        TMatchCase{"BlanksMatchAll", QStringLiteral("  \t "), QString(), true},
        TMatchCase{"WordInEmptyText", QStringLiteral("a"), QString(), false},
        TMatchCase{"GreekCase", QStringLiteral("ΑΘΗΝΑ"), QStringLiteral("Αθήνα"), true}),
    [](const testing::TestParamInfo<TMatchCase>& AInfo) { return std::string(AInfo.param.Name); });

// One row of the fold table: a text and the exact string FoldForFilter must turn it into.
struct TFoldCase
{
    const char* Name;
    QString Text;
    QString Folded;
};

void PrintTo(const TFoldCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TextFilterFold : public testing::TestWithParam<TFoldCase>
{
};

// The cases expect lower case, umlauts and acute or grave accents dropped, ß as "ss", and letters
// with a stroke such as ł and ø kept. A character outside the BMP passes through whole, and a lone
// combining mark folds to nothing.
TEST_P(TextFilterFold, FoldsCaseAndAccents)
{
    EXPECT_EQ(FoldForFilter(GetParam().Text), GetParam().Folded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFilterFold,
    testing::Values(TFoldCase{"Ascii", QStringLiteral("Meier 12.03.2025"), QStringLiteral("meier 12.03.2025")},
                    TFoldCase{"Umlauts", QStringLiteral("ÄÖÜäöü"), QStringLiteral("aouaou")},
                    TFoldCase{"SharpS", QStringLiteral("Maß"), QStringLiteral("mass")},
                    TFoldCase{"LatinExtended", QStringLiteral("Łódź Ørsted"), QStringLiteral("łodz ørsted")},
                    TFoldCase{"Emoji", QStringLiteral("a\U0001F600b"), QStringLiteral("a\U0001F600b")},
                    TFoldCase{"LoneMark", QStringLiteral("\u0301"), QString()}),
    [](const testing::TestParamInfo<TFoldCase>& AInfo) { return std::string(AInfo.param.Name); });

// Ranges holds the expected start and length of each hit, counted in QString units of the unfolded
// shown text.
struct TFindCase
{
    const char* Name;
    QString Typed;
    QString Shown;
    std::vector<TTextRange> Ranges;
};

void PrintTo(const TFindCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TextFilterFind : public testing::TestWithParam<TFindCase>
{
};

// ASSERT on the size stops the test before the loop could index past the shorter list; the index
// is streamed so a failure names the range.
TEST_P(TextFilterFind, RangesInTheShownText)
{
    const TFindCase& c = GetParam();
    const std::vector<TTextRange> ranges = TTextFilter(c.Typed).Find(c.Shown);
    ASSERT_EQ(ranges.size(), c.Ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].Start, c.Ranges[i].Start) << i;
        EXPECT_EQ(ranges[i].Length, c.Ranges[i].Length) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFilterFind,
    testing::Values(
        TFindCase{"Once", QStringLiteral("meier"), QStringLiteral("Herr Meier"), {{5, 5}}},
        TFindCase{"Twice", QStringLiteral("ab"), QStringLiteral("Ab und ab"), {{0, 2}, {7, 2}}},
        TFindCase{"TwoWordsInOrder", QStringLiteral("und ab"), QStringLiteral("Ab und ab"), {{0, 2}, {3, 3}, {7, 2}}},
        TFindCase{"OverlapsJoined", QStringLiteral("müll ller"), QStringLiteral("Müller"), {{0, 6}}},
        TFindCase{"UmlautInShownText", QStringLiteral("muller"), QStringLiteral("Frau Müller"), {{5, 6}}},
        TFindCase{"DecomposedMarkIncluded", QStringLiteral("mu"), QStringLiteral("Mu\u0308ller"), {{0, 3}}},
        TFindCase{"SharpSIsOneUnit", QStringLiteral("strasse"), QStringLiteral("Straße 1"), {{0, 6}}},
        TFindCase{"HalfOfSharpS", QStringLiteral("as"), QStringLiteral("Maß"), {{1, 2}}},
        TFindCase{"Nothing", QStringLiteral("x"), QStringLiteral("Müller"), {}},
        TFindCase{"EmptyFilter", QString(), QStringLiteral("Müller"), {}}),
    [](const testing::TestParamInfo<TFindCase>& AInfo) { return std::string(AInfo.param.Name); });

// Before and After are two filters typed one after the other; Narrows tells whether After can only
// accept fewer texts than Before.
struct TNarrowCase
{
    const char* Name;
    QString Before;
    QString After;
    bool Narrows;
};

void PrintTo(const TNarrowCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TextFilterNarrow : public testing::TestWithParam<TNarrowCase>
{
};

// After is asked about Before, not the other way round.
TEST_P(TextFilterNarrow, OnlyALongerWordOrAnotherWordNarrows)
{
    const TNarrowCase& c = GetParam();
    EXPECT_EQ(TTextFilter(c.After).Narrows(TTextFilter(c.Before)), c.Narrows);
}

// The cases expect narrowing when each old word still occurs inside a new word, as "eier" does in
// "meier", or when a word is added. An empty filter is narrowed by any word and narrows nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFilterNarrow,
    testing::Values(TNarrowCase{"LetterAdded", QStringLiteral("mei"), QStringLiteral("meie"), true},
                    TNarrowCase{"WordAdded", QStringLiteral("meier"), QStringLiteral("meier gmbh"), true},
                    TNarrowCase{"FromNothing", QString(), QStringLiteral("m"), true},
                    TNarrowCase{"LetterRemoved", QStringLiteral("meie"), QStringLiteral("mei"), false},
                    TNarrowCase{"WordReplaced", QStringLiteral("meier"), QStringLiteral("schulz"), false},
                    TNarrowCase{"LetterInFront", QStringLiteral("eier"), QStringLiteral("meier"), true},
                    TNarrowCase{"ToNothing", QStringLiteral("m"), QString(), false}),
    [](const testing::TestParamInfo<TNarrowCase>& AInfo) { return std::string(AInfo.param.Name); });
} // namespace
