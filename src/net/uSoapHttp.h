#pragma once

#include "net/uSoapMessage.h"

#include <QString>

/// How one SOAP call goes over HTTP(S).
struct TSoapHttpOptions
{
    long ConnectTimeoutMs = 3000;
    /// The call fails when no byte arrives for this long.
    long ReceiveTimeoutS = 1000;
    /// Restricts TLS to version 1.2; without it the library's default versions apply.
    bool TLS12Only = false;
};

/// POSTs the message to the URL on a fresh connection and returns the server's answer whatever its status.
/// Server certificates are always checked against the system's trust store; the system's proxy settings
/// (environment) apply; no HTTP credentials are sent; redirects are not followed. A failure on the way raises
/// ESOAPHTTPException with the HTTP library's message. Safe to call from several threads at once.
[[nodiscard]] TSoapHttpResponse SoapHttpPost(const QString& AUrl, const TSoapHttpMessage& AMessage,
                                             const TSoapHttpOptions& AOptions);
