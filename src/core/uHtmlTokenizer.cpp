/*
 * Splits HTML into text runs, start tags and end tags for the reducer, and decodes character
 * references. THtmlTokenizer keeps one read position over the input: Next returns the next text
 * run or tag and skips comments, declarations and processing instructions, while SkipRawText lets
 * the caller jump past the content of elements such as script. Tag and attribute names come back
 * lowercased, and attribute values are decoded here, while text runs are left for the caller to
 * decode with DecodeEntities. Malformed input never fails: an unterminated construct simply runs
 * to the end of the input.
 */
#include "uHtmlTokenizer.h"

#include <QHash>

namespace {
// Each name maps to a single UTF-16 unit; the lookup is case-sensitive, so "Auml" and "auml"
// differ, and any name not listed stays literal text.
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

// Only an ASCII letter after "<" or "</" starts a tag, so "a < b" and "<3" stay text.
bool IsAsciiLetter(QChar AChar)
{
    const char16_t c = AChar.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The HTML whitespace set, narrower than QChar::isSpace: a no-break space inside a tag is part of
// a name or value.
bool IsSpace(QChar AChar)
{
    const char16_t c = AChar.unicode();
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}
} // namespace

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
        // The ";" is optional: "&amp" followed by a blank decodes too, and when the ";" is present
        // it is consumed with the reference.
        const bool terminated = end < AText.size() && AText[end] == QLatin1Char(';');
        bool decoded = false;
        // A numeric reference always yields one character: "&#65;" and "&#x41;" give "A", while
        // "&#0;", "&#128;", "&#xD800;" or a number too large for toUInt give U+FFFD.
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
            // Resumes after the ";" when there is one, otherwise at the first character after the
            // name or number.
            i = terminated ? end : end - 1;
        } else {
            // An unrecognised reference keeps its "&", and its remaining characters are copied as
            // plain text by the following iterations.
            out.append(c);
        }
    }
    return out;
}

THtmlToken THtmlTokenizer::Next()
{
    THtmlToken token;
    while (FPos < FHtml.size()) {
        if (FHtml[FPos] != QLatin1Char('<')) {
            // A text run ends before the next "<" and is returned undecoded.
            qsizetype end = FHtml.indexOf(QLatin1Char('<'), FPos + 1);
            if (end < 0)
                end = FHtml.size();
            token.Kind = THtmlTokenKind::Text;
            token.Text = FHtml.sliced(FPos, end - FPos);
            FPos = end;
            return token;
        }
        const QStringView rest = FHtml.sliced(FPos);
        // A comment runs to the first "-->"; without one, the rest of the input is dropped.
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = FHtml.indexOf(u"-->", FPos + 4);
            FPos = end < 0 ? FHtml.size() : end + 3;
            continue;
        }
        // Doctypes, CDATA sections and processing instructions end at the first ">" and yield no
        // token.
        if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
            const qsizetype end = FHtml.indexOf(QLatin1Char('>'), FPos + 2);
            FPos = end < 0 ? FHtml.size() : end + 1;
            continue;
        }
        const bool endTag = rest.size() > 2 && rest[1] == QLatin1Char('/') && IsAsciiLetter(rest[2]);
        // A "<" that starts no tag comes back as a one-character text token, which the reducer
        // escapes.
        if (!endTag && !(rest.size() > 1 && IsAsciiLetter(rest[1]))) {
            token.Kind = THtmlTokenKind::Text;
            token.Text = FHtml.sliced(FPos, 1);
            ++FPos;
            return token;
        }
        // End tags have their attributes read as well, so the position moves past the ">"; only
        // the name is used.
        FPos += endTag ? 2 : 1;
        token.Kind = endTag ? THtmlTokenKind::EndTag : THtmlTokenKind::StartTag;
        token.Name = ReadName();
        ReadAttributes(token);
        return token;
    }
    // Once the input is used up, every call returns End.
    token.Kind = THtmlTokenKind::End;
    return token;
}

void THtmlTokenizer::SkipRawText(const QString& AName)
{
    // Matched case-insensitively, since AName comes lowercased from ReadName while the page may
    // write "</SCRIPT>".
    const QString closing = QStringLiteral("</") + AName;
    while (FPos < FHtml.size()) {
        const qsizetype found = FHtml.indexOf(closing, FPos, Qt::CaseInsensitive);
        // Without an end tag, everything to the end of the input is raw text.
        if (found < 0) {
            FPos = FHtml.size();
            return;
        }
        FPos = found + closing.size();
        // The match must end the name: "</scriptx" inside a script does not end it, and the search
        // goes on after it.
        if (FPos >= FHtml.size() || IsSpace(FHtml[FPos]) || FHtml[FPos] == QLatin1Char('>') ||
            FHtml[FPos] == QLatin1Char('/')) {
            const qsizetype end = FHtml.indexOf(QLatin1Char('>'), FPos);
            // The end tag is consumed through its ">", so no EndTag token follows; with no ">" the
            // rest of the input goes.
            FPos = end < 0 ? FHtml.size() : end + 1;
            return;
        }
    }
}

QString THtmlTokenizer::ReadName()
{
    const qsizetype start = FPos;
    // A name stops at whitespace, ">" or "/" and is lowercased, so rule lookups need only one
    // spelling.
    while (FPos < FHtml.size() && !IsSpace(FHtml[FPos]) && FHtml[FPos] != QLatin1Char('>') &&
           FHtml[FPos] != QLatin1Char('/'))
        ++FPos;
    return FHtml.sliced(start, FPos - start).toString().toLower();
}

void THtmlTokenizer::ReadAttributes(THtmlToken& AToken)
{
    // Reads until the tag's ">" is consumed; a tag cut off by the end of input just ends there.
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
            // Each "/" sets the flag anew, so the last "/" decides: only one directly before ">"
            // leaves the tag self-closing.
            AToken.SelfClosing = FPos < FHtml.size() && FHtml[FPos] == QLatin1Char('>');
            continue;
        }
        const qsizetype nameStart = FPos;
        // An "=" in first place is taken as part of the name, so each pass consumes at least one
        // character and a stray "=" cannot stall the loop.
        while (FPos < FHtml.size() && !IsSpace(FHtml[FPos]) && FHtml[FPos] != QLatin1Char('>') &&
               FHtml[FPos] != QLatin1Char('/') && (FPos == nameStart || FHtml[FPos] != QLatin1Char('=')))
            ++FPos;
        THtmlAttribute attribute;
        attribute.Name = FHtml.sliced(nameStart, FPos - nameStart).toString().toLower();
        while (FPos < FHtml.size() && IsSpace(FHtml[FPos]))
            ++FPos;
        if (FPos < FHtml.size() && FHtml[FPos] == QLatin1Char('=')) {
            ++FPos;
            while (FPos < FHtml.size() && IsSpace(FHtml[FPos]))
                ++FPos;
            // An attribute without "=" keeps an empty value.
            attribute.Value = ReadValue();
        }
        // Duplicates are all kept in order; the reducer decides which one survives.
        AToken.Attributes.append(attribute);
    }
}

QString THtmlTokenizer::ReadValue()
{
    if (FPos >= FHtml.size())
        return {};
    const QChar quote = FHtml[FPos];
    if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
        // A quoted value runs to the same quote or to the end of input; qMin keeps the position
        // inside the input when the closing quote is missing.
        qsizetype end = FHtml.indexOf(quote, FPos + 1);
        if (end < 0)
            end = FHtml.size();
        const QStringView value = FHtml.sliced(FPos + 1, end - FPos - 1);
        FPos = qMin(end + 1, FHtml.size());
        // Values are decoded here, so the reducer checks and escapes the literal text.
        return DecodeEntities(value);
    }
    const qsizetype start = FPos;
    // An unquoted value ends only at whitespace or ">": in src=a/> the "/" belongs to the value,
    // and the tag is not self-closing.
    while (FPos < FHtml.size() && !IsSpace(FHtml[FPos]) && FHtml[FPos] != QLatin1Char('>'))
        ++FPos;
    return DecodeEntities(FHtml.sliced(start, FPos - start));
}
