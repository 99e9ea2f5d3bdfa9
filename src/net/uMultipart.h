#pragma once

#include "core/uExceptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

/// A multipart body or content type that cannot be read.
class EMultipartError : public Exception
{
public:
    using Exception::Exception;
};

struct TMimeHeader
{
    QByteArray Name;
    QByteArray Value;
};

/// One body part of a multipart message: its header fields in order and its raw content.
struct TMimePart
{
    QList<TMimeHeader> Headers;
    QByteArray Content;

    /// The first field of that name (letter case ignored) without surrounding white space; empty when absent.
    [[nodiscard]] QByteArray Header(QByteArrayView AName) const;
};

/// One body part of a multipart message as a span of the body it was read from, so that a large part need
/// not be copied.
struct TMimePartSpan
{
    QList<TMimeHeader> Headers;
    qsizetype ContentStart = 0;
    qsizetype ContentSize = 0;
};

/// The first field of that name (letter case ignored); empty when absent.
[[nodiscard]] QByteArray MimeHeaderValue(const QList<TMimeHeader>& AHeaders, QByteArrayView AName);

/// Each part after a line "--" + boundary, its fields, an empty line and the content; the closing delimiter
/// "--" + boundary + "--" after the last. Lines end with CRLF.
[[nodiscard]] QByteArray WriteMultipart(const QByteArray& ABoundary, const QList<TMimePart>& AParts);

/// Splits a multipart body at the boundary; preamble and epilogue are dropped, content is kept byte for byte.
/// Lines may end with CRLF or LF. A body without opening or closing delimiter raises EMultipartError, so a
/// truncated answer never passes as a shorter one.
[[nodiscard]] QList<TMimePart> ReadMultipart(const QByteArray& ABody, const QByteArray& ABoundary);
/// As ReadMultipart, with each part's content left in the body.
[[nodiscard]] QList<TMimePartSpan> ReadMultipartSpans(const QByteArray& ABody, const QByteArray& ABoundary);

/// The media type of a Content-Type value in lower case, without parameters ("multipart/related").
[[nodiscard]] QByteArray MediaType(QByteArrayView AContentType);
/// A parameter of a Content-Type value (name in any case), quoted or not, with quoting removed; empty when
/// absent.
[[nodiscard]] QByteArray ContentTypeParameter(QByteArrayView AContentType, QByteArrayView AName);
/// A Content-ID or "cid:" reference without the "cid:" prefix, angle brackets and surrounding white space.
[[nodiscard]] QByteArray BareContentId(QByteArrayView AId);
