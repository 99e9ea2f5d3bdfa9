#pragma once

#include <QString>

/// The kinds of failure on the way to the server that a user can tell apart and act on.
enum class TNetworkFailureKind
{
    nfkOther,
    nfkRefused,
    nfkHostNotFound,
    nfkTimeout,
    nfkConnectionLost,
    nfkTlsCertificate,
    nfkTlsHandshake,
    nfkProxy,
    nfkAddress,
    nfkHttpStatus,
    /// Not a failure of the network: the user aborted, or the program refused the answer (size, memory).
    nfkNone,
};

/// A failure worded for the user: what happened and what to do, in German. The technical text belongs in the
/// log and a tool tip.
struct TNetworkFailure
{
    TNetworkFailureKind Kind = TNetworkFailureKind::nfkOther;
    QString Text;
    /// The server cannot be used at all now (as opposed to one request failing): the program shows one notice
    /// until a request works again.
    bool Unreachable = false;
};

/// Words the failure of a request to AServer ("host:port", as the user entered it). ACurlCode is the HTTP
/// library's result code, 0 when the failure was not the library's; AHttpStatus the HTTP status of the answer,
/// 0 when there was none; ATechnical the library's own message, which decides between TLS failures and is
/// returned unchanged when neither code applies (the program's own German messages).
[[nodiscard]] TNetworkFailure NetworkFailure(long ACurlCode, int AHttpStatus, const QString& AServer,
                                             const QString& ATechnical);

/// "host:port" of an address such as "https://dms.example.com:8443/soap", for the texts above.
[[nodiscard]] QString ServerOfUrl(const QString& AUrl);
