/*
 * Writes and reads SOAP 1.1 RPC/encoded envelopes. StartEnvelope declares the namespaces and opens
 * Envelope and Body; each writer then adds its body element and passes the result through
 * Finished. ReadSoapEnvelope moves one level at a time with NextChild and swallows whole subtrees
 * with ElementText, refusing a DTD at every step. A Fault body is turned into ESOAPFault by
 * ReadFault; any other malformed input raises ESOAPError, with the reader's own error reported
 * through CheckReader whenever parsing stops early.
 */
#include "uSoapEnvelope.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
// These are used only for the prefix declarations and the xsi:type attributes.
constexpr auto cXsdNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr auto cXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

QXmlStreamWriter& StartEnvelope(QXmlStreamWriter& AWriter)
{
    // No indentation or line breaks are inserted between elements.
    AWriter.setAutoFormatting(false);
    AWriter.writeStartDocument();
    // Declared before the first start element, these four prefixes all go on Envelope.
    AWriter.writeNamespace(QString::fromLatin1(cSoapEnvelopeNamespace), QStringLiteral("SOAP-ENV"));
    AWriter.writeNamespace(QString::fromLatin1(cXsdNamespace), QStringLiteral("xsd"));
    AWriter.writeNamespace(QString::fromLatin1(cXsiNamespace), QStringLiteral("xsi"));
    AWriter.writeNamespace(QString::fromLatin1(cSoapEncodingNamespace), QStringLiteral("SOAP-ENC"));
    AWriter.writeStartElement(QString::fromLatin1(cSoapEnvelopeNamespace), QStringLiteral("Envelope"));
    AWriter.writeStartElement(QString::fromLatin1(cSoapEnvelopeNamespace), QStringLiteral("Body"));
    // encodingStyle is placed on Body, not on Envelope.
    AWriter.writeAttribute(QString::fromLatin1(cSoapEnvelopeNamespace), QStringLiteral("encodingStyle"),
                           QString::fromLatin1(cSoapEncodingNamespace));
    // Body is left open; callers close it, along with Envelope, through writeEndDocument.
    return AWriter;
}

/// Character data with every CR as a character reference: a raw CR would reach the peer's parser as a line
/// end and come out as LF, changing search texts and passwords.
void WriteText(QXmlStreamWriter& AWriter, const QString& AText)
{
    // For example, "a\rb" splits into "a" and "b" and is written as a, &#13;, b; a lone "\r"
    // yields two empty pieces and therefore only the reference.
    const QStringList pieces = AText.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            AWriter.writeEntityReference(QStringLiteral("#13"));
        if (!pieces[i].isEmpty())
            AWriter.writeCharacters(pieces[i]);
    }
}

/// The document without the line break QXmlStreamWriter adds after the root, so that the only line ends of a
/// multipart message are its own CRLFs.
QByteArray Finished(QByteArray AXml)
{
    // Only trailing line feeds are removed; any inside the document stay.
    while (AXml.endsWith('\n'))
        AXml.chop(1);
    return AXml;
}

[[noreturn]] void RaiseMalformed(const QString& AReason)
{
    throw ESOAPError(QStringLiteral("Ungültige SOAP-Nachricht: %1").arg(AReason));
}

/// Moves to the next start element at the current depth; false when the parent element ends.
bool NextChild(QXmlStreamReader& AReader)
{
    // Characters, comments and processing instructions are skipped. On EndElement the parent's end
    // tag has been consumed, so the caller is then one level up. At the end of input or on a
    // reader error the result is also false, which is why callers run CheckReader afterwards.
    while (!AReader.atEnd()) {
        const QXmlStreamReader::TokenType token = AReader.readNext();
        if (token == QXmlStreamReader::DTD)
            RaiseMalformed(QStringLiteral("DTD nicht erlaubt"));
        if (token == QXmlStreamReader::StartElement)
            return true;
        if (token == QXmlStreamReader::EndElement)
            return false;
    }
    return false;
}

/// Text of the current element including its descendants' text.
QString ElementText(QXmlStreamReader& AReader)
{
    QString text;
    // The reader stands on a start element, so depth begins at 1. The loop ends after consuming
    // the matching end tag, which leaves the reader ready for the next NextChild.
    int depth = 1;
    while (depth > 0 && !AReader.atEnd()) {
        switch (AReader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += AReader.text();
            break;
        case QXmlStreamReader::DTD:
            RaiseMalformed(QStringLiteral("DTD nicht erlaubt"));
        default:
            break;
        }
    }
    return text;
}

void ReadFault(QXmlStreamReader& AReader)
{
    QString code;
    QString message;
    QString actor;
    // Children are matched by local name, ignoring letter case and namespace. Unknown children are
    // consumed and ignored, and absent ones leave their text empty.
    while (NextChild(AReader)) {
        const QString name = AReader.name().toString();
        const QString text = ElementText(AReader);
        if (name.compare(QLatin1String("faultcode"), Qt::CaseInsensitive) == 0)
            code = text;
        else if (name.compare(QLatin1String("faultstring"), Qt::CaseInsensitive) == 0)
            message = text;
        else if (name.compare(QLatin1String("faultactor"), Qt::CaseInsensitive) == 0)
            actor = text;
    }
    // ReadFault never returns, so ReadSoapEnvelope does not read past a fault.
    throw ESOAPFault(code, message, actor);
}

void CheckReader(const QXmlStreamReader& AReader)
{
    // A reader error here includes a document that ends before it is complete.
    if (AReader.hasError())
        RaiseMalformed(AReader.errorString());
}
} // namespace

QString SoapAction(const QString& AOperation)
{
    // For example, the operation "GetDoc" gives the service namespace followed by "#GetDoc".
    return QString::fromLatin1(cSoapServiceNamespace) + QLatin1Char('#') + AOperation;
}

QByteArray WriteSoapEnvelope(const QString& AElement, const QList<TSoapValue>& AValues)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    StartEnvelope(writer);
    // The NS1 prefix is declared on the body element itself.
    writer.writeNamespace(QString::fromLatin1(cSoapServiceNamespace), QStringLiteral("NS1"));
    writer.writeStartElement(QString::fromLatin1(cSoapServiceNamespace), AElement);
    for (const TSoapValue& value : AValues) {
        // Written without a namespace, each value element is unqualified.
        writer.writeStartElement(value.Name);
        switch (value.Kind) {
        case TSoapValueKind::svkString:
            writer.writeAttribute(QString::fromLatin1(cXsiNamespace), QStringLiteral("type"),
                                  QStringLiteral("xsd:string"));
            WriteText(writer, value.Text);
            break;
        case TSoapValueKind::svkInt:
            writer.writeAttribute(QString::fromLatin1(cXsiNamespace), QStringLiteral("type"),
                                  QStringLiteral("xsd:int"));
            WriteText(writer, value.Text);
            break;
        // An href value gets no xsi:type and no content.
        case TSoapValueKind::svkHref:
            writer.writeAttribute(QStringLiteral("href"), value.Text);
            break;
        }
        writer.writeEndElement();
    }
    // This closes the body element, Body and Envelope in turn.
    writer.writeEndDocument();
    return Finished(xml);
}

QByteArray WriteSoapFault(const QString& AFaultCode, const QString& AFaultString)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    StartEnvelope(writer);
    // Fault is qualified in the envelope namespace, while faultcode and faultstring are
    // unqualified, matching how ReadFault compares local names.
    writer.writeStartElement(QString::fromLatin1(cSoapEnvelopeNamespace), QStringLiteral("Fault"));
    writer.writeStartElement(QStringLiteral("faultcode"));
    WriteText(writer, AFaultCode);
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("faultstring"));
    WriteText(writer, AFaultString);
    writer.writeEndElement();
    writer.writeEndDocument();
    return Finished(xml);
}

// The outer loop runs over Values, so the order of the values decides the result, not the order of
// the names: with values a and b, Find({"b", "a"}) returns a.
const TSoapValue* TSoapBody::Find(std::initializer_list<QString> ANames) const
{
    for (const TSoapValue& value : Values)
        for (const QString& name : ANames)
            if (value.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &value;
    return nullptr;
}

TSoapBody ReadSoapEnvelope(const QByteArray& AXml)
{
    QXmlStreamReader reader(AXml);
    // Entities declared in a DTD never reach us: any DTD is refused below, and undeclared references fail.
    reader.setNamespaceProcessing(true);
    const QString envelopeNs = QString::fromLatin1(cSoapEnvelopeNamespace);

    // If the reader failed, its error is reported first; otherwise the document has no element at
    // all.
    if (!NextChild(reader)) {
        CheckReader(reader);
        RaiseMalformed(QStringLiteral("kein Element"));
    }
    if (reader.name() != QLatin1String("Envelope") || reader.namespaceUri() != envelopeNs)
        RaiseMalformed(QStringLiteral("kein SOAP-Envelope"));

    // Optional Header, then Body.
    bool found = false;
    // A Header, or any other child before Body, is consumed whole. If Envelope ends without a
    // Body, found stays false.
    while (NextChild(reader)) {
        if (reader.name() == QLatin1String("Body") && reader.namespaceUri() == envelopeNs) {
            found = true;
            break;
        }
        (void)ElementText(reader);
    }
    CheckReader(reader);
    if (!found)
        RaiseMalformed(QStringLiteral("kein SOAP-Body"));

    if (!NextChild(reader)) {
        CheckReader(reader);
        RaiseMalformed(QStringLiteral("leerer SOAP-Body"));
    }
    // Only a Fault in the envelope namespace counts as a fault; one in any other namespace is read
    // as an ordinary body element.
    if (reader.name() == QLatin1String("Fault") && reader.namespaceUri() == envelopeNs) {
        ReadFault(reader);
    }

    // Neither the element's name nor its namespace is checked here; they are returned for the
    // caller to compare.
    TSoapBody body;
    body.Element = reader.name().toString();
    body.Namespace = reader.namespaceUri().toString();
    while (NextChild(reader)) {
        TSoapValue value;
        value.Name = reader.name().toString();
        const QXmlStreamAttributes attributes = reader.attributes();
        // Only an unqualified href attribute is looked up here, and the element's content is
        // discarded.
        if (attributes.hasAttribute(QStringLiteral("href"))) {
            value.Kind = TSoapValueKind::svkHref;
            value.Text = attributes.value(QStringLiteral("href")).toString();
            (void)ElementText(reader);
        } else {
            // Kind stays svkString even for a value typed xsd:int.
            value.Text = ElementText(reader);
        }
        body.Values.append(value);
    }
    // Read to the end, so that malformed XML after the answer is not taken for a good one.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::DTD)
            RaiseMalformed(QStringLiteral("DTD nicht erlaubt"));
    }
    CheckReader(reader);
    return body;
}
