// The reduction of outside HTML to what a text view shows safely: the allow-list, the limits and the text
// that stands in when a page goes beyond them.
#include "core/uHtmlReducer.h"

#include "TestSupport.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <functional>

namespace {
// Short helper so the shape builders below stay readable.
QString Repeated(const QString& APart, int ACount)
{
    return APart.repeated(ACount);
}

/// The deepest nesting of elements in HTML as the reducer writes it (every start tag has its end tag, except
/// the void ones).
int NestingDepth(const QString& AHtml)
{
    // Captures an optional slash and a lowercase tag name; it relies on the reducer writing
    // lowercase tags.
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-z0-9]+)[^>]*>"));
    // These have no end tag, so counting them would unbalance the depth.
    static const QStringList voids = {QStringLiteral("br"), QStringLiteral("hr"), QStringLiteral("img")};
    int depth = 0;
    int deepest = 0;
    for (auto it = tag.globalMatch(AHtml); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (voids.contains(match.captured(2)))
            continue;
        // A start tag goes one level deeper, an end tag one level back.
        depth += match.captured(1).isEmpty() ? 1 : -1;
        // Dropping below zero means an end tag without its start tag.
        EXPECT_GE(depth, 0) << AHtml.left(200).toStdString();
        deepest = qMax(deepest, depth);
    }
    // Back at zero at the end means every opened element was closed.
    EXPECT_EQ(depth, 0) << "not well-formed";
    return deepest;
}

struct THostileShape
{
    const char* Name;
    // A function, so the very large inputs are only built when their test runs.
    std::function<QString()> Html;
    // Whether the reducer is expected to give up on markup and return plain text.
    bool TextOnly;
    /// Text that must still be shown.
    QString Shown;
};

void PrintTo(const THostileShape& AShape, std::ostream* AOut)
{
    *AOut << AShape.Name;
}

class HtmlReducerShapes : public testing::TestWithParam<THostileShape>
{
};

// Every shape must match its expected fallback, stay within THtmlLimits().MaxDepth, and still show
// its text after QTextDocument imports and lays it out.
TEST_P(HtmlReducerShapes, RendersOrFallsBackToItsText)
{
    const QString html = GetParam().Html();
    const TReducedHtml reduced = ReduceHtml(html);
    EXPECT_EQ(reduced.TextOnly, GetParam().TextOnly);
    EXPECT_LE(NestingDepth(reduced.Html), THtmlLimits().MaxDepth);
    if (reduced.TextOnly) {
        // Matches any "<" that does not begin "<div>" or "</div>", so the text-only form may hold
        // div blocks but no other tag.
        static const QRegularExpression anyTag(QStringLiteral("<(?!/?div>)"));
        EXPECT_FALSE(reduced.Html.contains(anyTag)) << reduced.Html.left(300).toStdString();
    }
    // Qt's import and layout of the result come back, and the text is there.
    QTextDocument document;
    document.setHtml(reduced.Html);
    document.setTextWidth(600);
    // A positive height shows the layout finished and produced content.
    EXPECT_GT(document.size().height(), 0);
    EXPECT_TRUE(document.toPlainText().contains(GetParam().Shown));
}

// Each level nests three elements, table, tr and td, so depth 2 gives 6 levels and depth 30 gives
// 90.
QString NestedTables(int ADepth)
{
    return Repeated(QStringLiteral("<table><tr><td>"), ADepth) + QStringLiteral("innen") +
           Repeated(QStringLiteral("</td></tr></table>"), ADepth);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HtmlReducerShapes,
    testing::Values(
        THostileShape{"Invoice",
                      [] {
                          // An ordinary page with a doctype, head, entities and a table must stay
                          // rendered.
                          return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>T</title>"
                                                "</head><body><h1>Rechnung</h1><p>Betrag: <b>12&nbsp;&euro;</b></p>"
                                                "<table border=1><tr><th>Pos</th><th>Text</th></tr><tr><td>1</td>"
                                                "<td>Beratung</td></tr></table></body></html>");
                      },
                      false, QStringLiteral("Beratung")},
        THostileShape{"TwoNestedTables", [] { return NestedTables(2); }, false, QStringLiteral("innen")},
        THostileShape{"ThirtyNestedTables", [] { return NestedTables(30); }, true, QStringLiteral("innen")},
        THostileShape{"ThreeThousandNestedTables", [] { return NestedTables(3000); }, true, QStringLiteral("innen")},
        THostileShape{"UnclosedNestedTables", [] { return Repeated(QStringLiteral("<table><tr><td>x"), 3000); }, true,
                      QStringLiteral("x")},
        THostileShape{"DeepDivs",
                      [] {
                          // 100000 nested divs, far past any depth limit, must fall back to text
                          // without failing.
                          return Repeated(QStringLiteral("<div>"), 100000) + QStringLiteral("tief") +
                                 Repeated(QStringLiteral("</div>"), 100000);
                      },
                      true, QStringLiteral("tief")},
        THostileShape{"ListWithinLimits",
                      [] {
                          // The items are not closed, but each one closes the one before, so the
                          // nesting stays shallow and the list is rendered.
                          return QStringLiteral("<ul>") + Repeated(QStringLiteral("<li>Punkt"), 1000) +
                                 QStringLiteral("</ul>");
                      },
                      false, QStringLiteral("Punkt")},
        THostileShape{"LongList",
                      [] {
                          // 200000 items nest only two deep, yet the result is still expected in
                          // text-only form.
                          return QStringLiteral("<ul>") + Repeated(QStringLiteral("<li>Punkt</li>"), 200000) +
                                 QStringLiteral("</ul>");
                      },
                      true, QStringLiteral("Punkt")},
        THostileShape{"DeepInlineEmphasis",
                      [] { return Repeated(QStringLiteral("<b><i>"), 5000) + QStringLiteral("fett"); }, true,
                      QStringLiteral("fett")},
        THostileShape{"HugeText", [] { return Repeated(QStringLiteral("Text "), 300000); }, true,
                      QStringLiteral("(gekürzt)")}),
    [](const testing::TestParamInfo<THostileShape>& AInfo) { return std::string(AInfo.param.Name); });

TEST(HtmlReducer, TextOnlyKeepsTheLinesOfBlocksAndEscapesMarkup)
{
    // 20 nested tables force the text-only form; the escaped tags must come back as literal text,
    // not markup.
    const TReducedHtml reduced = ReduceHtml(NestedTables(20) + QStringLiteral("<p>&lt;b&gt;x&lt;/b&gt;</p><p>y</p>"));
    ASSERT_TRUE(reduced.TextOnly);
    QTextDocument document;
    document.setHtml(reduced.Html);
    // Each block ends up on its own line and "<b>x</b>" is shown as text, not bold.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("innen\n<b>x</b>\ny"));
}

struct TAllowCase
{
    const char* Name;
    QString Html;
    QString Reduced;
};

void PrintTo(const TAllowCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class HtmlReducerAllowList : public testing::TestWithParam<TAllowCase>
{
};

// Every case stays rendered, and the output must match the expected string exactly.
TEST_P(HtmlReducerAllowList, KeepsOnlyWhatIsAllowed)
{
    const TReducedHtml reduced = ReduceHtml(GetParam().Html);
    EXPECT_FALSE(reduced.TextOnly);
    EXPECT_EQ(reduced.Html, GetParam().Reduced);
}

// Links keep only their text, images stay only as non-SVG data URLs with their allowed attributes
// or else become their alt text, scripts, styles and SVG go with their content, forms become divs,
// open elements close each other or at the end, table bodies and rowspan are dropped, and unknown
// or lone entities are escaped.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlReducerAllowList,
    testing::Values(
        TAllowCase{"StyleAndEvents", QStringLiteral("<p style=\"color:red\" class=x onclick='a()'>a</p>"),
                   QStringLiteral("<p>a</p>")},
        TAllowCase{"LinkLosesItsTarget", QStringLiteral("<a href='https://e'>Bitte hier neu anmelden</a>"),
                   QStringLiteral("Bitte hier neu anmelden")},
        TAllowCase{"FileImageBecomesItsText", QStringLiteral("<img src='file:///etc/passwd' alt='Bild'>"),
                   QStringLiteral("Bild")},
        TAllowCase{"RemoteImageGoes", QStringLiteral("<img src=http://example.org/b.png>"), QString()},
        TAllowCase{"SvgDataImageGoes", QStringLiteral("<img src='data:image/svg+xml,<svg/>' alt=s>"),
                   QStringLiteral("s")},
        TAllowCase{"DataImageStays", QStringLiteral("<img src=\"data:image/png;base64,AAAA\" width=10 onerror=x>"),
                   QStringLiteral("<img src=\"data:image/png;base64,AAAA\" width=\"10\">")},
        TAllowCase{"ScriptStyleAndLinkGo",
                   QStringLiteral("<script>document.write('<b>x</b>')</script><style>p{}</style>"
                                  "<link rel=stylesheet href=http://e/a.css>c"),
                   QStringLiteral("c")},
        TAllowCase{"ScriptEndInsideAString", QStringLiteral("<SCRIPT>a='</scriptx>'</Script >d"), QStringLiteral("d")},
        TAllowCase{"SvgGoesWithItsContent", QStringLiteral("<svg><svg></svg><a href=x>s</a></svg>t"),
                   QStringLiteral("t")},
        TAllowCase{"FormTurnsIntoABlock", QStringLiteral("<form action=http://e><input name=p>f</form>"),
                   QStringLiteral("<div>f</div>")},
        TAllowCase{"ItemsCloseEachOther", QStringLiteral("<ul><li>a<li>b</ul>"),
                   QStringLiteral("<ul><li>a</li><li>b</li></ul>")},
        TAllowCase{"ParagraphsCloseEachOther", QStringLiteral("<p>a<p>b"), QStringLiteral("<p>a</p><p>b</p>")},
        TAllowCase{"CellsAndRowsCloseEachOther", QStringLiteral("<table><tr><td colspan=2>a<td>b<tr><td>c</table>"),
                   QStringLiteral("<table><tr><td colspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></table>")},
        TAllowCase{"BodyOfATableIsLeftOut",
                   QStringLiteral("<table><tbody><tr><th rowspan=9999>a</th></tr></tbody></table>"),
                   QStringLiteral("<table><tr><th>a</th></tr></table>")},
        TAllowCase{"CellWithoutRowGetsOne", QStringLiteral("<table><td>a</table>"),
                   QStringLiteral("<table><tr><td>a</td></tr></table>")},
        TAllowCase{"CellOutsideATableIsText", QStringLiteral("<td>x</td>"), QStringLiteral("x")},
        TAllowCase{"StrayEndTag", QStringLiteral("</div>x</b>"), QStringLiteral("x")},
        TAllowCase{"UpperCaseAndAlignment", QStringLiteral("<P ALIGN=CENTER>z</P>"),
                   QStringLiteral("<p align=\"CENTER\">z</p>")},
        TAllowCase{"Entities", QStringLiteral("&auml;&lt;b&gt;&#x41;&#0;&unknown; & ;"),
                   QStringLiteral("ä&lt;b&gt;A\uFFFD&amp;unknown; &amp; ;")},
        TAllowCase{"CommentsAndDeclarations", QStringLiteral("<!DOCTYPE html><!-- <b>c</b> --><?xml x?>d"),
                   QStringLiteral("d")},
        TAllowCase{"LoneAngleBrackets", QStringLiteral("a < b > c <3"), QStringLiteral("a &lt; b &gt; c &lt;3")},
        TAllowCase{"QuotedAttributeWithTagInside", QStringLiteral("<p title='<b>'>e</p>"), QStringLiteral("<p>e</p>")},
        TAllowCase{"UnclosedElementsAreClosed", QStringLiteral("<h1><i>a"), QStringLiteral("<h1><i>a</i></h1>")},
        TAllowCase{"NulIsDropped", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("ab")}),
    [](const testing::TestParamInfo<TAllowCase>& AInfo) { return std::string(AInfo.param.Name); });

struct TToolTipCase
{
    const char* Name;
    QString Text;
};

void PrintTo(const TToolTipCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class PlainToolTips : public testing::TestWithParam<TToolTipCase>
{
};

// Whatever PlainToolTip returns must show the original text character for character.
TEST_P(PlainToolTips, ShowTheTextLiterally)
{
    const QString tip = PlainToolTip(GetParam().Text);
    // As QToolTip decides: rich text when it looks like it.
    QString shown = tip;
    // Follows QToolTip's decision: when the tip looks like rich text it is shown as HTML, so it is
    // compared after import.
    if (Qt::mightBeRichText(tip)) {
        QTextDocument document;
        document.setHtml(tip);
        shown = document.toPlainText();
    }
    EXPECT_EQ(shown, GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Texts, PlainToolTips,
                         testing::Values(TToolTipCase{"Bold", QStringLiteral("<b>x</b>")},
                                         TToolTipCase{"Link", QStringLiteral("<a href='https://e'>link</a>")},
                                         TToolTipCase{"Image", QStringLiteral("<img src='file:///etc/passwd'>")},
                                         TToolTipCase{"Plain", QStringLiteral("Müller & Söhne")},
                                         TToolTipCase{"Entity", QStringLiteral("a &lt; b")},
                                         TToolTipCase{"Lines", QStringLiteral("<i>a</i>\nb")}),
                         [](const testing::TestParamInfo<TToolTipCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

TEST(PlainToolTips, LeavesPlainTextAsItIs)
{
    // Text without markup comes back unchanged, not escaped or wrapped.
    EXPECT_EQ(PlainToolTip(QStringLiteral("Rechnung 2024")), QStringLiteral("Rechnung 2024"));
}
} // namespace
