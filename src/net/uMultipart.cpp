/*
 * Parses and writes multipart MIME bodies. ReadMultipartSpans finds delimiter lines with
 * FindDelimiter and passes the bytes between two of them to ReadPart, which splits header fields
 * from content through ReadHeaderBlock and records the content as offsets into the body.
 * ReadMultipart copies those spans out, and WriteMultipart builds a body with CRLF line ends.
 * Other helpers take the media type and parameters from a Content-Type value and strip a content
 * id down to its bare form.
 */
#include "uMultipart.h"

namespace {
// ReadMultipartSpans rejects a boundary that is empty or longer than this.
constexpr qsizetype cMaxBoundaryLength = 200;

bool IsBlank(char AChar)
{
    return AChar == ' ' || AChar == '\t';
}

// Strips blanks, CR and LF from both ends; input made only of these gives an empty view.
QByteArrayView Trimmed(QByteArrayView AText)
{
    qsizetype first = 0;
    qsizetype last = AText.size();
    while (first < last && (IsBlank(AText[first]) || AText[first] == '\r' || AText[first] == '\n'))
        ++first;
    while (last > first && (IsBlank(AText[last - 1]) || AText[last - 1] == '\r' || AText[last - 1] == '\n'))
        --last;
    return AText.sliced(first, last - first);
}

/// Where the line after APos starts, when only transport padding stands before its end; -1 otherwise.
/// AAtEnd tells that the body ends right after the padding.
qsizetype SkipToLineEnd(const QByteArray& ABody, qsizetype APos, bool& AAtEnd)
{
    while (APos < ABody.size() && IsBlank(ABody[APos]))
        ++APos;
    AAtEnd = APos == ABody.size();
    if (AAtEnd)
        return APos;
    if (ABody[APos] == '\n')
        return APos + 1;
    if (ABody[APos] == '\r' && APos + 1 < ABody.size() && ABody[APos + 1] == '\n')
        return APos + 2;
    return -1;
}

struct TDelimiter
{
    qsizetype Start = -1; // first byte of the line break before "--", or of "--" at the body's start
    qsizetype Next = -1;  // first byte after the delimiter line
    // True for a "--boundary--" line; Next is then the body's end, so anything after it (the
    // epilogue) is ignored.
    bool Closing = false;
};

/// The next delimiter line at or after AFrom. A "--" + boundary inside a line, or followed by other text,
/// is content.
TDelimiter FindDelimiter(const QByteArray& ABody, const QByteArray& ADash, qsizetype AFrom)
{
    qsizetype pos = AFrom;
    while ((pos = ABody.indexOf(ADash, pos)) >= 0) {
        const bool lineStart = pos == 0 || ABody[pos - 1] == '\n';
        if (lineStart) {
            TDelimiter delimiter;
            delimiter.Start = pos;
            if (pos > 0) {
                // The line break before "--" belongs to the delimiter, so the previous part's
                // content does not end with it.
                delimiter.Start = pos - 1;
                if (pos > 1 && ABody[pos - 2] == '\r')
                    delimiter.Start = pos - 2;
            }
            qsizetype after = pos + ADash.size();
            // A closing delimiter is accepted whatever follows its "--".
            if (ABody.mid(after, 2) == "--") {
                delimiter.Closing = true;
                delimiter.Next = ABody.size();
                return delimiter;
            }
            bool atEnd = false;
            delimiter.Next = SkipToLineEnd(ABody, after, atEnd);
            // A non-closing delimiter that ends the body has no line after it, so the search goes
            // on.
            if (delimiter.Next >= 0 && !atEnd)
                return delimiter;
        }
        // Moving one byte on lets a later occurrence that overlaps this one still be found.
        pos += 1;
    }
    return {};
}

void ReadHeaderBlock(QByteArrayView ABlock, QList<TMimeHeader>& AHeaders)
{
    QList<QByteArray> lines;
    // Lines are split on LF and a trailing CR is dropped, so LF-only and CRLF bodies read alike.
    for (QByteArrayView line : QByteArray(ABlock.data(), ABlock.size()).split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Folded fields continue on lines that start with white space.
        if (IsBlank(line[0]) && !lines.isEmpty())
            lines.last().append(' ').append(Trimmed(line));
        else
            lines.append(line.toByteArray());
    }
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or starting with one, are skipped.
        if (colon <= 0)
            continue;
        AHeaders.append(TMimeHeader{Trimmed(QByteArrayView(line).first(colon)).toByteArray(),
                                    Trimmed(QByteArrayView(line).sliced(colon + 1)).toByteArray()});
    }
}

/// The part between two delimiters; AOffset is where ARaw starts in the body.
TMimePartSpan ReadPart(QByteArrayView ARaw, qsizetype AOffset)
{
    TMimePartSpan part;
    // Without a header/content separator, the content start stays at the raw part's end.
    part.ContentStart = AOffset + ARaw.size();
    qsizetype contentStart = -1;
    qsizetype headerEnd = -1;
    // A part that opens with a line break has no header fields; its content starts right after
    // that break.
    if (ARaw.startsWith("\r\n")) {
        headerEnd = 0;
        contentStart = 2;
    } else if (ARaw.startsWith("\n")) {
        headerEnd = 0;
        contentStart = 1;
    } else {
        const qsizetype crlf = ARaw.indexOf("\r\n\r\n");
        const qsizetype lf = ARaw.indexOf("\n\n");
        // The earlier of the two separators wins. Example: "A: 1\r\n\r\nbody" gives crlf 4, so
        // headerEnd 4, contentStart 8 and ContentSize 12 - 8 = 4.
        if (crlf >= 0 && (lf < 0 || crlf < lf)) {
            headerEnd = crlf;
            contentStart = crlf + 4;
        } else if (lf >= 0) {
            headerEnd = lf;
            contentStart = lf + 2;
        }
    }
    if (headerEnd < 0) {
        // Fields without the empty line: a part without content.
        ReadHeaderBlock(ARaw, part.Headers);
        return part;
    }
    ReadHeaderBlock(ARaw.first(headerEnd), part.Headers);
    part.ContentStart = AOffset + contentStart;
    part.ContentSize = ARaw.size() - contentStart;
    return part;
}
} // namespace

QByteArray MimeHeaderValue(const QList<TMimeHeader>& AHeaders, QByteArrayView AName)
{
    // The first field whose name matches, ignoring case; empty when none matches.
    for (const TMimeHeader& header : AHeaders)
        if (header.Name.compare(AName, Qt::CaseInsensitive) == 0)
            return header.Value;
    return {};
}

QByteArray TMimePart::Header(QByteArrayView AName) const
{
    return MimeHeaderValue(Headers, AName);
}

QByteArray WriteMultipart(const QByteArray& ABoundary, const QList<TMimePart>& AParts)
{
    QByteArray body;
    for (const TMimePart& part : AParts) {
        // Each part is written as delimiter line, fields, empty line and content; the CRLF written
        // after the content is taken by FindDelimiter as the start of the next delimiter, so
        // reading gives back the content unchanged.
        body += "--" + ABoundary + "\r\n";
        for (const TMimeHeader& header : part.Headers)
            body += header.Name + ": " + header.Value + "\r\n";
        body += "\r\n";
        body += part.Content;
        body += "\r\n";
    }
    body += "--" + ABoundary + "--\r\n";
    return body;
}

QList<TMimePart> ReadMultipart(const QByteArray& ABody, const QByteArray& ABoundary)
{
    QList<TMimePart> parts;
    for (TMimePartSpan& span : ReadMultipartSpans(ABody, ABoundary))
        parts.append(TMimePart{std::move(span.Headers), ABody.mid(span.ContentStart, span.ContentSize)});
    return parts;
}

QList<TMimePartSpan> ReadMultipartSpans(const QByteArray& ABody, const QByteArray& ABoundary)
{
    if (ABoundary.isEmpty() || ABoundary.size() > cMaxBoundaryLength)
        throw EMultipartError(QStringLiteral("Ungültige MIME-Nachricht: keine gültige Grenze angegeben"));
    const QByteArray dash = "--" + ABoundary;
    // Anything before the first delimiter line (the preamble) is skipped.
    TDelimiter delimiter = FindDelimiter(ABody, dash, 0);
    if (delimiter.Start < 0)
        throw EMultipartError(QStringLiteral("Ungültige MIME-Nachricht: Anfangsgrenze nicht gefunden"));
    QList<TMimePartSpan> parts;
    // Parts are read until a closing delimiter; if none comes before the body ends, FindDelimiter
    // finds no next delimiter and the loop throws.
    while (!delimiter.Closing) {
        const qsizetype partStart = delimiter.Next;
        const TDelimiter next = FindDelimiter(ABody, dash, partStart);
        if (next.Start < 0)
            throw EMultipartError(QStringLiteral("Ungültige MIME-Nachricht: Endgrenze nicht gefunden"));
        // The delimiter of an empty part may share its line break with the previous delimiter line.
        const qsizetype partEnd = qMax(next.Start, partStart);
        parts.append(ReadPart(QByteArrayView(ABody).sliced(partStart, partEnd - partStart), partStart));
        delimiter = next;
    }
    return parts;
}

QByteArray MediaType(QByteArrayView AContentType)
{
    // Example: "Text/HTML; charset=x" gives "text/html".
    const qsizetype semicolon = AContentType.indexOf(';');
    return Trimmed(semicolon < 0 ? AContentType : AContentType.first(semicolon)).toByteArray().toLower();
}

QByteArray ContentTypeParameter(QByteArrayView AContentType, QByteArrayView AName)
{
    // Example: for `multipart/related; type="a\"b"; boundary=xyz` and AName "boundary", the first
    // pass reads name "type" with value a"b, and the second pass returns "xyz".
    qsizetype pos = AContentType.indexOf(';');
    while (pos >= 0 && pos < AContentType.size()) {
        ++pos; // past ';'
        const qsizetype equals = AContentType.indexOf('=', pos);
        // A ';' with no '=' after it ends the search with an empty result.
        if (equals < 0)
            return {};
        const QByteArrayView name = Trimmed(AContentType.sliced(pos, equals - pos));
        pos = equals + 1;
        while (pos < AContentType.size() && IsBlank(AContentType[pos]))
            ++pos;
        QByteArray value;
        if (pos < AContentType.size() && AContentType[pos] == '"') {
            ++pos;
            while (pos < AContentType.size() && AContentType[pos] != '"') {
                // Inside quotes, a backslash makes the next byte literal.
                if (AContentType[pos] == '\\' && pos + 1 < AContentType.size())
                    ++pos;
                value += AContentType[pos];
                ++pos;
            }
            ++pos; // past the closing quote
            // Any text between the closing quote and the next ';' is skipped.
            const qsizetype semicolon = AContentType.indexOf(';', qMin(pos, AContentType.size()));
            pos = semicolon < 0 ? AContentType.size() : semicolon;
        } else {
            const qsizetype semicolon = AContentType.indexOf(';', pos);
            const qsizetype end = semicolon < 0 ? AContentType.size() : semicolon;
            value = Trimmed(AContentType.sliced(pos, end - pos)).toByteArray();
            pos = end;
        }
        // Names compare without case; the first matching parameter wins.
        if (name.compare(AName, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray BareContentId(QByteArrayView AId)
{
    QByteArrayView id = Trimmed(AId);
    // Example: " cid:<abc@x> " is trimmed, loses "cid:" and then its angle brackets, giving
    // "abc@x".
    if (id.size() >= 4 && id.first(4).compare("cid:", Qt::CaseInsensitive) == 0)
        id = Trimmed(id.sliced(4));
    if (id.startsWith('<') && id.endsWith('>') && id.size() >= 2)
        id = Trimmed(id.sliced(1, id.size() - 2));
    return id.toByteArray();
}
