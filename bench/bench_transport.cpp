// Requests per second of TTransportService::RequestBlob against the demo server on loopback, with 1 and 8
// threads, as a ratio to plain libcurl POSTs of the same request bytes to the same server in the same run.
// The baseline opens a fresh handle (and connection) per POST, as a simple client would; the transport keeps
// one per thread. The two sides run in alternating rounds, so that the machine's moods hit both alike.
#include "net/uSoapHttp.h"
#include "net/uTransportService.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {
constexpr int32_t cCommand = 6; // workflow inbox: a table of typical size

TConnectionSettings GSettings;
std::unique_ptr<TTransportService> GTransport;
TSoapHttpMessage GRawRequest;

size_t Discard(char*, size_t ASize, size_t ACount, void* AUser)
{
    *static_cast<size_t*>(AUser) += ASize * ACount;
    return ASize * ACount;
}

/// The baseline: the bytes of a Request message POSTed with a fresh easy handle, answer read and dropped.
size_t PlainPost(const QByteArray& AUrl, curl_slist* AHeaders)
{
    size_t received = 0;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, AUrl.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, AHeaders);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, GRawRequest.Body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(GRawRequest.Body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return code == CURLE_OK ? received : 0;
}

void BM_PlainCurl(benchmark::State& AState)
{
    curl_slist* headers = nullptr;
    for (const TMimeHeader& header : GRawRequest.Headers)
        headers = curl_slist_append(headers, (header.Name + ": " + header.Value).constData());
    headers = curl_slist_append(headers, "Expect:");
    const QByteArray url = GTransport->Endpoint().toUtf8();
    for (auto _ : AState) {
        if (PlainPost(url, headers) == 0)
            AState.SkipWithError("plain POST failed");
    }
    curl_slist_free_all(headers);
    AState.SetItemsProcessed(AState.iterations());
}

void BM_RequestBlob(benchmark::State& AState)
{
    QByteArray answer;
    for (auto _ : AState) {
        try {
            GTransport->RequestBlob(cCommand, QString(), answer);
        } catch (const Exception& e) {
            AState.SkipWithError(e.what());
            break;
        }
        benchmark::DoNotOptimize(answer.data());
    }
    AState.SetItemsProcessed(AState.iterations());
}

constexpr int cRounds = 5;

/// Registers the rounds: plain, transport, plain, transport, ... for each thread count.
void RegisterRounds()
{
    for (const int threads : {1, 8})
        for (int round = 0; round < cRounds; ++round) {
            benchmark::RegisterBenchmark("BM_PlainCurl", BM_PlainCurl)->Threads(threads)->UseRealTime()->MinTime(0.5);
            benchmark::RegisterBenchmark("BM_RequestBlob", BM_RequestBlob)
                ->Threads(threads)
                ->UseRealTime()
                ->MinTime(0.5);
        }
}

/// Prints as usual and adds up the iterations and times of each side, so that the ratios can follow.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& AReports) override
    {
        ConsoleReporter::ReportRuns(AReports);
        for (const Run& run : AReports) {
            const auto items = run.counters.find("items_per_second");
            if (run.error_occurred || run.run_type != Run::RT_Iteration || items == run.counters.end() ||
                items->second.value <= 0)
                continue;
            TSide& side = FSides[{run.run_name.function_name, static_cast<int>(run.threads)}];
            side.Items += static_cast<double>(run.iterations);
            side.Seconds += static_cast<double>(run.iterations) / items->second.value;
        }
    }

    void PrintRatios() const
    {
        for (const int threads : {1, 8}) {
            const auto rate = [&](const char* AName) {
                const auto side = FSides.find({AName, threads});
                return side == FSides.end() || side->second.Seconds <= 0 ? 0.0
                                                                         : side->second.Items / side->second.Seconds;
            };
            const double transport = rate("BM_RequestBlob");
            const double plain = rate("BM_PlainCurl");
            if (transport > 0 && plain > 0)
                std::printf("RequestBlob threads:%d: %.0f requests/s, plain libcurl %.0f requests/s, ratio %.2f "
                            "(goal at 1 thread: >= 1.00)\n",
                            threads, transport, plain, transport / plain);
            else
                std::printf("RequestBlob threads:%d: no ratio (a side failed or was filtered out)\n", threads);
        }
    }

private:
    struct TSide
    {
        double Items = 0;
        double Seconds = 0;
    };
    std::map<std::pair<std::string, int>, TSide> FSides;
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RegisterRounds();
    benchmark::Initialize(&argc, argv);
    qputenv("no_proxy", "127.0.0.1,localhost");

    QProcess server;
    // The server logs every request; that would only measure the terminal.
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral(QUENOR_DEMO_SERVER), {QStringLiteral("--port"), QStringLiteral("0")});
    while (!server.canReadLine() && server.waitForReadyRead(30000)) {
    }
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(":(\\d+)$")).match(QString::fromUtf8(server.readLine()).trimmed());
    if (!match.hasMatch()) {
        std::fprintf(stderr, "bench_transport: the demo server did not start\n");
        return 1;
    }

    GSettings.Server = QStringLiteral("http://127.0.0.1");
    GSettings.Port = match.captured(1).toInt();
    GSettings.Username = QStringLiteral("demo");
    GSettings.Password = QStringLiteral("demo");
    GTransport = std::make_unique<TTransportService>(GSettings);
    int rc = 0;
    try {
        GTransport->Login();
        // The baseline sends the same bytes with a valid session, so both sides get the same answer.
        const TSoapAnswer login = ReadSoapAnswer(
            QStringLiteral("Login"),
            SoapHttpPost(GTransport->Endpoint(), BuildLoginMessage(GSettings.Username, GSettings.Password, QString()),
                         TSoapHttpOptions{}));
        GRawRequest = BuildRequestMessage(login.Values.value(QStringLiteral("aSessionID")), cCommand, QString());

        TRatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatios();
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_transport: %s\n", e.what());
        rc = 1;
    }
    GTransport.reset();
    server.terminate();
    server.waitForFinished(30000);
    benchmark::Shutdown();
    return rc;
}
