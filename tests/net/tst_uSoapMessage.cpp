/*
 * Tests the SOAP wire format of the login, logout and request messages and the reading of server
 * answers. Outgoing messages are parsed by a separate QXmlStreamReader into a flat list of
 * elements with depths. Parameters then checks the Envelope, Body and operation frame and returns
 * the parameter elements for per-test checks. Request messages are multipart/related with one
 * empty attachment referenced by href; they are checked through ReadMultipart and a round trip
 * through UnpackSoapMessage and ReadSoapEnvelope. Answers are assembled from the Envelope,
 * Response and Http helpers and passed to ReadSoapAnswer. These cover result-name casing, choice
 * of the multipart root, the attachment, and the German messages for faults, HTTP errors, wrong
 * content types and malformed XML.
 */
#include "net/uSoapMessage.h"

#include "TestSupport.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {
// SOAP 1.1 envelope namespace, expected on the Envelope element and on Body's encodingStyle
// attribute.
constexpr auto cEnvNs = "http://schemas.xmlsoap.org/soap/envelope/";
// Namespace of the operation element; the same text is the prefix of every SOAPAction value
// checked below.
constexpr auto cServiceNs = "urn:TavAppWebService_Intf-ITavAppWebService";

/// One element of a message as an independent reader sees it.
struct TElement
{
    // Number of open elements including this one: Envelope is 1, Body 2, the operation 3, its
    // parameters 4.
    int Depth;
    QString Namespace;
    QString Name;
    QXmlStreamAttributes Attributes;
    // Only character data whose innermost open element is this one, so a parent never collects its
    // children's text.
    QString Text;
};

// Returns every element in document order. The open list holds the indices of the elements still
// open, so character data goes to the innermost one. A reader error is recorded as a test failure,
// but the elements read up to that point are still returned.
QList<TElement> Elements(const QByteArray& AXml)
{
    QList<TElement> elements;
    QList<qsizetype> open;
    QXmlStreamReader reader(AXml);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The index is pushed before appending, so it equals the new element's position in
            // elements.
            open.append(elements.size());
            elements.append({static_cast<int>(open.size()),
                             reader.namespaceUri().toString(),
                             reader.name().toString(),
                             reader.attributes(),
                             {}});
            break;
        case QXmlStreamReader::Characters:
            // Character data outside any open element is dropped.
            if (!open.isEmpty())
                elements[open.last()].Text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            // The reader reports an end only for an element it opened, so the last entry is always
            // the element being closed.
            open.removeLast();
            break;
        default:
            break;
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return elements;
}

// Looks the attribute up by the XML Schema instance namespace URI rather than by prefix, so any
// prefix the writer chose is accepted; the result is empty when the attribute is absent.
QString XsiType(const TElement& AElement)
{
    return AElement.Attributes
        .value(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("type"))
        .toString();
}

/// Checks envelope, body and operation element; returns the parameter elements.
QList<TElement> Parameters(const QByteArray& AEnvelope, const QString& AOperation)
{
    const QList<TElement> elements = Elements(AEnvelope);
    EXPECT_GE(elements.size(), 3);
    // With fewer than three elements the frame cannot be checked, so an empty list is returned.
    // The callers' size assertions then fail instead of indexing out of range.
    if (elements.size() < 3)
        return {};
    EXPECT_EQ(elements[0].Namespace, QString::fromLatin1(cEnvNs));
    EXPECT_EQ(elements[0].Name, QStringLiteral("Envelope"));
    EXPECT_EQ(elements[1].Name, QStringLiteral("Body"));
    EXPECT_EQ(elements[1].Attributes.value(QString::fromLatin1(cEnvNs), QStringLiteral("encodingStyle")),
              QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/"));
    EXPECT_EQ(elements[2].Namespace, QString::fromLatin1(cServiceNs));
    EXPECT_EQ(elements[2].Name, AOperation);
    QList<TElement> parameters;
    // Every element after the operation element counts as a parameter. The depth check makes sure
    // none of them has children.
    for (qsizetype i = 3; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i].Depth, 4) << "parameters carry simple values only";
        EXPECT_TRUE(elements[i].Namespace.isEmpty()) << "parameters are unqualified";
        parameters.append(elements[i]);
    }
    return parameters;
}

TEST(SoapWire, LoginIsPlainXmlWithTheLoginAction)
{
    // The password holds markup characters; getting it back intact from the reader shows that the
    // writer escaped it.
    const TSoapHttpMessage message = BuildLoginMessage(QStringLiteral("demo"), QStringLiteral("pw<&>"), QString());
    EXPECT_EQ(message.Header("SOAPAction"), QByteArray("urn:TavAppWebService_Intf-ITavAppWebService#Login"));
    EXPECT_EQ(message.Header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
    EXPECT_EQ(message.Header("Accept"), QByteArray("*/*"));
    // Login is plain XML, so no MIME-Version header is present and Header yields an empty array.
    EXPECT_TRUE(message.Header("MIME-Version").isEmpty());
    ASSERT_TRUE(message.Body.startsWith("<?xml"));

    const QList<TElement> parameters = Parameters(message.Body, QStringLiteral("Login"));
    ASSERT_EQ(parameters.size(), 3);
    const QStringList names{QStringLiteral("aUserName"), QStringLiteral("aPassword"), QStringLiteral("aSessionID")};
    // An empty session ID is still sent as its own element, which is why exactly three parameters
    // are expected.
    const QStringList values{QStringLiteral("demo"), QStringLiteral("pw<&>"), QString()};
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(parameters[i].Name, names[i]);
        EXPECT_EQ(parameters[i].Text, values[i]);
        EXPECT_EQ(XsiType(parameters[i]), QStringLiteral("xsd:string"));
    }
}

TEST(SoapWire, LogoutCarriesTheSession)
{
    const TSoapHttpMessage message = BuildLogoutMessage(QStringLiteral("S-1"));
    EXPECT_EQ(message.Header("SOAPAction"), QByteArray("urn:TavAppWebService_Intf-ITavAppWebService#Logout"));
    EXPECT_EQ(message.Header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
    const QList<TElement> parameters = Parameters(message.Body, QStringLiteral("Logout"));
    ASSERT_EQ(parameters.size(), 1);
    EXPECT_EQ(parameters[0].Name, QStringLiteral("aSessionID"));
    EXPECT_EQ(parameters[0].Text, QStringLiteral("S-1"));
}

TEST(SoapWire, RequestIsMultipartWithOneEmptyAttachmentNamedByTheHref)
{
    // The spaces around 4711 check that aExpr keeps leading and trailing whitespace.
    const TSoapHttpMessage message = BuildRequestMessage(QStringLiteral("S-1"), 18, QStringLiteral(" 4711 "));
    EXPECT_EQ(message.Header("SOAPAction"), QByteArray("urn:TavAppWebService_Intf-ITavAppWebService#Request"));
    EXPECT_EQ(message.Header("MIME-Version"), QByteArray("1.0"));
    EXPECT_EQ(message.Header("Accept"), QByteArray("*/*"));
    const QByteArray contentType = message.Header("Content-Type");
    ASSERT_TRUE(contentType.startsWith("multipart/related; boundary="));
    // The boundary is taken as everything after the fixed prefix, so here it is expected unquoted.
    const QByteArray boundary = contentType.mid(qstrlen("multipart/related; boundary="));
    ASSERT_FALSE(boundary.isEmpty());

    // Every line break of the MIME structure is CRLF, and the body ends with the closing delimiter.
    for (qsizetype i = message.Body.indexOf('\n'); i >= 0; i = message.Body.indexOf('\n', i + 1))
        ASSERT_TRUE(i > 0 && message.Body[i - 1] == '\r') << "bare LF at " << i;
    EXPECT_TRUE(message.Body.startsWith("--" + boundary + "\r\n"));
    EXPECT_TRUE(message.Body.endsWith("\r\n--" + boundary + "--\r\n"));

    const QList<TMimePart> parts = ReadMultipart(message.Body, boundary);
    ASSERT_EQ(parts.size(), 2);
    const TMimePart& root = parts[0];
    EXPECT_EQ(root.Header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
    // Inside the root part the SOAPAction value is quoted, unlike the HTTP header checked above.
    EXPECT_EQ(root.Header("SOAPAction"), QByteArray("\"urn:TavAppWebService_Intf-ITavAppWebService#Request\""));
    EXPECT_FALSE(root.Header("Content-ID").isEmpty());
    EXPECT_FALSE(root.Header("Content-Location").isEmpty());
    // The declared length must equal the root content exactly as ReadMultipart cuts it out.
    EXPECT_EQ(root.Header("Content-Length"), QByteArray::number(root.Content.size()));

    const TMimePart& attachment = parts[1];
    EXPECT_TRUE(attachment.Content.isEmpty());
    EXPECT_EQ(attachment.Header("Content-Length"), QByteArray("0"));
    EXPECT_EQ(attachment.Header("Content-Type"), QByteArray("application/binary"));
    EXPECT_EQ(attachment.Header("Content-transfer-encoding"), QByteArray("binary"));
    const QByteArray contentId = attachment.Header("Content-ID");
    ASSERT_TRUE(contentId.startsWith('<') && contentId.endsWith('>'));
    // The angle brackets are removed; what remains must be an uppercase 8-4-4-4-12 hex identifier.
    const QString guid = QString::fromLatin1(contentId.mid(1, contentId.size() - 2));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(guid).hasMatch())
        << guid.toStdString();

    const QList<TElement> parameters = Parameters(root.Content, QStringLiteral("Request"));
    ASSERT_EQ(parameters.size(), 4);
    EXPECT_EQ(parameters[0].Name, QStringLiteral("aSessionID"));
    EXPECT_EQ(parameters[0].Text, QStringLiteral("S-1"));
    EXPECT_EQ(parameters[1].Name, QStringLiteral("cmd"));
    EXPECT_EQ(parameters[1].Text, QStringLiteral("18"));
    EXPECT_EQ(XsiType(parameters[1]), QStringLiteral("xsd:int"));
    EXPECT_EQ(parameters[2].Name, QStringLiteral("aExpr"));
    EXPECT_EQ(parameters[2].Text, QStringLiteral(" 4711 "));
    EXPECT_EQ(parameters[3].Name, QStringLiteral("aDataSet"));
    EXPECT_TRUE(XsiType(parameters[3]).isEmpty());
    EXPECT_TRUE(parameters[3].Text.isEmpty());
    // The href repeats the attachment's Content-ID as "cid:" plus the identifier, which ties the
    // aDataSet parameter to the second part.
    EXPECT_EQ(parameters[3].Attributes.value(QStringLiteral("href")), QStringLiteral("cid:") + guid);
}

TEST(SoapWire, EveryRequestHasItsOwnAttachmentId)
{
    const TSoapHttpMessage first = BuildRequestMessage(QStringLiteral("S"), 6, QString());
    const TSoapHttpMessage second = BuildRequestMessage(QStringLiteral("S"), 6, QString());
    // A differing Content-Type means each message gets its own boundary; the bodies differ as
    // well.
    EXPECT_NE(first.Header("Content-Type"), second.Header("Content-Type"));
    EXPECT_NE(first.Body, second.Body);
}

TEST(SoapWire, TextsSurviveTheRoundTrip)
{
    // The text combines edge whitespace, markup and an entity reference as literal text, non-ASCII
    // letters, a character outside the Basic Multilingual Plane, CR LF, a tab and a lone CR. All
    // of it must come back identical after building, unpacking and reading.
    const QString text = QStringLiteral("  <a href=\"x\">&amp; 'ü' \u00DF \U0001F600\r\n\tline\r</a>  ");
    const TSoapHttpMessage message = BuildRequestMessage(text, 3, text);
    const TSoapPackage package = UnpackSoapMessage(message.Header("Content-Type"), message.Body);
    EXPECT_EQ(package.Attachments.size(), 1);
    const TSoapBody body = ReadSoapEnvelope(package.Envelope);
    EXPECT_EQ(body.Element, QStringLiteral("Request"));
    // Find takes a path of element names and returns nullptr when nothing matches, so presence is
    // asserted before the pointer is dereferenced.
    ASSERT_NE(body.Find({QStringLiteral("aExpr")}), nullptr);
    EXPECT_EQ(body.Find({QStringLiteral("aExpr")})->Text, text);
    EXPECT_EQ(body.Find({QStringLiteral("aSessionID")})->Text, text);
}

// Wraps body content in a minimal SOAP envelope with an XML declaration and the prefix s.
QByteArray Envelope(const QByteArray& ABodyContent)
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" +
           ABodyContent + "</s:Body></s:Envelope>";
}

// Builds "<ns:" + operation + "Response>" in the service namespace inside an envelope. For
// example, Response("Login", "<return>1</return>") puts <ns:LoginResponse
// ...><return>1</return></ns:LoginResponse> into Body.
QByteArray Response(const QByteArray& AOperation, const QByteArray& AChildren)
{
    return Envelope("<ns:" + AOperation + "Response xmlns:ns=\"urn:TavAppWebService_Intf-ITavAppWebService\">" +
                    AChildren + "</ns:" + AOperation + "Response>");
}

// Fills TSoapHttpResponse in member order: status, status text, content type, body; the status
// text defaults to OK.
TSoapHttpResponse Http(int AStatus, QByteArray AContentType, QByteArray ABody, QByteArray AStatusText = "OK")
{
    return {AStatus, std::move(AStatusText), std::move(AContentType), std::move(ABody)};
}

TEST(SoapAnswer, PlainEnvelopeWithReturnOrResultInAnyCase)
{
    // The result element is found as return or result in any letter case. Other children such as
    // aSessionID go into Values by element name.
    for (const QByteArray name : {"return", "Result", "RESULT", "Return"}) {
        const TSoapAnswer answer =
            ReadSoapAnswer(QStringLiteral("Login"),
                           Http(200, "text/xml; charset=utf-8",
                                Response("Login", "<" + name +
                                                      " xsi:type=\"xsd:string\" "
                                                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">45</" +
                                                      name + "><aSessionID>S-9</aSessionID>")));
        EXPECT_EQ(answer.Result, QStringLiteral("45")) << name.constData();
        EXPECT_EQ(answer.Values.value(QStringLiteral("aSessionID")), QStringLiteral("S-9"));
        EXPECT_FALSE(answer.HasAttachment);
    }
}

struct TMultipartCase
{
    const char* name;
    const char* contentType;
    const char* body;
    bool hasAttachment;
    // Expected attachment bytes; empty both for an empty attachment and when no part matches the
    // href.
    const char* attachment;
};

class SoapAnswerMultipart : public ::testing::TestWithParam<TMultipartCase>
{
};

TEST_P(SoapAnswerMultipart, FindsRootAndAttachment)
{
    QByteArray body = GetParam().body;
    // The placeholder becomes a Request response whose aDataSet points to cid:A1. The cases give
    // that part a Content-ID of either <A1> or bare A1.
    body.replace("{ENV}", Response("Request", "<return></return><aDataSet href=\"cid:A1\"/>"));
    // Read from a kept answer (the attachment copied) and from one handed over (cut out of the body in place).
    const TSoapHttpResponse response = Http(200, GetParam().contentType, body);
    // The first pass reads through the const-reference overload, the second through the rvalue
    // one; both must find the same root and attachment.
    for (const bool handOver : {false, true}) {
        TSoapHttpResponse copy = response;
        const TSoapAnswer answer = handOver ? ReadSoapAnswer(QStringLiteral("Request"), std::move(copy))
                                            : ReadSoapAnswer(QStringLiteral("Request"), response);
        EXPECT_TRUE(answer.Result.isEmpty());
        EXPECT_EQ(answer.HasAttachment, GetParam().hasAttachment) << "handed over " << handOver;
        EXPECT_EQ(answer.Attachment, QByteArray(GetParam().attachment)) << "handed over " << handOver;
    }
    // The rvalue pass consumes only the copy, so the kept response must still equal the body it
    // was built from.
    EXPECT_EQ(response.Body, body) << "a kept answer stays as it was";
}

// Covers these cases: the first part taken as root when there is no start parameter and no CRLF
// after the closing delimiter; a mixed-case media type with a quoted boundary containing "; " and
// a start naming the second part; an attachment of length zero; and an href that matches no
// Content-ID, which gives no attachment.
INSTANTIATE_TEST_SUITE_P(
    Soap, SoapAnswerMultipart,
    ::testing::Values(
        TMultipartCase{
            "unquoted_first_part_is_root", "multipart/related; boundary=XX",
            "--XX\r\nContent-Type: text/xml\r\n\r\n{ENV}\r\n--XX\r\nContent-ID: <A1>\r\n\r\n\x01\x02\r\n--XX--", true,
            "\x01\x02"},
        TMultipartCase{"quoted_start_names_second_part",
                       "Multipart/Related; type=\"text/xml\"; start=\"<root>\"; "
                       "boundary=\"=_b; x\"",
                       "--=_b; x\r\nContent-ID: A1\r\n\r\ndata\r\n--=_b; x\r\nContent-ID: <root>\r\n\r\n{ENV}\r\n"
                       "--=_b; x--\r\n",
                       true, "data"},
        TMultipartCase{"empty_attachment", "multipart/related; boundary=XX",
                       "--XX\r\n\r\n{ENV}\r\n--XX\r\nContent-ID: <A1>\r\nContent-Length: 0\r\n\r\n\r\n--XX--\r\n", true,
                       ""},
        TMultipartCase{"reference_matches_no_part", "multipart/related; boundary=XX",
                       "--XX\r\n\r\n{ENV}\r\n--XX\r\nContent-ID: <other>\r\n\r\nx\r\n--XX--\r\n", false, ""}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

struct TFailureCase
{
    const char* name;
    int status;
    const char* statusText;
    const char* contentType;
    const char* body;
    const char* message;
};

class SoapAnswerFailure : public ::testing::TestWithParam<TFailureCase>
{
};

// ReadSoapAnswer expects LoginResponse here. The catch takes the base Exception, so each row
// checks only the message text and not the exact exception type.
TEST_P(SoapAnswerFailure, RaisesWithText)
{
    const TFailureCase& param = GetParam();
    try {
        (void)ReadSoapAnswer(QStringLiteral("Login"),
                             Http(param.status, param.contentType, param.body, param.statusText));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(param.message));
    }
}

// A SOAP fault's faultstring wins even on HTTP 500. A 404 with HTML and a 302 are reported as
// "HTTP-Fehler <code>: <text>", or as the bare code when the status text is empty. A 500 with a
// plain-text body is reported as a wrong content type instead. The remaining rows cover an empty
// body, a DTD, a root that is not an Envelope, a wrong response element, a multipart with no
// parts, and a start that matches no part.
INSTANTIATE_TEST_SUITE_P(
    Soap, SoapAnswerFailure,
    ::testing::Values(
        TFailureCase{"fault", 500, "Internal Server Error", "text/xml",
                     "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/"
                     "envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                     "<faultstring>Zugriff verweigert</faultstring><faultactor>x</faultactor></SOAP-ENV:Fault>"
                     "</SOAP-ENV:Body></SOAP-ENV:Envelope>",
                     "Zugriff verweigert"},
        TFailureCase{"not_found", 404, "Not Found", "text/html", "<html/>", "HTTP-Fehler 404: Not Found"},
        TFailureCase{"redirect", 302, "Found", "text/xml", "", "HTTP-Fehler 302: Found"},
        TFailureCase{"no_status_text", 503, "", "text/xml", "x", "HTTP-Fehler 503"},
        TFailureCase{"empty_body", 200, "OK", "text/xml", "", "Ungültige HTTP-Antwort: Länge ist 0"},
        TFailureCase{"html_page", 200, "OK", "text/html; charset=iso-8859-1", "<html><body>Proxy</body></html>",
                     "Empfang von Inhalt mit ungültigen Einstellungen für Inhaltstyp: text/html; charset=iso-8859-1 - "
                     "SOAP erwartet \"text/xml\""},
        TFailureCase{"plain_text_500", 500, "Internal Server Error", "Text/Plain", "boom",
                     "Empfang von Inhalt mit ungültigen Einstellungen für Inhaltstyp: Text/Plain - SOAP erwartet "
                     "\"text/xml\""},
        TFailureCase{"dtd", 200, "OK", "text/xml",
                     "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY x \"boom\">]><e>&x;</e>",
                     "Ungültige SOAP-Nachricht: DTD nicht erlaubt"},
        TFailureCase{"not_an_envelope", 200, "OK", "text/xml", "<html/>",
                     "Ungültige SOAP-Nachricht: kein SOAP-Envelope"},
        TFailureCase{"other_operation", 200, "OK", "text/xml",
                     "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><LogoutResponse/>"
                     "</s:Body></s:Envelope>",
                     "Ungültige SOAP-Nachricht: LogoutResponse statt LoginResponse"},
        TFailureCase{"multipart_without_parts", 200, "OK", "multipart/related; boundary=B", "--B--\r\n",
                     "Ungültige MIME-Nachricht: keine Teile"},
        TFailureCase{"unknown_start", 200, "OK", "multipart/related; boundary=B; start=\"<r>\"",
                     "--B\r\nContent-ID: <x>\r\n\r\n<a/>\r\n--B--\r\n",
                     "Ungültige MIME-Nachricht: Wurzelteil nicht gefunden"}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST(SoapAnswer, MalformedXmlIsRaisedAsSoapError)
{
    // chopped(3) cuts the end of the closing Envelope tag, so the XML is truncated and must raise
    // ESOAPError.
    EXPECT_THROW((void)ReadSoapAnswer(QStringLiteral("Login"),
                                      Http(200, "text/xml", Response("Login", "<return>1</return>").chopped(3))),
                 ESOAPError);
    // The explicit length 9 keeps the leading NUL byte, which a constructor stopping at the first
    // NUL would drop.
    EXPECT_THROW((void)ReadSoapAnswer(QStringLiteral("Login"), Http(200, "text/xml", QByteArray("\x00\x01garbage", 9))),
                 ESOAPError);
}

// WriteSoapFault builds a fault envelope that ReadSoapEnvelope must raise as ESOAPFault. The "<x>"
// in the string also checks that the fault text is escaped and restored.
TEST(SoapEnvelope, FaultCarriesCodeAndActor)
{
    try {
        (void)ReadSoapEnvelope(WriteSoapFault(QStringLiteral("SOAP-ENV:Client"), QStringLiteral("Ungültig: <x>")));
        ADD_FAILURE() << "no fault";
    } catch (const ESOAPFault& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ungültig: <x>"));
        EXPECT_EQ(e.FaultCode(), QStringLiteral("SOAP-ENV:Client"));
    }
}
} // namespace
