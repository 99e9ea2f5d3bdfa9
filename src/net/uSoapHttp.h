#pragma once

#include "core/uSettings.h"
#include "uSoapMessage.h"

#include <QString>

#include <atomic>
#include <cstdint>

/// How one SOAP call goes over HTTP(S).
struct TSoapHttpOptions
{
    long ConnectTimeoutMs = 3000;
    /// The call fails when no byte arrives for this long.
    long ReceiveTimeoutS = 1000;
    /// The call fails when it has not ended after this long, however steadily bytes arrive; 0 for no limit.
    long TotalTimeoutMs = 0;
    /// An answer larger than this is refused while it streams in.
    int64_t MaxAnswerBytes = cDefaultMaxAnswerBytes;
    /// TLS 1.2 or newer (the UseSSL switch); without it the library's default versions apply.
    bool TLS12OrNewer = false;
    /// When given, the call fails soon after the flag turns true, also in the middle of the transfer.
    const std::atomic<bool>* Abort = nullptr;
    /// The same for one call alone: the user cancelled the request that the call belongs to.
    const std::atomic<bool>* Cancel = nullptr;
};

/// POSTs the message to the URL and returns the server's answer whatever its status. Each thread keeps one
/// HTTP handle and its connection for the calls it makes, so a second call to the same server needs no new
/// connection. Server certificates are always checked against the system's trust store; the system's proxy
/// settings (environment) apply; no HTTP credentials are sent; redirects are not followed. A failure on the
/// way raises ESOAPHTTPException with the HTTP library's message, or with a German message of its own for an
/// abort, an answer above the size limit and memory running out. Safe to call from several threads at once.
[[nodiscard]] TSoapHttpResponse SoapHttpPost(const QString& AUrl, const TSoapHttpMessage& AMessage,
                                             const TSoapHttpOptions& AOptions);

/// The messages of the failures the HTTP layer words itself.
inline constexpr auto cRequestAbortedMessage = "Die Anfrage wurde abgebrochen.";
inline constexpr auto cOutOfMemoryMessage = "Nicht genug Speicher für die Antwort des Servers.";
/// Takes the limit in MB.
inline constexpr auto cAnswerTooLargeMessage = "Die Antwort des Servers ist größer als %1 MB.";
