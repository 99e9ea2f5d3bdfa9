#include "uSoapHttp.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {
/// How often a transfer in progress looks at its abort flag.
constexpr long cAbortPollMs = 25;

void EnsureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class TWriteFailure
{
    wfNone,
    wfTooLarge,
    wfOutOfMemory,
};

/// What the callbacks of one transfer collect. They run inside the HTTP library, so they never throw: a
/// failure stops the transfer and is noted here.
struct TReceived
{
    QByteArray Body;
    QByteArray StatusText;
    int64_t Limit = cDefaultMaxAnswerBytes;
    TWriteFailure Failure = TWriteFailure::wfNone;
};

size_t WriteBody(char* AData, size_t ASize, size_t ACount, void* AUser) noexcept
{
    auto* received = static_cast<TReceived*>(AUser);
    const size_t count = ASize * ACount;
    if (static_cast<int64_t>(count) > received->Limit - received->Body.size()) {
        received->Failure = TWriteFailure::wfTooLarge;
        return 0;
    }
    try {
        received->Body.append(AData, static_cast<qsizetype>(count));
    } catch (...) {
        received->Failure = TWriteFailure::wfOutOfMemory;
        return 0;
    }
    return count;
}

/// True when the header line starts with the field name (letter case ignored) and a colon.
bool IsField(const char* ALine, size_t ALength, const char* AName)
{
    const size_t nameLength = std::strlen(AName);
    return ALength > nameLength && ALine[nameLength] == ':' && strncasecmp(ALine, AName, nameLength) == 0;
}

/// The decimal value after the colon; -1 when it is not a plain number.
int64_t FieldNumber(const char* ALine, size_t ALength, size_t AStart)
{
    size_t i = AStart;
    while (i < ALength && (ALine[i] == ' ' || ALine[i] == '\t'))
        ++i;
    int64_t value = 0;
    bool digits = false;
    for (; i < ALength && ALine[i] >= '0' && ALine[i] <= '9'; ++i) {
        if (value > (INT64_MAX - 9) / 10)
            return -1;
        value = value * 10 + (ALine[i] - '0');
        digits = true;
    }
    return digits ? value : -1;
}

size_t WriteHeader(char* AData, size_t ASize, size_t ACount, void* AUser) noexcept
{
    auto* received = static_cast<TReceived*>(AUser);
    const size_t count = ASize * ACount;
    try {
        // Every status line (also of an interim 100 answer) starts a new header block.
        if (count > 5 && std::memcmp(AData, "HTTP/", 5) == 0) {
            const QByteArrayView status = QByteArrayView(AData, static_cast<qsizetype>(count)).trimmed();
            const qsizetype first = status.indexOf(' ');
            const qsizetype second = first < 0 ? -1 : status.indexOf(' ', first + 1);
            received->StatusText = second < 0 ? QByteArray() : status.sliced(second + 1).toByteArray();
        } else if (IsField(AData, count, "Content-Length")) {
            const int64_t length = FieldNumber(AData, count, std::strlen("Content-Length") + 1);
            if (length > received->Limit) {
                received->Failure = TWriteFailure::wfTooLarge;
                return 0;
            }
            if (length > received->Body.capacity())
                received->Body.reserve(static_cast<qsizetype>(length));
        }
    } catch (...) {
        received->Failure = TWriteFailure::wfOutOfMemory;
        return 0;
    }
    return count;
}

/// The options every call sets the same way; a thread's handle keeps them until a call needs others.
struct TFixedOptions
{
    QString Url;
    QByteArray Utf8Url;
    long ConnectTimeoutMs = 0;
    long ReceiveTimeoutS = 0;
    long TotalTimeoutMs = 0;
    bool TLS12OrNewer = false;

    [[nodiscard]] bool Matches(const QString& AUrl, const TSoapHttpOptions& AOptions) const
    {
        return ConnectTimeoutMs == AOptions.ConnectTimeoutMs && ReceiveTimeoutS == AOptions.ReceiveTimeoutS &&
               TotalTimeoutMs == AOptions.TotalTimeoutMs && TLS12OrNewer == AOptions.TLS12OrNewer && Url == AUrl;
    }
};

/// The request's header lines as the HTTP library's list, kept from call to call: a line is rewritten in
/// its own buffer only when the message brings another value (the boundary of each multipart message).
class THeaderLines
{
public:
    /// The list for the message's fields followed by an empty "Expect:".
    curl_slist* Update(const QList<TMimeHeader>& AHeaders)
    {
        const auto count = static_cast<size_t>(AHeaders.size()) + 1;
        if (FLines.size() != count) {
            FLines.assign(count, QByteArray());
            FNodes.assign(count, curl_slist{});
        }
        for (size_t i = 0; i + 1 < count; ++i) {
            const TMimeHeader& header = AHeaders[static_cast<qsizetype>(i)];
            Set(i, header.Name, header.Value);
        }
        // The server answers at once; waiting for "100 Continue" only costs a round trip.
        Set(count - 1, "Expect", {});
        for (size_t i = 0; i < count; ++i) {
            FNodes[i].data = FLines[i].data();
            FNodes[i].next = i + 1 < count ? &FNodes[i + 1] : nullptr;
        }
        return FNodes.data();
    }

private:
    void Set(size_t AIndex, QByteArrayView AName, QByteArrayView AValue)
    {
        QByteArray& line = FLines[AIndex];
        const qsizetype size = AName.size() + (AValue.isEmpty() ? 1 : 2 + AValue.size());
        const char* data = line.constData();
        if (line.size() == size && QByteArrayView(data, AName.size()) == AName &&
            QByteArrayView(data + size - AValue.size(), AValue.size()) == AValue)
            return;
        line.resize(size); // keeps the buffer when it is large enough
        char* out = line.data();
        std::memcpy(out, AName.data(), static_cast<size_t>(AName.size()));
        out += AName.size();
        *out++ = ':';
        if (!AValue.isEmpty()) {
            *out++ = ' ';
            std::memcpy(out, AValue.data(), static_cast<size_t>(AValue.size()));
        }
    }

    std::vector<QByteArray> FLines;
    std::vector<curl_slist> FNodes;
};

/// One HTTP handle per thread: its connection stays open between the calls of that thread.
class TCurlWorker
{
public:
    TCurlWorker()
        : FEasy(curl_easy_init())
        , FMulti(curl_multi_init())
    {}
    ~TCurlWorker()
    {
        if (FMulti)
            curl_multi_cleanup(FMulti);
        if (FEasy)
            curl_easy_cleanup(FEasy);
    }
    TCurlWorker(const TCurlWorker&) = delete;
    TCurlWorker& operator=(const TCurlWorker&) = delete;

    TSoapHttpResponse Post(const QString& AUrl, const TSoapHttpMessage& AMessage, const TSoapHttpOptions& AOptions);

private:
    void Configure(const QString& AUrl, const TSoapHttpOptions& AOptions);
    void Check(CURLcode ACode) const;
    void Perform(const TSoapHttpOptions& AOptions);

    CURL* FEasy = nullptr;
    CURLM* FMulti = nullptr;
    THeaderLines FHeaders;
    bool FConfigured = false;
    TFixedOptions FFixed;
    TReceived FReceived;
    char FErrorBuffer[CURL_ERROR_SIZE] = {};
};

void TCurlWorker::Check(CURLcode ACode) const
{
    if (ACode == CURLE_OK)
        return;
    const QString detail = QString::fromUtf8(FErrorBuffer).trimmed();
    const QString message = detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(ACode)) : detail;
    switch (ACode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        throw EServerUnreachable(message, ACode);
    default:
        throw ESOAPHTTPException(message, ACode);
    }
}

void TCurlWorker::Configure(const QString& AUrl, const TSoapHttpOptions& AOptions)
{
    if (FConfigured && FFixed.Matches(AUrl, AOptions))
        return;
    FConfigured = false;
    curl_easy_reset(FEasy);
    FFixed.Url = AUrl;
    FFixed.Utf8Url = AUrl.toUtf8();
    FFixed.ConnectTimeoutMs = AOptions.ConnectTimeoutMs;
    FFixed.ReceiveTimeoutS = AOptions.ReceiveTimeoutS;
    FFixed.TotalTimeoutMs = AOptions.TotalTimeoutMs;
    FFixed.TLS12OrNewer = AOptions.TLS12OrNewer;

    FErrorBuffer[0] = '\0';
    Check(curl_easy_setopt(FEasy, CURLOPT_ERRORBUFFER, FErrorBuffer));
    Check(curl_easy_setopt(FEasy, CURLOPT_URL, FFixed.Utf8Url.constData()));
    // Only the web protocols: a server address typed as file:// or the like must not read local files.
    Check(curl_easy_setopt(FEasy, CURLOPT_PROTOCOLS_STR, "http,https"));
    Check(curl_easy_setopt(FEasy, CURLOPT_NOSIGNAL, 1L));
    Check(curl_easy_setopt(FEasy, CURLOPT_POST, 1L));
    Check(curl_easy_setopt(FEasy, CURLOPT_CONNECTTIMEOUT_MS, AOptions.ConnectTimeoutMs));
    Check(curl_easy_setopt(FEasy, CURLOPT_LOW_SPEED_LIMIT, 1L));
    Check(curl_easy_setopt(FEasy, CURLOPT_LOW_SPEED_TIME, AOptions.ReceiveTimeoutS));
    Check(curl_easy_setopt(FEasy, CURLOPT_TIMEOUT_MS, AOptions.TotalTimeoutMs));
    Check(curl_easy_setopt(FEasy, CURLOPT_SSL_VERIFYPEER, 1L));
    Check(curl_easy_setopt(FEasy, CURLOPT_SSL_VERIFYHOST, 2L));
    // At least TLS 1.2, and whatever newer version both sides speak: a server that offers only TLS 1.3 is fine.
    if (AOptions.TLS12OrNewer)
        Check(curl_easy_setopt(FEasy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)));
    Check(curl_easy_setopt(FEasy, CURLOPT_FOLLOWLOCATION, 0L));
    Check(curl_easy_setopt(FEasy, CURLOPT_WRITEFUNCTION, &WriteBody));
    Check(curl_easy_setopt(FEasy, CURLOPT_WRITEDATA, &FReceived));
    Check(curl_easy_setopt(FEasy, CURLOPT_HEADERFUNCTION, &WriteHeader));
    Check(curl_easy_setopt(FEasy, CURLOPT_HEADERDATA, &FReceived));
    FConfigured = true;
}

/// Runs the transfer in steps short enough to notice an abort while waiting for the server.
void TCurlWorker::Perform(const TSoapHttpOptions& AOptions)
{
    const auto aborted = [&AOptions] {
        return (AOptions.Abort && AOptions.Abort->load()) || (AOptions.Cancel && AOptions.Cancel->load());
    };
    if (aborted())
        throw ESOAPHTTPException(QString::fromUtf8(cRequestAbortedMessage));
    if (curl_multi_add_handle(FMulti, FEasy) != CURLM_OK)
        throw ESOAPHTTPException(QStringLiteral("HTTP-Client konnte nicht gestartet werden"));
    CURLcode result = CURLE_OK;
    bool wasAborted = false;
    for (;;) {
        int running = 0;
        CURLMcode code = curl_multi_perform(FMulti, &running);
        if (code == CURLM_OK && running > 0) {
            if (aborted()) {
                wasAborted = true;
                break;
            }
            code = curl_multi_poll(FMulti, nullptr, 0, cAbortPollMs, nullptr);
        }
        if (code != CURLM_OK) {
            curl_multi_remove_handle(FMulti, FEasy);
            throw ESOAPHTTPException(QString::fromUtf8(curl_multi_strerror(code)));
        }
        if (running == 0) {
            int queued = 0;
            while (const CURLMsg* message = curl_multi_info_read(FMulti, &queued))
                if (message->msg == CURLMSG_DONE && message->easy_handle == FEasy)
                    result = message->data.result;
            break;
        }
    }
    // Taking the handle out of the middle of a transfer closes its connection.
    curl_multi_remove_handle(FMulti, FEasy);
    if (wasAborted)
        throw ESOAPHTTPException(QString::fromUtf8(cRequestAbortedMessage));
    switch (FReceived.Failure) {
    case TWriteFailure::wfTooLarge:
        throw ESOAPHTTPException(QString::fromUtf8(cAnswerTooLargeMessage).arg(FReceived.Limit / (1024 * 1024)));
    case TWriteFailure::wfOutOfMemory:
        throw ESOAPHTTPException(QString::fromUtf8(cOutOfMemoryMessage));
    case TWriteFailure::wfNone:
        break;
    }
    Check(result);
}

TSoapHttpResponse TCurlWorker::Post(const QString& AUrl, const TSoapHttpMessage& AMessage,
                                    const TSoapHttpOptions& AOptions)
{
    if (!FEasy || !FMulti)
        throw ESOAPHTTPException(QStringLiteral("HTTP-Client konnte nicht erzeugt werden"));
    Configure(AUrl, AOptions);
    FErrorBuffer[0] = '\0';
    Check(curl_easy_setopt(FEasy, CURLOPT_HTTPHEADER, FHeaders.Update(AMessage.Headers)));
    FReceived = TReceived();
    FReceived.Limit = AOptions.MaxAnswerBytes;
    Check(curl_easy_setopt(FEasy, CURLOPT_POSTFIELDS, AMessage.Body.constData()));
    Check(curl_easy_setopt(FEasy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(AMessage.Body.size())));
    try {
        Perform(AOptions);
    } catch (...) {
        FReceived = TReceived(); // an answer refused for its size must not stay in memory
        throw;
    }

    TSoapHttpResponse response;
    long status = 0;
    Check(curl_easy_getinfo(FEasy, CURLINFO_RESPONSE_CODE, &status));
    char* contentType = nullptr;
    Check(curl_easy_getinfo(FEasy, CURLINFO_CONTENT_TYPE, &contentType));
    response.Status = static_cast<int>(status);
    response.StatusText = std::move(FReceived.StatusText);
    response.ContentType = contentType ? QByteArray(contentType) : QByteArray();
    response.Body = std::move(FReceived.Body);
    FReceived = TReceived();
    return response;
}
} // namespace

TSoapHttpResponse SoapHttpPost(const QString& AUrl, const TSoapHttpMessage& AMessage, const TSoapHttpOptions& AOptions)
{
    EnsureCurlInitialised();
    thread_local TCurlWorker worker;
    try {
        return worker.Post(AUrl, AMessage, AOptions);
    } catch (const std::bad_alloc&) {
        throw ESOAPHTTPException(QString::fromUtf8(cOutOfMemoryMessage));
    }
}
