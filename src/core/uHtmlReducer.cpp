#include "uHtmlReducer.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace {
constexpr int cMaxSpan = 50;
constexpr int cMaxImageSide = 4000;
constexpr qsizetype cMaxImageSource = 2 * 1024 * 1024;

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
    return names.contains(AName) || RuleOf(AName) == TRule::Block;
}

const QHash<QString, char16_t>& NamedEntities()
{
    static const QHash<QString, char16_t> entities = {
        {QStringLiteral("amp"), u'&'},     {QStringLiteral("lt"), u'<'},       {QStringLiteral("gt"), u'>'},
        {QStringLiteral("quot"), u'"'},    {QStringLiteral("apos"), u'\''},    {QStringLiteral("nbsp"), 0xA0},
        {QStringLiteral("auml"), 0xE4},    {QStringLiteral("ouml"), 0xF6},     {QStringLiteral("uuml"), 0xFC},
        {QStringLiteral("Auml"), 0xC4},    {QStringLiteral("Ouml"), 0xD6},     {QStringLiteral("Uuml"), 0xDC},
        {QStringLiteral("szlig"), 0xDF},   {QStringLiteral("euro"), 0x20AC},   {QStringLiteral("copy"), 0xA9},
        {QStringLiteral("reg"), 0xAE},     {QStringLiteral("sect"), 0xA7},     {QStringLiteral("para"), 0xB6},
        {QStringLiteral("deg"), 0xB0},     {QStringLiteral("shy"), 0xAD},      {QStringLiteral("times"), 0xD7},
        {QStringLiteral("divide"), 0xF7},  {QStringLiteral("plusmn"), 0xB1},   {QStringLiteral("middot"), 0xB7},
        {QStringLiteral("laquo"), 0xAB},   {QStringLiteral("raquo"), 0xBB},    {QStringLiteral("ndash"), 0x2013},
        {QStringLiteral("mdash"), 0x2014}, {QStringLiteral("hellip"), 0x2026}, {QStringLiteral("bull"), 0x2022},
        {QStringLiteral("bdquo"), 0x201E}, {QStringLiteral("ldquo"), 0x201C},  {QStringLiteral("rdquo"), 0x201D},
        {QStringLiteral("sbquo"), 0x201A}, {QStringLiteral("lsquo"), 0x2018},  {QStringLiteral("rsquo"), 0x2019},
        {QStringLiteral("eacute"), 0xE9},  {QStringLiteral("egrave"), 0xE8},   {QStringLiteral("agrave"), 0xE0},
        {QStringLiteral("aacute"), 0xE1},  {QStringLiteral("ccedil"), 0xE7},   {QStringLiteral("Eacute"), 0xC9},
        {QStringLiteral("sup2"), 0xB2},    {QStringLiteral("sup3"), 0xB3},     {QStringLiteral("frac12"), 0xBD},
        {QStringLiteral("micro"), 0xB5},   {QStringLiteral("trade"), 0x2122},  {QStringLiteral("ensp"), 0x2002},
        {QStringLiteral("emsp"), 0x2003},  {QStringLiteral("thinsp"), 0x2009}, {QStringLiteral("pound"), 0xA3},
    };
    return entities;
}

/// Replaces character references by their characters; what is no known reference stays as it is.
QString DecodeEntities(QStringView AText)
{
    QString out;
    out.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c != QLatin1Char('&')) {
            out.append(c);
            continue;
        }
        qsizetype end = i + 1;
        // References are short; a bound keeps a long run of letters from being scanned twice.
        while (end < AText.size() && end - i <= 32 && (AText[end].isLetterOrNumber() || AText[end] == u'#'))
            ++end;
        const QStringView body = AText.sliced(i + 1, end - i - 1);
        const bool terminated = end < AText.size() && AText[end] == QLatin1Char(';');
        bool decoded = false;
        if (body.startsWith(u'#') && body.size() > 1) {
            bool ok = false;
            const uint code = body.size() > 2 && (body[1] == u'x' || body[1] == u'X') ? body.sliced(2).toUInt(&ok, 16)
                                                                                      : body.sliced(1).toUInt(&ok, 10);
            // Control characters, surrogates and the replacement-worthy ones become U+FFFD, as browsers do.
            const bool valid = ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
                               (code >= 0x20 || code == 0x09 || code == 0x0A || code == 0x0D) &&
                               !(code >= 0x7F && code < 0xA0);
            const char32_t character = valid ? char32_t(code) : U'\uFFFD';
            out.append(QString::fromUcs4(&character, 1));
            decoded = true;
        } else if (const auto it = NamedEntities().constFind(body.toString()); it != NamedEntities().constEnd()) {
            out.append(QChar(it.value()));
            decoded = true;
        }
        if (decoded) {
            i = terminated ? end : end - 1;
        } else {
            out.append(c);
        }
    }
    return out;
}

struct TAttribute
{
    QString Name;
    QString Value;
};

enum class TTokenKind
{
    Text,
    StartTag,
    EndTag,
    End,
};

struct TToken
{
    TTokenKind Kind = TTokenKind::End;
    /// Lower case for tags, raw (entities not decoded) for text.
    QString Name;
    QStringView Text;
    QList<TAttribute> Attributes;
    bool SelfClosing = false;
};

bool IsAsciiLetter(QChar AChar)
{
    const char16_t c = AChar.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsSpace(QChar AChar)
{
    const char16_t c = AChar.unicode();
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

/// A tolerant tokenizer in the manner of the HTML standard, far simpler: every malformed construct becomes
/// text or is skipped, nothing raises, each character is looked at a bounded number of times.
class THtmlTokenizer
{
public:
    explicit THtmlTokenizer(QStringView AHtml)
        : FHtml(AHtml)
    {}

    TToken Next()
    {
        TToken token;
        while (FPos < FHtml.size()) {
            if (FHtml[FPos] != QLatin1Char('<')) {
                qsizetype end = FHtml.indexOf(QLatin1Char('<'), FPos + 1);
                if (end < 0)
                    end = FHtml.size();
                token.Kind = TTokenKind::Text;
                token.Text = FHtml.sliced(FPos, end - FPos);
                FPos = end;
                return token;
            }
            const QStringView rest = FHtml.sliced(FPos);
            if (rest.startsWith(u"<!--")) {
                const qsizetype end = FHtml.indexOf(u"-->", FPos + 4);
                FPos = end < 0 ? FHtml.size() : end + 3;
                continue;
            }
            if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
                const qsizetype end = FHtml.indexOf(QLatin1Char('>'), FPos + 2);
                FPos = end < 0 ? FHtml.size() : end + 1;
                continue;
            }
            const bool endTag = rest.size() > 2 && rest[1] == QLatin1Char('/') && IsAsciiLetter(rest[2]);
            if (!endTag && !(rest.size() > 1 && IsAsciiLetter(rest[1]))) {
                token.Kind = TTokenKind::Text;
                token.Text = FHtml.sliced(FPos, 1);
                ++FPos;
                return token;
            }
            FPos += endTag ? 2 : 1;
            token.Kind = endTag ? TTokenKind::EndTag : TTokenKind::StartTag;
            token.Name = ReadName();
            ReadAttributes(token);
            return token;
        }
        token.Kind = TTokenKind::End;
        return token;
    }

    /// Skips raw text up to the end tag of that name (or to the end), for script, style and the like.
    void SkipRawText(const QString& AName)
    {
        const QString closing = QStringLiteral("</") + AName;
        while (FPos < FHtml.size()) {
            const qsizetype found = FHtml.indexOf(closing, FPos, Qt::CaseInsensitive);
            if (found < 0) {
                FPos = FHtml.size();
                return;
            }
            FPos = found + closing.size();
            if (FPos >= FHtml.size() || IsSpace(FHtml[FPos]) || FHtml[FPos] == QLatin1Char('>') ||
                FHtml[FPos] == QLatin1Char('/')) {
                const qsizetype end = FHtml.indexOf(QLatin1Char('>'), FPos);
                FPos = end < 0 ? FHtml.size() : end + 1;
                return;
            }
        }
    }

private:
    QString ReadName()
    {
        const qsizetype start = FPos;
        while (FPos < FHtml.size() && !IsSpace(FHtml[FPos]) && FHtml[FPos] != QLatin1Char('>') &&
               FHtml[FPos] != QLatin1Char('/'))
            ++FPos;
        return FHtml.sliced(start, FPos - start).toString().toLower();
    }

    void ReadAttributes(TToken& AToken)
    {
        while (FPos < FHtml.size()) {
            const QChar c = FHtml[FPos];
            if (c == QLatin1Char('>')) {
                ++FPos;
                return;
            }
            if (IsSpace(c)) {
                ++FPos;
                continue;
            }
            if (c == QLatin1Char('/')) {
                ++FPos;
                AToken.SelfClosing = FPos < FHtml.size() && FHtml[FPos] == QLatin1Char('>');
                continue;
            }
            const qsizetype nameStart = FPos;
            while (FPos < FHtml.size() && !IsSpace(FHtml[FPos]) && FHtml[FPos] != QLatin1Char('>') &&
                   FHtml[FPos] != QLatin1Char('/') && (FPos == nameStart || FHtml[FPos] != QLatin1Char('=')))
                ++FPos;
            TAttribute attribute;
            attribute.Name = FHtml.sliced(nameStart, FPos - nameStart).toString().toLower();
            while (FPos < FHtml.size() && IsSpace(FHtml[FPos]))
                ++FPos;
            if (FPos < FHtml.size() && FHtml[FPos] == QLatin1Char('=')) {
                ++FPos;
                while (FPos < FHtml.size() && IsSpace(FHtml[FPos]))
                    ++FPos;
                attribute.Value = ReadValue();
            }
            AToken.Attributes.append(attribute);
        }
    }

    QString ReadValue()
    {
        if (FPos >= FHtml.size())
            return {};
        const QChar quote = FHtml[FPos];
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            qsizetype end = FHtml.indexOf(quote, FPos + 1);
            if (end < 0)
                end = FHtml.size();
            const QStringView value = FHtml.sliced(FPos + 1, end - FPos - 1);
            FPos = qMin(end + 1, FHtml.size());
            return DecodeEntities(value);
        }
        const qsizetype start = FPos;
        while (FPos < FHtml.size() && !IsSpace(FHtml[FPos]) && FHtml[FPos] != QLatin1Char('>'))
            ++FPos;
        return DecodeEntities(FHtml.sliced(start, FPos - start));
    }

    QStringView FHtml;
    qsizetype FPos = 0;
};

bool IsNumberWithin(const QString& AValue, int AMin, int AMax)
{
    bool ok = false;
    const int number = AValue.trimmed().toInt(&ok);
    return ok && number >= AMin && number <= AMax;
}

bool IsDataImage(const QString& ASource)
{
    const QString source = ASource.trimmed();
    // SVG images are documents of their own, with references and scripts.
    return source.size() <= cMaxImageSource && source.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive) &&
           !source.startsWith(QLatin1String("data:image/svg"), Qt::CaseInsensitive);
}

/// Whether the attribute may stay on the element: only those that cannot load, run or style anything.
bool IsAllowedAttribute(const QString& AElement, const TAttribute& AAttribute)
{
    const QString& name = AAttribute.Name;
    const QString& value = AAttribute.Value;
    if (name == QLatin1String("align"))
        return QStringList{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("center"),
                           QStringLiteral("justify")}
            .contains(value.trimmed().toLower());
    if (AElement == QLatin1String("td") || AElement == QLatin1String("th"))
        return (name == QLatin1String("colspan") || name == QLatin1String("rowspan")) &&
               IsNumberWithin(value, 1, cMaxSpan);
    if (AElement == QLatin1String("table"))
        return (name == QLatin1String("border") || name == QLatin1String("cellpadding") ||
                name == QLatin1String("cellspacing")) &&
               IsNumberWithin(value, 0, 20);
    if (AElement == QLatin1String("ol"))
        return (name == QLatin1String("start") && IsNumberWithin(value, 0, 1000000)) ||
               (name == QLatin1String("type") &&
                QStringList{QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("i"),
                            QStringLiteral("I")}
                    .contains(value));
    if (AElement == QLatin1String("img"))
        return (name == QLatin1String("src") && IsDataImage(value)) || name == QLatin1String("alt") ||
               ((name == QLatin1String("width") || name == QLatin1String("height")) &&
                IsNumberWithin(value, 1, cMaxImageSide));
    return false;
}

QString Escaped(const QString& AText)
{
    return AText.toHtmlEscaped();
}

/// Builds the reduced page; gives up (false) as soon as a limit is passed.
class THtmlReducer
{
public:
    THtmlReducer(QStringView AHtml, const THtmlLimits& ALimits)
        : FTokens(AHtml)
        , FLimits(ALimits)
    {}

    bool Run()
    {
        for (TToken token = FTokens.Next(); token.Kind != TTokenKind::End; token = FTokens.Next()) {
            switch (token.Kind) {
            case TTokenKind::Text:
                FOut += Escaped(DecodeEntities(token.Text));
                break;
            case TTokenKind::StartTag:
                if (!Start(token))
                    return false;
                break;
            case TTokenKind::EndTag:
                EndElement(token.Name);
                break;
            case TTokenKind::End:
                break;
            }
        }
        while (!FOpen.isEmpty())
            Pop();
        return true;
    }

    [[nodiscard]] const QString& Html() const { return FOut; }

private:
    bool Start(const TToken& AToken)
    {
        const QString& name = AToken.Name;
        switch (RuleOf(name)) {
        case TRule::RawText:
            if (!AToken.SelfClosing)
                FTokens.SkipRawText(name);
            return true;
        case TRule::Subtree:
            if (!AToken.SelfClosing)
                SkipSubtree(name);
            return true;
        case TRule::Unwrap:
            return true;
        case TRule::Void:
            return Void(AToken);
        case TRule::Block:
            CloseImplied(QStringLiteral("div"));
            return Open(QStringLiteral("div"), {});
        case TRule::Keep:
            break;
        }
        CloseImplied(name);
        if (name == QLatin1String("tr") && Top() != QLatin1String("table"))
            return true;
        if ((name == QLatin1String("td") || name == QLatin1String("th")) && Top() != QLatin1String("tr")) {
            if (Top() != QLatin1String("table"))
                return true;
            if (!Open(QStringLiteral("tr"), {}))
                return false;
        }
        if (!Open(name, AToken.Attributes))
            return false;
        if (AToken.SelfClosing)
            Pop();
        return true;
    }

    bool Void(const TToken& AToken)
    {
        if (++FElements > FLimits.MaxElements)
            return false;
        if (AToken.Name == QLatin1String("img")) {
            const auto source = std::find_if(AToken.Attributes.begin(), AToken.Attributes.end(),
                                             [](const TAttribute& A) { return A.Name == QLatin1String("src"); });
            // An image from anywhere but the page itself stands as its alternative text.
            if (source == AToken.Attributes.end() || !IsDataImage(source->Value)) {
                for (const TAttribute& attribute : AToken.Attributes)
                    if (attribute.Name == QLatin1String("alt"))
                        FOut += Escaped(attribute.Value);
                return true;
            }
        } else if (AToken.Name == QLatin1String("hr")) {
            CloseImplied(AToken.Name);
        }
        FOut += QLatin1Char('<') + AToken.Name + Attributes(AToken) + QLatin1Char('>');
        return true;
    }

    bool Open(const QString& AName, const QList<TAttribute>& AAttributes)
    {
        if (FOpen.size() >= FLimits.MaxDepth || ++FElements > FLimits.MaxElements)
            return false;
        TToken token;
        token.Name = AName;
        token.Attributes = AAttributes;
        FOut += QLatin1Char('<') + AName + Attributes(token) + QLatin1Char('>');
        FOpen.append(AName);
        return true;
    }

    static QString Attributes(const TToken& AToken)
    {
        QString out;
        QStringList seen;
        for (const TAttribute& attribute : AToken.Attributes) {
            if (seen.contains(attribute.Name) || !IsAllowedAttribute(AToken.Name, attribute))
                continue;
            seen.append(attribute.Name);
            out += QLatin1Char(' ') + attribute.Name + QStringLiteral("=\"") + Escaped(attribute.Value.trimmed()) +
                   QLatin1Char('"');
        }
        return out;
    }

    void Pop() { FOut += QStringLiteral("</") + FOpen.takeLast() + QLatin1Char('>'); }

    [[nodiscard]] QString Top() const { return FOpen.isEmpty() ? QString() : FOpen.constLast(); }

    /// Where in the open elements, from the top, the first of ANames stands before any of ABoundaries; -1 if
    /// it does not.
    [[nodiscard]] qsizetype FindOpen(const QStringList& ANames, const QStringList& ABoundaries) const
    {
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
        if (blocks.contains(AName))
            PopTo(FindOpen({QStringLiteral("p")}, scopes));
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
        const TRule rule = RuleOf(AName);
        const QString name = rule == TRule::Block ? QStringLiteral("div") : AName;
        if (rule != TRule::Keep && rule != TRule::Block)
            return;
        // An end tag without its start tag (or beyond a table) is ignored, as browsers do.
        const QStringList boundary =
            name == QLatin1String("table") ? QStringList() : QStringList{QStringLiteral("table")};
        PopTo(FindOpen({name}, boundary));
    }

    void SkipSubtree(const QString& AName)
    {
        int depth = 1;
        for (TToken token = FTokens.Next(); token.Kind != TTokenKind::End; token = FTokens.Next()) {
            if (token.Name != AName)
                continue;
            if (token.Kind == TTokenKind::StartTag && !token.SelfClosing)
                ++depth;
            else if (token.Kind == TTokenKind::EndTag && --depth == 0)
                return;
        }
    }

    THtmlTokenizer FTokens;
    const THtmlLimits& FLimits;
    QString FOut;
    QStringList FOpen;
    int FElements = 0;
};

/// The page's text as a reader sees it: blanks collapsed, a line break after each block.
QString TextOf(QStringView AHtml, qsizetype AMaxSize, bool& ACut)
{
    THtmlTokenizer tokens(AHtml);
    QString text;
    bool blank = true;
    ACut = false;
    for (TToken token = tokens.Next(); token.Kind != TTokenKind::End; token = tokens.Next()) {
        if (text.size() > AMaxSize) {
            ACut = true;
            text.truncate(AMaxSize);
            break;
        }
        if (token.Kind == TTokenKind::Text) {
            for (const QChar c : DecodeEntities(token.Text)) {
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
        if (token.Kind == TTokenKind::StartTag && rule == TRule::RawText && !token.SelfClosing) {
            tokens.SkipRawText(token.Name);
            continue;
        }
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
    return text.trimmed();
}
} // namespace

TReducedHtml ReduceHtml(const QString& AHtml, const THtmlLimits& ALimits)
{
    QString html = AHtml;
    // Qt's import ends a page at its first NUL; nothing after it would be shown.
    html.remove(QChar(0));
    if (html.size() <= ALimits.MaxSize) {
        THtmlReducer reducer(html, ALimits);
        if (reducer.Run())
            return {reducer.Html(), false};
    }
    bool cut = false;
    QString text = TextOf(html, ALimits.MaxTextSize, cut);
    if (cut)
        text += QStringLiteral("\n… (gekürzt)");
    return {PlainTextToHtml(text), true};
}

QString PlainTextToHtml(const QString& AText)
{
    QString text = AText;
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
    if (!AText.contains(QLatin1Char('<')) && !AText.contains(QLatin1Char('&')))
        return AText;
    return PlainTextToHtml(AText);
}
