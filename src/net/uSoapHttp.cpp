#include "uSoapHttp.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {
void EnsureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlDeleter
{
    void operator()(CURL* AHandle) const { curl_easy_cleanup(AHandle); }
};

struct TCurlListDeleter
{
    void operator()(curl_slist* AList) const { curl_slist_free_all(AList); }
};

struct TReceived
{
    QByteArray Body;
    QByteArray StatusText;
};

size_t WriteBody(char* AData, size_t ASize, size_t ACount, void* AUser)
{
    static_cast<TReceived*>(AUser)->Body.append(AData, static_cast<qsizetype>(ASize * ACount));
    return ASize * ACount;
}

size_t WriteHeader(char* AData, size_t ASize, size_t ACount, void* AUser)
{
    const QByteArray line(AData, static_cast<qsizetype>(ASize * ACount));
    // Every status line (also of an interim 100 answer) starts a new header block.
    if (line.startsWith("HTTP/")) {
        const QByteArray status = line.trimmed();
        const qsizetype first = status.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : status.indexOf(' ', first + 1);
        static_cast<TReceived*>(AUser)->StatusText = second < 0 ? QByteArray() : status.mid(second + 1);
    }
    return ASize * ACount;
}

void Check(CURLcode ACode, const char* AErrorBuffer)
{
    if (ACode == CURLE_OK)
        return;
    const QString detail = QString::fromUtf8(AErrorBuffer).trimmed();
    throw ESOAPHTTPException(detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(ACode)) : detail);
}
} // namespace

TSoapHttpResponse SoapHttpPost(const QString& AUrl, const TSoapHttpMessage& AMessage, const TSoapHttpOptions& AOptions)
{
    EnsureCurlInitialised();
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw ESOAPHTTPException(QStringLiteral("HTTP-Client konnte nicht erzeugt werden"));
    CURL* handle = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    TReceived received;

    std::unique_ptr<curl_slist, TCurlListDeleter> headers;
    auto addHeader = [&headers](const QByteArray& ALine) {
        curl_slist* list = curl_slist_append(headers.get(), ALine.constData());
        if (!list)
            throw ESOAPHTTPException(QStringLiteral("Nicht genug Speicher"));
        (void)headers.release();
        headers.reset(list);
    };
    for (const TMimeHeader& header : AMessage.Headers)
        addHeader(header.Name + ": " + header.Value);
    // The server answers at once; waiting for "100 Continue" only costs a round trip.
    addHeader("Expect:");

    const QByteArray url = AUrl.toUtf8();
    Check(curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_URL, url.constData()), errorBuffer);
    // Only the web protocols: a server address typed as file:// or the like must not read local files.
    Check(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_POST, 1L), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_POSTFIELDS, AMessage.Body.constData()), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(AMessage.Body.size())),
          errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, AOptions.ConnectTimeoutMs), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, AOptions.ReceiveTimeoutS), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L), errorBuffer);
    if (AOptions.TLS12Only)
        Check(curl_easy_setopt(handle, CURLOPT_SSLVERSION,
                               static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                                   static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2)),
              errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteBody), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &WriteHeader), errorBuffer);
    Check(curl_easy_setopt(handle, CURLOPT_HEADERDATA, &received), errorBuffer);

    Check(curl_easy_perform(handle), errorBuffer);

    TSoapHttpResponse response;
    long status = 0;
    Check(curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status), errorBuffer);
    char* contentType = nullptr;
    Check(curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType), errorBuffer);
    response.Status = static_cast<int>(status);
    response.StatusText = received.StatusText;
    response.ContentType = contentType ? QByteArray(contentType) : QByteArray();
    response.Body = std::move(received.Body);
    return response;
}
