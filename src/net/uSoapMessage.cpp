/*
 * Builds and reads the HTTP bodies of this client's SOAP calls. PackSoapMessage wraps an envelope
 * as plain text/xml, or as multipart/related when attachments go along. UnpackSoapSpans is the one
 * reader of incoming bodies: it finds the root part and records the other parts as spans into the
 * body. UnpackSoapMessage and the two ReadSoapAnswer overloads then copy or cut bytes out of those
 * spans. The three Build functions fix the parameters of Login, Logout and Request and add an
 * Accept field after packing. InterpretSoapAnswer checks the HTTP status, the media type and the
 * answer element, then sorts the body's children into the answer.
 */
#include "uSoapMessage.h"

#include <QUuid>

namespace {
constexpr auto cRootPartUri = "urn:quenor:soap-rootpart";

// Uppercase UUID without braces (36 characters with dashes); the request's data set uses it as its
// Content-ID, and aDataSet points to it as "cid:" plus the same text.
QByteArray NewGuidText()
{
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
}
} // namespace

// Case-insensitive and the first match wins; a missing field gives an empty array, as a field with
// an empty value does.
QByteArray TSoapHttpMessage::Header(QByteArrayView AName) const
{
    for (const TMimeHeader& header : Headers)
        if (header.Name.compare(AName, Qt::CaseInsensitive) == 0)
            return header.Value;
    return {};
}

TSoapHttpMessage PackSoapMessage(const QString& AAction, const QByteArray& AEnvelope,
                                 const QList<TSoapAttachment>& AAttachments)
{
    TSoapHttpMessage message;
    if (!AAction.isEmpty())
        message.Headers.append(TMimeHeader{"SOAPAction", AAction.toUtf8()});
    if (AAttachments.isEmpty()) {
        message.Headers.append(TMimeHeader{"Content-Type", "text/xml; charset=utf-8"});
        message.Body = AEnvelope;
        return message;
    }
    // QUuid::Id128 gives 32 hex digits without braces or dashes, so each message gets its own
    // boundary.
    const QByteArray boundary = "MIME_boundary_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    message.Headers.append(TMimeHeader{"Content-Type", "multipart/related; boundary=" + boundary});
    message.Headers.append(TMimeHeader{"MIME-Version", "1.0"});

    QList<TMimePart> parts;
    TMimePart root;
    root.Headers.append(TMimeHeader{"Content-Type", "text/xml; charset=utf-8"});
    // At HTTP level the action goes unquoted; inside the root part it is wrapped in double quotes.
    if (!AAction.isEmpty())
        root.Headers.append(TMimeHeader{"SOAPAction", '"' + AAction.toUtf8() + '"'});
    // The fixed URN names the root part both as its Content-ID (in angle brackets) and as its
    // Content-Location.
    root.Headers.append(TMimeHeader{"Content-ID", QByteArray("<") + cRootPartUri + ">"});
    root.Headers.append(TMimeHeader{"Content-Location", cRootPartUri});
    root.Headers.append(TMimeHeader{"Content-Length", QByteArray::number(AEnvelope.size())});
    root.Content = AEnvelope;
    parts.append(root);
    // Each attachment keeps its own type and transfer encoding. Its Content-ID gets angle brackets
    // here, since TSoapAttachment stores it bare.
    for (const TSoapAttachment& attachment : AAttachments) {
        TMimePart part;
        part.Headers.append(TMimeHeader{"Content-ID", '<' + attachment.ContentId + '>'});
        part.Headers.append(TMimeHeader{"Content-Length", QByteArray::number(attachment.Content.size())});
        part.Headers.append(TMimeHeader{"Content-Type", attachment.ContentType});
        part.Headers.append(TMimeHeader{"Content-transfer-encoding", attachment.TransferEncoding});
        part.Content = attachment.Content;
        parts.append(part);
    }
    message.Body = WriteMultipart(boundary, parts);
    return message;
}

namespace {
/// A SOAP message unpacked as spans: the envelope copied, the attachments left in the body.
struct TSoapPackageSpans
{
    QByteArray Envelope;
    QHash<QByteArray, TMimePartSpan> Attachments;
};

TSoapPackageSpans UnpackSoapSpans(const QByteArray& AContentType, const QByteArray& ABody)
{
    TSoapPackageSpans package;
    // Any media type other than multipart/related counts as a bare envelope: the whole body is
    // copied, and there are no attachments.
    if (MediaType(AContentType) != "multipart/related") {
        package.Envelope = ABody;
        return package;
    }
    QList<TMimePartSpan> parts = ReadMultipartSpans(ABody, ContentTypeParameter(AContentType, "boundary"));
    if (parts.isEmpty())
        throw EMultipartError(QStringLiteral("Ungültige MIME-Nachricht: keine Teile"));
    const QByteArray start = BareContentId(ContentTypeParameter(AContentType, "start"));
    // Without a "start" parameter the first part is the root. With one, no part whose Content-ID
    // matches is an error; the header's brackets are not needed, since both sides go through
    // BareContentId.
    qsizetype root = 0;
    if (!start.isEmpty()) {
        root = -1;
        for (qsizetype i = 0; i < parts.size() && root < 0; ++i)
            if (BareContentId(MimeHeaderValue(parts[i].Headers, "Content-ID")) == start)
                root = i;
        if (root < 0)
            throw EMultipartError(QStringLiteral("Ungültige MIME-Nachricht: Wurzelteil nicht gefunden"));
    }
    package.Envelope = ABody.mid(parts[root].ContentStart, parts[root].ContentSize);
    // The root, parts without a Content-ID and later parts that repeat an earlier ID are skipped,
    // so the first part with a given ID wins. Moving out of parts is possible because the list is
    // not read again.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray id = BareContentId(MimeHeaderValue(parts[i].Headers, "Content-ID"));
        if (i != root && !id.isEmpty() && !package.Attachments.contains(id))
            package.Attachments.insert(id, std::move(parts[i]));
    }
    return package;
}
} // namespace

TSoapPackage UnpackSoapMessage(const QByteArray& AContentType, const QByteArray& ABody)
{
    TSoapPackageSpans spans = UnpackSoapSpans(AContentType, ABody);
    TSoapPackage package;
    package.Envelope = std::move(spans.Envelope);
    // Each span becomes its own copy of those bytes of ABody.
    for (auto part = spans.Attachments.cbegin(); part != spans.Attachments.cend(); ++part)
        package.Attachments.insert(part.key(), ABody.mid(part->ContentStart, part->ContentSize));
    return package;
}

TSoapHttpMessage BuildLoginMessage(const QString& AUserName, const QString& APassword, const QString& ASessionID)
{
    const QString operation = QStringLiteral("Login");
    TSoapHttpMessage message = PackSoapMessage(
        SoapAction(operation),
        WriteSoapEnvelope(operation, {{QStringLiteral("aUserName"), TSoapValueKind::svkString, AUserName},
                                      {QStringLiteral("aPassword"), TSoapValueKind::svkString, APassword},
                                      {QStringLiteral("aSessionID"), TSoapValueKind::svkString, ASessionID}}));
    message.Headers.append(TMimeHeader{"Accept", "*/*"});
    return message;
}

TSoapHttpMessage BuildLogoutMessage(const QString& ASessionID)
{
    const QString operation = QStringLiteral("Logout");
    TSoapHttpMessage message = PackSoapMessage(
        SoapAction(operation),
        WriteSoapEnvelope(operation, {{QStringLiteral("aSessionID"), TSoapValueKind::svkString, ASessionID}}));
    message.Headers.append(TMimeHeader{"Accept", "*/*"});
    return message;
}

TSoapHttpMessage BuildRequestMessage(const QString& ASessionID, int32_t ACmd, const QString& AExpr)
{
    const QString operation = QStringLiteral("Request");
    // The attachment is left empty, with the default application/binary type, so the body is
    // always multipart.
    TSoapAttachment dataSet;
    dataSet.ContentId = NewGuidText();
    TSoapHttpMessage message = PackSoapMessage(
        SoapAction(operation),
        WriteSoapEnvelope(operation, {{QStringLiteral("aSessionID"), TSoapValueKind::svkString, ASessionID},
                                      {QStringLiteral("cmd"), TSoapValueKind::svkInt, QString::number(ACmd)},
                                      {QStringLiteral("aExpr"), TSoapValueKind::svkString, AExpr},
                                      {QStringLiteral("aDataSet"), TSoapValueKind::svkHref,
                                       QStringLiteral("cid:") + QString::fromLatin1(dataSet.ContentId)}}),
        {dataSet});
    message.Headers.append(TMimeHeader{"Accept", "*/*"});
    return message;
}

namespace {
/// Interprets the answer; AAttachment receives the span of the part aDataSet refers to, when there is one.
TSoapAnswer InterpretSoapAnswer(const QString& AOperation, const TSoapHttpResponse& AResponse,
                                const TMimePartSpan** AAttachment, TSoapPackageSpans& APackage)
{
    // Status 500 does not stop here, because a SOAP fault can come back with it and is read from
    // the envelope below. Example: 404 with "Not Found" gives "HTTP-Fehler 404: Not Found"; with
    // an empty status text it gives "HTTP-Fehler 404". Curl code 0 and the status are passed on.
    if (AResponse.Status >= 300 && AResponse.Status != 500) {
        const QByteArray statusText = AResponse.StatusText.trimmed();
        throw ESOAPHTTPException(
            statusText.isEmpty()
                ? QStringLiteral("HTTP-Fehler %1").arg(AResponse.Status)
                : QStringLiteral("HTTP-Fehler %1: %2").arg(AResponse.Status).arg(QString::fromUtf8(statusText)),
            0, AResponse.Status);
    }
    if (AResponse.Body.isEmpty())
        throw ESOAPError(QStringLiteral("Ungültige HTTP-Antwort: Länge ist 0"));
    const QByteArray mediaType = MediaType(AResponse.ContentType);
    if (mediaType == "text/plain" || mediaType == "text/html")
        throw ESOAPError(
            QStringLiteral(
                "Empfang von Inhalt mit ungültigen Einstellungen für Inhaltstyp: %1 - SOAP erwartet \"text/xml\"")
                .arg(QString::fromUtf8(AResponse.ContentType)));

    // APackage belongs to the caller because *AAttachment points into its hash; the pointer is
    // only valid while that package lives.
    APackage = UnpackSoapSpans(AResponse.ContentType, AResponse.Body);
    const TSoapBody body = ReadSoapEnvelope(APackage.Envelope);
    // Example: operation "Login" accepts "LoginResponse" in any letter case.
    if (body.Element.compare(AOperation + QStringLiteral("Response"), Qt::CaseInsensitive) != 0)
        throw ESOAPError(QStringLiteral("Ungültige SOAP-Nachricht: %1 statt %2Response").arg(body.Element, AOperation));

    TSoapAnswer answer;
    *AAttachment = nullptr;
    // Whichever child body.Find returns for the names Result and Return fills Result. The loop
    // below skips that child by address, so it does not appear again in Values.
    const TSoapValue* result = body.Find({QStringLiteral("Result"), QStringLiteral("Return")});
    if (result)
        answer.Result = result->Text;
    for (const TSoapValue& value : body.Values) {
        if (&value == result)
            continue;
        // Href children never go into Values. Only aDataSet is followed; if its cid names no
        // carried part, HasAttachment stays false.
        if (value.Kind == TSoapValueKind::svkHref) {
            if (value.Name == QLatin1String("aDataSet")) {
                const auto part = APackage.Attachments.constFind(BareContentId(value.Text.toUtf8()));
                if (part != APackage.Attachments.cend()) {
                    answer.HasAttachment = true;
                    *AAttachment = &part.value();
                }
            }
            continue;
        }
        // QHash::insert replaces, so if a name repeats, the last child with that name is kept.
        answer.Values.insert(value.Name, value.Text);
    }
    return answer;
}
} // namespace

TSoapAnswer ReadSoapAnswer(const QString& AOperation, const TSoapHttpResponse& AResponse)
{
    // Holds the spans for as long as attachment points into them.
    TSoapPackageSpans package;
    const TMimePartSpan* attachment = nullptr;
    TSoapAnswer answer = InterpretSoapAnswer(AOperation, AResponse, &attachment, package);
    if (attachment)
        answer.Attachment = AResponse.Body.mid(attachment->ContentStart, attachment->ContentSize);
    return answer;
}

TSoapAnswer ReadSoapAnswer(const QString& AOperation, TSoapHttpResponse&& AResponse)
{
    TSoapPackageSpans package;
    const TMimePartSpan* attachment = nullptr;
    TSoapAnswer answer = InterpretSoapAnswer(AOperation, AResponse, &attachment, package);
    if (attachment) {
        // The attachment keeps the body's memory: cut to the part in place instead of copying it.
        QByteArray body = std::move(AResponse.Body);
        // Truncating first means remove() then shifts only the part's own bytes. Example: start
        // 100, size 50: truncate to 150, drop the first 100, and 50 bytes remain.
        body.truncate(attachment->ContentStart + attachment->ContentSize);
        body.remove(0, attachment->ContentStart);
        answer.Attachment = std::move(body);
    }
    return answer;
}
