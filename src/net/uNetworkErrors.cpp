/*
 * Turns a failed request's HTTP status, or the HTTP library's result code and message, into a
 * failure kind, a German text for the user and a flag for whether the server as a whole counts as
 * unusable. KindOfCurlCode sorts library codes into kinds, HttpStatusText words HTTP statuses, and
 * NetworkFailure picks between the two and attaches the texts. ServerOfUrl shortens an address to
 * "host:port" for use in these texts.
 */
#include "uNetworkErrors.h"

#include <QUrl>

#include <curl/curl.h>

namespace {
// Only the listed library codes get a kind of their own; every other code, known or not, becomes
// nfkOther and so gets the generic text in NetworkFailure.
TNetworkFailureKind KindOfCurlCode(long ACurlCode, const QString& ATechnical)
{
    switch (static_cast<CURLcode>(ACurlCode)) {
    case CURLE_COULDNT_CONNECT:
        return TNetworkFailureKind::nfkRefused;
    case CURLE_COULDNT_RESOLVE_HOST:
        return TNetworkFailureKind::nfkHostNotFound;
    case CURLE_OPERATION_TIMEDOUT:
        return TNetworkFailureKind::nfkTimeout;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return TNetworkFailureKind::nfkConnectionLost;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return TNetworkFailureKind::nfkTlsCertificate;
    // The decision rests on the library's message alone: any message containing "certificate", in
    // any letter case, counts as a certificate failure, and all others as a failed handshake.
    case CURLE_SSL_CONNECT_ERROR:
        // OpenSSL reports an expired or unknown certificate found during the handshake this way too.
        return ATechnical.contains(QLatin1String("certificate"), Qt::CaseInsensitive)
                   ? TNetworkFailureKind::nfkTlsCertificate
                   : TNetworkFailureKind::nfkTlsHandshake;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
        return TNetworkFailureKind::nfkProxy;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return TNetworkFailureKind::nfkAddress;
    default:
        return TNetworkFailureKind::nfkOther;
    }
}

// 401 and 403 share one text, as do 502, 503 and 504; every other status gets the general
// rejection text.
QString HttpStatusText(int AStatus, const QString& AServer)
{
    switch (AStatus) {
    case 401:
    case 403:
        return QStringLiteral("Der Server %1 verweigert den Zugriff (HTTP %2). Prüfen Sie die Serveradresse und den "
                              "Port in den Verbindungseinstellungen.")
            .arg(AServer)
            .arg(AStatus);
    case 404:
        return QStringLiteral("Unter der Adresse %1 antwortet kein Dokumentenserver (HTTP 404). Prüfen Sie die "
                              "Serveradresse und den Port in den Verbindungseinstellungen.")
            .arg(AServer);
    // No server is named here, because the proxy answered rather than the server.
    case 407:
        return QStringLiteral("Der Proxy-Server verlangt eine Anmeldung (HTTP 407). Prüfen Sie die "
                              "Proxy-Einstellungen des Systems.");
    case 502:
    case 503:
    case 504:
        return QStringLiteral("Der Server %1 ist zurzeit nicht verfügbar (HTTP %2). Versuchen Sie es später erneut.")
            .arg(AServer)
            .arg(AStatus);
    default:
        return QStringLiteral("Der Server %1 hat die Anfrage abgelehnt (HTTP %2). Versuchen Sie es später erneut; "
                              "besteht der Fehler weiter, wenden Sie sich an die Administration des Servers.")
            .arg(AServer)
            .arg(AStatus);
    }
}
} // namespace

TNetworkFailure NetworkFailure(long ACurlCode, int AHttpStatus, const QString& AServer, const QString& ATechnical)
{
    // The status takes precedence: a call with both a status and a library code is worded as an
    // HTTP failure, and the library code is ignored.
    if (AHttpStatus != 0) {
        // A gateway that cannot reach the server answers for it.
        const bool unreachable = AHttpStatus == 502 || AHttpStatus == 503 || AHttpStatus == 504;
        // Every status yields nfkHttpStatus; only 502, 503 and 504 set Unreachable, e.g. 503 gives
        // "nicht verfügbar (HTTP 503)" with Unreachable true, while 404 gives false.
        return {TNetworkFailureKind::nfkHttpStatus, HttpStatusText(AHttpStatus, AServer), unreachable};
    }
    // With neither code set, the caller's own message is passed through unchanged, with kind
    // nfkNone and Unreachable false.
    if (ACurlCode == 0)
        return {TNetworkFailureKind::nfkNone, ATechnical, false};
    const TNetworkFailureKind kind = KindOfCurlCode(ACurlCode, ATechnical);
    switch (kind) {
    // For each kind from a library code, Unreachable is true except for nfkAddress, where the flag
    // is false.
    case TNetworkFailureKind::nfkRefused:
        return {
            kind,
            QStringLiteral("Der Server %1 ist nicht erreichbar. Prüfen Sie die Verbindungseinstellungen.").arg(AServer),
            true};
    case TNetworkFailureKind::nfkHostNotFound:
        return {kind,
                QStringLiteral("Der Server %1 wurde nicht gefunden. Prüfen Sie die Serveradresse in den "
                               "Verbindungseinstellungen und die Netzwerkverbindung.")
                    .arg(AServer),
                true};
    case TNetworkFailureKind::nfkTimeout:
        return {kind,
                QStringLiteral("Der Server %1 antwortet nicht. Versuchen Sie es später erneut oder prüfen Sie die "
                               "Verbindungseinstellungen.")
                    .arg(AServer),
                true};
    case TNetworkFailureKind::nfkConnectionLost:
        return {
            kind,
            QStringLiteral("Die Verbindung zum Server %1 wurde unterbrochen. Versuchen Sie es erneut.").arg(AServer),
            true};
    case TNetworkFailureKind::nfkTlsCertificate:
        return {kind,
                QStringLiteral("Das Zertifikat des Servers %1 ist nicht vertrauenswürdig. Zum Schutz Ihrer Daten wurde "
                               "keine Verbindung aufgebaut; wenden Sie sich an die Administration des Servers.")
                    .arg(AServer),
                true};
    case TNetworkFailureKind::nfkTlsHandshake:
        return {kind,
                QStringLiteral("Mit dem Server %1 kam keine verschlüsselte Verbindung zustande. Prüfen Sie, ob die "
                               "Serveradresse mit https:// oder http:// beginnt und ob der Server TLS 1.2 oder neuer "
                               "anbietet.")
                    .arg(AServer),
                true};
    case TNetworkFailureKind::nfkProxy:
        return {
            kind,
            QStringLiteral("Der Proxy-Server ist nicht erreichbar. Prüfen Sie die Proxy-Einstellungen des Systems."),
            true};
    case TNetworkFailureKind::nfkAddress:
        return {
            kind,
            QStringLiteral("Die Serveradresse %1 ist ungültig. Prüfen Sie die Verbindungseinstellungen.").arg(AServer),
            false};
    // These labels make the switch cover every enumerator. KindOfCurlCode never returns
    // nfkHttpStatus or nfkNone, so only nfkOther arrives here and falls through to the generic
    // text below.
    case TNetworkFailureKind::nfkOther:
    case TNetworkFailureKind::nfkHttpStatus:
    case TNetworkFailureKind::nfkNone:
        break;
    }
    return {TNetworkFailureKind::nfkOther,
            QStringLiteral("Die Verbindung zum Server %1 ist fehlgeschlagen. Prüfen Sie die Verbindungseinstellungen.")
                .arg(AServer),
            true};
}

QString ServerOfUrl(const QString& AUrl)
{
    const QUrl url(AUrl);
    // An address that QUrl rejects, or one without a host, comes back as it was entered.
    if (!url.isValid() || url.host().isEmpty())
        return AUrl;
    // Every scheme other than https falls back to port 80.
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    return url.host() + QLatin1Char(':') + QString::number(url.port(defaultPort));
}
