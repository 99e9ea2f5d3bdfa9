#pragma once

#include "core/uExceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

inline constexpr auto cSoapServiceNamespace = "urn:TavAppWebService_Intf-ITavAppWebService";
inline constexpr auto cSoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr auto cSoapEncodingNamespace = "http://schemas.xmlsoap.org/soap/encoding/";

/// A SOAP fault sent by the peer; the message is its fault string.
class ESOAPFault : public Exception
{
public:
    ESOAPFault(QString AFaultCode, QString AFaultString, QString AFaultActor = {})
        : Exception(std::move(AFaultString))
        , FFaultCode(std::move(AFaultCode))
        , FFaultActor(std::move(AFaultActor))
    {}
    [[nodiscard]] const QString& FaultCode() const noexcept { return FFaultCode; }
    [[nodiscard]] const QString& FaultActor() const noexcept { return FFaultActor; }

private:
    QString FFaultCode;
    QString FFaultActor;
};

/// A message that is not a SOAP 1.1 envelope of this service's dialect.
class ESOAPError : public Exception
{
public:
    using Exception::Exception;
};

enum class TSoapValueKind
{
    svkString, // xsd:string
    svkInt,    // xsd:int
    svkHref,   // no type, no content; Text is the href ("cid:...")
};

/// One parameter or result element of an RPC call or answer.
struct TSoapValue
{
    QString Name;
    TSoapValueKind Kind = TSoapValueKind::svkString;
    QString Text;
};

/// The SOAP action of an operation: the service namespace, "#" and the operation's name.
[[nodiscard]] QString SoapAction(const QString& AOperation);

/// A SOAP 1.1 RPC/encoded envelope whose body holds the element AElement in the service namespace with the
/// values as unqualified children, in order. No line breaks or indentation are added.
[[nodiscard]] QByteArray WriteSoapEnvelope(const QString& AElement, const QList<TSoapValue>& AValues);
/// An envelope whose body is a SOAP fault.
[[nodiscard]] QByteArray WriteSoapFault(const QString& AFaultCode, const QString& AFaultString);

/// The body of a read envelope: its element and that element's children.
struct TSoapBody
{
    QString Element;   // local name
    QString Namespace; // namespace URI of the element
    QList<TSoapValue> Values;

    /// The first child whose local name equals one of the names, letter case ignored; nullptr when none.
    [[nodiscard]] const TSoapValue* Find(std::initializer_list<QString> ANames) const;
};

/// Reads a SOAP 1.1 envelope. A fault raises ESOAPFault with its fault string; a document with a DTD,
/// malformed XML or no Envelope/Body element raises ESOAPError. Children with an href attribute come back
/// as svkHref, all others as svkString with their text.
[[nodiscard]] TSoapBody ReadSoapEnvelope(const QByteArray& AXml);
