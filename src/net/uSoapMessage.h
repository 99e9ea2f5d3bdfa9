#pragma once

#include "uMultipart.h"
#include "uSoapEnvelope.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

/// A binary MIME part that travels beside the envelope.
struct TSoapAttachment
{
    QByteArray ContentId; // without angle brackets
    QByteArray Content;
    QByteArray ContentType = "application/binary";
    QByteArray TransferEncoding = "binary";
};

/// An HTTP body with the header fields that go with it (Content-Type, SOAPAction, ...).
struct TSoapHttpMessage
{
    QList<TMimeHeader> Headers;
    QByteArray Body;

    [[nodiscard]] QByteArray Header(QByteArrayView AName) const;
};

/// What the server's HTTP answer brought.
struct TSoapHttpResponse
{
    int Status = 0;
    QByteArray StatusText;
    QByteArray ContentType;
    QByteArray Body;
};

/// A SOAP message unpacked from an HTTP body: the envelope and the attachments by bare Content-ID.
struct TSoapPackage
{
    QByteArray Envelope;
    QHash<QByteArray, QByteArray> Attachments;
};

/// The answer to one operation as the client sees it.
struct TSoapAnswer
{
    QString Result;
    QHash<QString, QString> Values; // further children by name, such as aSessionID
    bool HasAttachment = false;     // aDataSet referred to a part that the message carries
    QByteArray Attachment;
};

/// Wraps an envelope for HTTP. Without attachments a text/xml body; with them a multipart/related body whose
/// root part carries the envelope. AAction, when given, becomes the SOAPAction field of the message (plain)
/// and of the root part (quoted).
[[nodiscard]] TSoapHttpMessage PackSoapMessage(const QString& AAction, const QByteArray& AEnvelope,
                                               const QList<TSoapAttachment>& AAttachments = {});
/// Unpacks a plain envelope or a multipart/related body: the root part is the one the "start" parameter names,
/// else the first.
[[nodiscard]] TSoapPackage UnpackSoapMessage(const QByteArray& AContentType, const QByteArray& ABody);

// The three operations of ITavAppWebService as the client sends them.
[[nodiscard]] TSoapHttpMessage BuildLoginMessage(const QString& AUserName, const QString& APassword,
                                                 const QString& ASessionID);
[[nodiscard]] TSoapHttpMessage BuildLogoutMessage(const QString& ASessionID);
/// Carries one empty attachment, referred to by aDataSet, because the parameter is in-out.
[[nodiscard]] TSoapHttpMessage BuildRequestMessage(const QString& ASessionID, int32_t ACmd, const QString& AExpr);

/// Interprets the server's HTTP answer to operation AOperation. Raises ESOAPHTTPException for a status of 300
/// or more other than 500, ESOAPError for an empty or text/plain or text/html body and for anything that is
/// not the operation's answer, ESOAPFault for a fault.
[[nodiscard]] TSoapAnswer ReadSoapAnswer(const QString& AOperation, const TSoapHttpResponse& AResponse);
/// As above; the attachment takes over the answer's body, so that a large answer is never held twice.
[[nodiscard]] TSoapAnswer ReadSoapAnswer(const QString& AOperation, TSoapHttpResponse&& AResponse);

/// An HTTP or connection failure on the way to the server; the message is the HTTP library's or names the
/// status. The HTTP library's result code (0 when the failure is not one of the library's) and the HTTP status
/// (0 when there was none) let the program word the failure for the user (NetworkFailure).
class ESOAPHTTPException : public Exception
{
public:
    explicit ESOAPHTTPException(QString AMessage, long ACurlCode = 0, int AHttpStatus = 0)
        : Exception(std::move(AMessage))
        , FCurlCode(ACurlCode)
        , FHttpStatus(AHttpStatus)
    {}

    [[nodiscard]] long CurlCode() const noexcept { return FCurlCode; }
    [[nodiscard]] int HttpStatus() const noexcept { return FHttpStatus; }

private:
    long FCurlCode;
    int FHttpStatus;
};

/// The server could not be reached at all (no connection, no name resolution, no answer in time), as opposed to a
/// server that answered with an error. Windows may fall back to their offline copies on it.
class EServerUnreachable : public ESOAPHTTPException
{
public:
    using ESOAPHTTPException::ESOAPHTTPException;
};
