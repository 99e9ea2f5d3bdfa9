/*
 * Turns outside HTML into a small, well-formed subset, or into escaped plain text when the page
 * passes a limit. ReduceHtml removes NUL characters and, for a page within MaxSize, runs
 * THtmlReducer. The reducer pulls tokens from THtmlTokenizer, decodes and re-escapes text, looks
 * up a TRule for each tag name, and writes only kept elements with their filtered attributes. A
 * stack of open element names lets it close the end tags HTML implies, ignore stray end tags and
 * close whatever is left open at the end. If the page is too large, too deep or has too many
 * elements, TextOf walks the tokens again to collect the readable text, and PlainTextToHtml turns
 * that text into one div per line.
 */
#include "uHtmlReducer.h"

#include "uHtmlTokenizer.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace {
// Upper bound for colspan and rowspan; a larger, zero or non-numeric span is dropped from the
// cell.
constexpr int cMaxSpan = 50;
// Upper bound for an image's width and height attributes; only values from 1 to this survive.
constexpr int cMaxImageSide = 4000;
// Longest data address, in characters (2 * 1024 * 1024 = 2,097,152), that an img may keep as its
// source; a longer one is treated like an outside image and only its alt text is shown.
constexpr qsizetype cMaxImageSource = 2 * 1024 * 1024;

// What the reducer does with an element, chosen by its lowercased tag name.
enum class TRule
{
    /// Kept with its allowed attributes.
    Keep,
    /// Kept, never has content or an end tag.
    Void,
    /// Becomes a div: a block that keeps its line breaks but loses its meaning.
    Block,
    /// The tag goes, its content stays (links, fonts, unknown elements).
    Unwrap,
    /// Tag and content go; the content is raw text up to the end tag.
    RawText,
    /// Tag and everything inside go, to the matching end tag.
    Subtree,
};

const QHash<QString, TRule>& Rules()
{
    // A function-local static, built once on first use; the lambda fills the table so that the
    // static itself can stay const.
    static const QHash<QString, TRule> rules = [] {
        QHash<QString, TRule> r;
        for (const char* name : {"p",   "h1",   "h2", "h3",    "h4",         "h5",  "h6",   "ul",      "ol",  "li",
                                 "dl",  "dt",   "dd", "table", "tr",         "td",  "th",   "caption", "b",   "strong",
                                 "i",   "em",   "u",  "s",     "strike",     "del", "ins",  "sub",     "sup", "small",
                                 "big", "code", "tt", "pre",   "blockquote", "div", "span", "cite",    "q"})
            r.insert(QLatin1String(name), TRule::Keep);
        for (const char* name : {"br", "hr", "img"})
            r.insert(QLatin1String(name), TRule::Void);
        for (const char* name : {"section", "article", "header", "footer", "main", "nav", "aside", "center", "address",
                                 "figure", "figcaption", "form", "fieldset", "details", "summary"})
            r.insert(QLatin1String(name), TRule::Block);
        for (const char* name :
             {"script", "style", "title", "textarea", "xmp", "noscript", "noembed", "noframes", "iframe", "plaintext"})
            r.insert(QLatin1String(name), TRule::RawText);
        for (const char* name :
             {"svg", "math", "object", "applet", "select", "video", "audio", "canvas", "template", "map", "frameset"})
            r.insert(QLatin1String(name), TRule::Subtree);
        return r;
    }();
    return rules;
}

// Any name not in the table, such as a, font or tbody, is unwrapped: the tag disappears and its
// content goes on being reduced.
TRule RuleOf(const QString& AName)
{
    return Rules().value(AName, TRule::Unwrap);
}

/// Elements after which the text goes on in a new line when only the text is shown.
bool BreaksLine(const QString& AName)
{
    static const QStringList names = {
        QStringLiteral("p"),      QStringLiteral("div"),    QStringLiteral("br"),      QStringLiteral("li"),
        QStringLiteral("tr"),     QStringLiteral("dt"),     QStringLiteral("dd"),      QStringLiteral("table"),
        QStringLiteral("ul"),     QStringLiteral("ol"),     QStringLiteral("pre"),     QStringLiteral("blockquote"),
        QStringLiteral("hr"),     QStringLiteral("h1"),     QStringLiteral("h2"),      QStringLiteral("h3"),
        QStringLiteral("h4"),     QStringLiteral("h5"),     QStringLiteral("h6"),      QStringLiteral("caption"),
        QStringLiteral("title"),  QStringLiteral("dl"),     QStringLiteral("section"), QStringLiteral("article"),
        QStringLiteral("header"), QStringLiteral("footer"), QStringLiteral("address"), QStringLiteral("center")};
    // Every Block element breaks the line too, whether or not it is listed here (form, figure,
    // details).
    return names.contains(AName) || RuleOf(AName) == TRule::Block;
}

// A base-10 integer after blanks are trimmed, inside AMin..AMax inclusive; anything toInt rejects,
// such as "2.5" or an empty value, gives false.
bool IsNumberWithin(const QString& AValue, int AMin, int AMax)
{
    bool ok = false;
    const int number = AValue.trimmed().toInt(&ok);
    return ok && number >= AMin && number <= AMax;
}

bool IsDataImage(const QString& ASource)
{
    // Trimmed so that leading blanks do not hide the scheme; the size limit counts the trimmed
    // text.
    const QString source = ASource.trimmed();
    // SVG images are documents of their own, with references and scripts.
    return source.size() <= cMaxImageSource && source.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive) &&
           !source.startsWith(QLatin1String("data:image/svg"), Qt::CaseInsensitive);
}

/// Whether the attribute may stay on the element: only those that cannot load, run or style anything.
bool IsAllowedAttribute(const QString& AElement, const THtmlAttribute& AAttribute)
{
    const QString& name = AAttribute.Name;
    const QString& value = AAttribute.Value;
    // align is checked first for every element, so an align with any other value is dropped even
    // on a cell or a table.
    if (name == QLatin1String("align"))
        return QStringList{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("center"),
                           QStringLiteral("justify")}
            .contains(value.trimmed().toLower());
    // On cells only spans from 1 to cMaxSpan survive: colspan="3" stays, while colspan="0" or "99"
    // goes.
    if (AElement == QLatin1String("td") || AElement == QLatin1String("th"))
        return (name == QLatin1String("colspan") || name == QLatin1String("rowspan")) &&
               IsNumberWithin(value, 1, cMaxSpan);
    if (AElement == QLatin1String("table"))
        return (name == QLatin1String("border") || name == QLatin1String("cellpadding") ||
                name == QLatin1String("cellspacing")) &&
               IsNumberWithin(value, 0, 20);
    // type is compared case-sensitively because "a" and "A" number differently; start allows 0 to
    // a million.
    if (AElement == QLatin1String("ol"))
        return (name == QLatin1String("start") && IsNumberWithin(value, 0, 1000000)) ||
               (name == QLatin1String("type") &&
                QStringList{QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("i"),
                            QStringLiteral("I")}
                    .contains(value));
    // alt is kept with any value, because Attributes escapes every value it writes.
    if (AElement == QLatin1String("img"))
        return (name == QLatin1String("src") && IsDataImage(value)) || name == QLatin1String("alt") ||
               ((name == QLatin1String("width") || name == QLatin1String("height")) &&
                IsNumberWithin(value, 1, cMaxImageSide));
    // Every other attribute, including style, class, href and event handlers, is dropped.
    return false;
}

// The one place that escapes both text and attribute values; QString::toHtmlEscaped replaces <, >,
// & and ".
QString Escaped(const QString& AText)
{
    return AText.toHtmlEscaped();
}

/// Builds the reduced page; gives up (false) as soon as a limit is passed.
class THtmlReducer
{
public:
    // FLimits is held by reference, so the limits must outlive the reducer.
    THtmlReducer(QStringView AHtml, const THtmlLimits& ALimits)
        : FTokens(AHtml)
        , FLimits(ALimits)
    {}

    bool Run()
    {
        for (THtmlToken token = FTokens.Next(); token.Kind != THtmlTokenKind::End; token = FTokens.Next()) {
            switch (token.Kind) {
            case THtmlTokenKind::Text:
                // Decoding before escaping escapes each reference exactly once: "&lt;b&gt;"
                // decodes to "<b>" and is written back as "&lt;b&gt;", while an unknown "&foo;"
                // comes out as "&amp;foo;".
                FOut += Escaped(DecodeEntities(token.Text));
                break;
            case THtmlTokenKind::StartTag:
                // A false from Start means a limit was passed; the partial output is abandoned and
                // ReduceHtml falls back to the text.
                if (!Start(token))
                    return false;
                break;
            case THtmlTokenKind::EndTag:
                // End tags never fail; they can only close elements.
                EndElement(token.Name);
                break;
            case THtmlTokenKind::End:
                break;
            }
        }
        // Closes whatever the page left open, innermost first, so the output is well-formed even
        // for cut-off input.
        while (!FOpen.isEmpty())
            Pop();
        return true;
    }

    [[nodiscard]] const QString& Html() const { return FOut; }

private:
    bool Start(const THtmlToken& AToken)
    {
        const QString& name = AToken.Name;
        switch (RuleOf(name)) {
        case TRule::RawText:
            // SkipRawText also consumes the end tag, so no EndTag token follows for this element.
            if (!AToken.SelfClosing)
                FTokens.SkipRawText(name);
            return true;
        case TRule::Subtree:
            if (!AToken.SelfClosing)
                SkipSubtree(name);
            return true;
        // Only the tag is dropped; its content arrives as later tokens and is reduced as usual.
        case TRule::Unwrap:
            return true;
        case TRule::Void:
            return Void(AToken);
        case TRule::Block:
            // A block is written as a plain div without attributes, and the implied-close rules
            // run as if a div started, so an open p is closed first.
            CloseImplied(QStringLiteral("div"));
            return Open(QStringLiteral("div"), {});
        case TRule::Keep:
            break;
        }
        // Closes an open p, the previous list item, or the previous row or cell before the new
        // element opens.
        CloseImplied(name);
        // A row that is not directly inside a table is dropped; its cells then fall through the
        // check below.
        if (name == QLatin1String("tr") && Top() != QLatin1String("table"))
            return true;
        // A cell directly inside a table gets an implied row: "<table><td>x" becomes
        // "<table><tr><td>x", closed at the end with "</td></tr></table>". A cell anywhere else is
        // dropped and its content kept.
        if ((name == QLatin1String("td") || name == QLatin1String("th")) && Top() != QLatin1String("tr")) {
            if (Top() != QLatin1String("table"))
                return true;
            if (!Open(QStringLiteral("tr"), {}))
                return false;
        }
        // The attributes are filtered in Open, against the real element name.
        if (!Open(name, AToken.Attributes))
            return false;
        // "<p/>" opens and closes at once, so no empty element stays on the stack.
        if (AToken.SelfClosing)
            Pop();
        return true;
    }

    bool Void(const THtmlToken& AToken)
    {
        // Void elements count toward MaxElements but never toward MaxDepth, because they are never
        // pushed on the open stack.
        if (++FElements > FLimits.MaxElements)
            return false;
        if (AToken.Name == QLatin1String("img")) {
            const auto source = std::find_if(AToken.Attributes.begin(), AToken.Attributes.end(),
                                             [](const THtmlAttribute& A) { return A.Name == QLatin1String("src"); });
            // An image from anywhere but the page itself stands as its alternative text.
            if (source == AToken.Attributes.end() || !IsDataImage(source->Value)) {
                // Each alt attribute is written as escaped text; an image without alt leaves
                // nothing behind.
                for (const THtmlAttribute& attribute : AToken.Attributes)
                    if (attribute.Name == QLatin1String("alt"))
                        FOut += Escaped(attribute.Value);
                return true;
            }
        } else if (AToken.Name == QLatin1String("hr")) {
            // An hr ends an open paragraph like any block; br and img do not.
            CloseImplied(AToken.Name);
        }
        // Written with neither a slash nor an end tag.
        FOut += QLatin1Char('<') + AToken.Name + Attributes(AToken) + QLatin1Char('>');
        return true;
    }

    bool Open(const QString& AName, const QList<THtmlAttribute>& AAttributes)
    {
        // Depth counts only the elements written here, implied rows included: with MaxDepth 8,
        // "table tr td table tr td table tr" fills the stack and the next td fails.
        if (FOpen.size() >= FLimits.MaxDepth || ++FElements > FLimits.MaxElements)
            return false;
        // The token exists only so that Attributes can filter by element name.
        THtmlToken token;
        token.Name = AName;
        token.Attributes = AAttributes;
        FOut += QLatin1Char('<') + AName + Attributes(token) + QLatin1Char('>');
        FOpen.append(AName);
        return true;
    }

    static QString Attributes(const THtmlToken& AToken)
    {
        QString out;
        QStringList seen;
        for (const THtmlAttribute& attribute : AToken.Attributes) {
            // Only allowed attributes enter seen, so the first allowed occurrence of a name wins:
            // colspan="99" colspan="2" keeps colspan="2".
            if (seen.contains(attribute.Name) || !IsAllowedAttribute(AToken.Name, attribute))
                continue;
            seen.append(attribute.Name);
            // Values are trimmed to match the trimmed checks and always double-quoted after
            // escaping, which escapes any " inside them.
            out += QLatin1Char(' ') + attribute.Name + QStringLiteral("=\"") + Escaped(attribute.Value.trimmed()) +
                   QLatin1Char('"');
        }
        return out;
    }

    // Writes the end tag of the innermost open element and removes it from the stack; callers must
    // make sure the stack is not empty.
    void Pop() { FOut += QStringLiteral("</") + FOpen.takeLast() + QLatin1Char('>'); }

    // Empty when nothing is open, so comparisons with "table" or "tr" simply fail.
    [[nodiscard]] QString Top() const { return FOpen.isEmpty() ? QString() : FOpen.constLast(); }

    /// Where in the open elements, from the top, the first of ANames stands before any of ABoundaries; -1 if
    /// it does not.
    [[nodiscard]] qsizetype FindOpen(const QStringList& ANames, const QStringList& ABoundaries) const
    {
        // Searches from the innermost element outward.
        for (qsizetype i = FOpen.size() - 1; i >= 0; --i) {
            if (ANames.contains(FOpen.at(i)))
                return i;
            if (ABoundaries.contains(FOpen.at(i)))
                return -1;
        }
        return -1;
    }

    void PopTo(qsizetype AIndex)
    {
        // Pops the element at AIndex and everything opened after it; -1 (nothing found) pops
        // nothing.
        while (AIndex >= 0 && FOpen.size() > AIndex)
            Pop();
    }

    /// The end tags HTML leaves out: a new item ends the last one, a new block ends an open paragraph.
    void CloseImplied(const QString& AName)
    {
        static const QStringList cells = {QStringLiteral("td"), QStringLiteral("th")};
        static const QStringList lists = {QStringLiteral("ul"), QStringLiteral("ol")};
        static const QStringList tables = {QStringLiteral("table")};
        static const QStringList blocks = {QStringLiteral("p"),   QStringLiteral("div"), QStringLiteral("h1"),
                                           QStringLiteral("h2"),  QStringLiteral("h3"),  QStringLiteral("h4"),
                                           QStringLiteral("h5"),  QStringLiteral("h6"),  QStringLiteral("ul"),
                                           QStringLiteral("ol"),  QStringLiteral("dl"),  QStringLiteral("table"),
                                           QStringLiteral("pre"), QStringLiteral("hr"),  QStringLiteral("blockquote"),
                                           QStringLiteral("li"),  QStringLiteral("tr"),  QStringLiteral("td"),
                                           QStringLiteral("th"),  QStringLiteral("dt"),  QStringLiteral("dd")};
        static const QStringList scopes = {
            QStringLiteral("td"),    QStringLiteral("th"),         QStringLiteral("li"),
            QStringLiteral("dd"),    QStringLiteral("dt"),         QStringLiteral("div"),
            QStringLiteral("table"), QStringLiteral("blockquote"), QStringLiteral("caption")};
        // A new block closes the nearest open p, and anything opened inside it, unless one of
        // scopes stands between them: "<p><b>a<ul>" writes "</b></p>" before "<ul>".
        if (blocks.contains(AName))
            PopTo(FindOpen({QStringLiteral("p")}, scopes));
        // Nested lists keep their items: in "<ul><li>a<ul><li>b" the inner li meets the inner ul
        // before the outer li, so nothing is closed.
        if (AName == QLatin1String("li"))
            PopTo(FindOpen({QStringLiteral("li")}, lists));
        else if (AName == QLatin1String("dt") || AName == QLatin1String("dd"))
            PopTo(FindOpen({QStringLiteral("dt"), QStringLiteral("dd")}, {QStringLiteral("dl")}));
        else if (AName == QLatin1String("tr"))
            PopTo(FindOpen({QStringLiteral("tr")}, tables));
        else if (cells.contains(AName))
            PopTo(FindOpen(cells, {QStringLiteral("tr"), QStringLiteral("table")}));
    }

    void EndElement(const QString& AName)
    {
        // A block's end tag closes the nearest div, because its start tag was written as a div.
        const TRule rule = RuleOf(AName);
        const QString name = rule == TRule::Block ? QStringLiteral("div") : AName;
        // End tags of unwrapped, void, raw-text and subtree elements change nothing; those of
        // raw-text and subtree elements are normally already consumed while skipping.
        if (rule != TRule::Keep && rule != TRule::Block)
            return;
        // An end tag without its start tag (or beyond a table) is ignored, as browsers do.
        const QStringList boundary =
            name == QLatin1String("table") ? QStringList() : QStringList{QStringLiteral("table")};
        // Everything opened after the match is closed with it: "<b><i>x</b>" writes "</i></b>",
        // and a later "</i>" finds nothing and is ignored.
        PopTo(FindOpen({name}, boundary));
    }

    void SkipSubtree(const QString& AName)
    {
        // Nested starts of the same name are counted, so "<svg><svg></svg></svg>" is skipped
        // whole; other tags inside are ignored, and without a matching end tag the rest of the
        // page is skipped.
        int depth = 1;
        for (THtmlToken token = FTokens.Next(); token.Kind != THtmlTokenKind::End; token = FTokens.Next()) {
            if (token.Name != AName)
                continue;
            if (token.Kind == THtmlTokenKind::StartTag && !token.SelfClosing)
                ++depth;
            else if (token.Kind == THtmlTokenKind::EndTag && --depth == 0)
                return;
        }
    }

    THtmlTokenizer FTokens;
    const THtmlLimits& FLimits;
    QString FOut;
    // Names of the elements written and not yet closed, innermost last: only Keep elements, divs
    // from blocks and implied rows.
    QStringList FOpen;
    // Elements written so far, void ones and implied rows included, compared with MaxElements.
    int FElements = 0;
};

/// The page's text as a reader sees it: blanks collapsed, a line break after each block.
QString TextOf(QStringView AHtml, qsizetype AMaxSize, bool& ACut)
{
    THtmlTokenizer tokens(AHtml);
    QString text;
    // Starts true so that leading blanks are dropped; true whenever the text ends in a blank or a
    // line break.
    bool blank = true;
    ACut = false;
    for (THtmlToken token = tokens.Next(); token.Kind != THtmlTokenKind::End; token = tokens.Next()) {
        // The check runs before each token, so the text can run past AMaxSize by one token before
        // it is cut back; the check after the loop covers the last token.
        if (text.size() > AMaxSize) {
            ACut = true;
            text.truncate(AMaxSize);
            break;
        }
        if (token.Kind == THtmlTokenKind::Text) {
            for (const QChar c : DecodeEntities(token.Text)) {
                // Any Unicode space collapses into one blank, except the no-break space U+00A0
                // (from &nbsp;), which is kept as a character.
                if (c.isSpace() && c != QChar(0xA0)) {
                    if (!blank)
                        text += QLatin1Char(' ');
                    blank = true;
                } else {
                    text += c;
                    blank = false;
                }
            }
            continue;
        }
        const TRule rule = RuleOf(token.Name);
        // Only raw-text elements are skipped here; the content of every other element, whatever
        // its rule, counts as text.
        if (token.Kind == THtmlTokenKind::StartTag && rule == TRule::RawText && !token.SelfClosing) {
            tokens.SkipRawText(token.Name);
            continue;
        }
        // Start and end tags alike break the line, but never twice in a row: "<p>a</p><p>b</p>"
        // gives "a\nb".
        if (BreaksLine(token.Name) && !text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
            if (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            text += QLatin1Char('\n');
            blank = true;
        } else if ((token.Name == QLatin1String("td") || token.Name == QLatin1String("th")) && !blank) {
            text += QLatin1Char(' ');
            blank = true;
        }
    }
    if (text.size() > AMaxSize) {
        ACut = true;
        text.truncate(AMaxSize);
    }
    // Trimming drops the final line break and the blanks at either end; it runs after the cut, so
    // the result can be a little shorter than AMaxSize.
    return text.trimmed();
}
} // namespace

TReducedHtml ReduceHtml(const QString& AHtml, const THtmlLimits& ALimits)
{
    QString html = AHtml;
    // Qt's import ends a page at its first NUL; nothing after it would be shown.
    html.remove(QChar(0));
    // A page over MaxSize is not reduced at all and goes straight to its text.
    if (html.size() <= ALimits.MaxSize) {
        THtmlReducer reducer(html, ALimits);
        // Run fails when MaxDepth or MaxElements is passed; its partial output is then discarded.
        if (reducer.Run())
            return {reducer.Html(), false};
    }
    bool cut = false;
    QString text = TextOf(html, ALimits.MaxTextSize, cut);
    // The note is added after the cut, so truncation never removes it.
    if (cut)
        text += QStringLiteral("\n… (gekürzt)");
    // TextOnly is set whether or not the text was cut.
    return {PlainTextToHtml(text), true};
}

QString PlainTextToHtml(const QString& AText)
{
    QString text = AText;
    // CRLF is handled before a lone CR, so "\r\n" gives one line break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString html;
    html.reserve(text.size() + text.size() / 4);
    // A block per line: the layout of many short blocks stays quick where one long block with breaks does not.
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        QString escaped = line.toString().toHtmlEscaped();
        // Blanks in a row stay as they are, and an empty line keeps its height.
        escaped.replace(QStringLiteral("  "), QStringLiteral("&nbsp; "));
        html += QStringLiteral("<div>") + (escaped.isEmpty() ? QStringLiteral("&nbsp;") : escaped) +
                QStringLiteral("</div>");
    }
    return html;
}

QString PlainToolTip(const QString& AText)
{
    // Text without "<" or "&" is returned untouched; any other text goes through PlainTextToHtml,
    // even if it would not show as HTML.
    if (!AText.contains(QLatin1Char('<')) && !AText.contains(QLatin1Char('&')))
        return AText;
    return PlainTextToHtml(AText);
}
