// Page encryption of the data database: the CMC page cipher against OpenSSL AES-256-CBC encryption of the
// same 4096-byte pages in the same run, on one thread and several; and the time to create and encrypt a new
// data database against creating the unencrypted meta database.
#include "secure/dDatabase.h"
#include "secure/uCMC.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t cPageSize = 4096;
const QString cKey = QStringLiteral("00112233445566778899AABBCCDDEEFF");

const TCMCCipher& SharedCipher()
{
    static const TCMCCipher cipher(cKey);
    return cipher;
}

std::vector<uint8_t> Page()
{
    std::vector<uint8_t> page(cPageSize);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(i * 31);
    return page;
}

void BM_AesCbcBaseline(benchmark::State& AState)
{
    const std::vector<uint8_t> page = Page();
    std::vector<uint8_t> out(cPageSize);
    const uint8_t key[32] = {1, 2, 3};
    const uint8_t iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex2(ctx, EVP_aes_256_cbc(), key, iv, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (auto _ : AState) {
        int length = 0;
        EVP_EncryptInit_ex2(ctx, nullptr, nullptr, iv, nullptr);
        EVP_EncryptUpdate(ctx, out.data(), &length, page.data(), static_cast<int>(page.size()));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * cPageSize));
}

void BM_CMCEncrypt(benchmark::State& AState)
{
    const TCMCCipher& cipher = SharedCipher();
    const std::vector<uint8_t> page = Page();
    std::vector<uint8_t> out(cPageSize);
    for (auto _ : AState) {
        cipher.Encrypt(page.data(), out.data(), cPageSize);
        benchmark::DoNotOptimize(out.data());
    }
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * cPageSize));
}

void BM_CMCDecrypt(benchmark::State& AState)
{
    const TCMCCipher& cipher = SharedCipher();
    const std::vector<uint8_t> page = Page();
    std::vector<uint8_t> out(cPageSize);
    for (auto _ : AState) {
        cipher.Decrypt(page.data(), out.data(), cPageSize);
        benchmark::DoNotOptimize(out.data());
    }
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * cPageSize));
}

BENCHMARK(BM_AesCbcBaseline)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_CMCEncrypt)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_CMCDecrypt)->Threads(1)->Threads(4)->UseRealTime();

TDatabaseConfig BenchConfig(const QTemporaryDir& AFolder)
{
    TDatabaseConfig config = DefaultDatabaseConfig();
    config.DataFolder = AFolder.path() + QLatin1Char('/');
    return config;
}

void BM_CreateMetaDatabaseBaseline(benchmark::State& AState)
{
    for (auto _ : AState) {
        QTemporaryDir folder;
        TdmDatabase database(BenchConfig(folder));
        database.MetaDB().CreateDatabase();
    }
}

void BM_CreateEncryptedDataDatabase(benchmark::State& AState)
{
    for (auto _ : AState) {
        AState.PauseTiming();
        QTemporaryDir folder;
        TdmDatabase database(BenchConfig(folder));
        database.MetaDB().CreateDatabase();
        AState.ResumeTiming();
        database.DataDB().CreateDatabase(cKey);
    }
}

BENCHMARK(BM_CreateMetaDatabaseBaseline)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateEncryptedDataDatabase)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Collects the figures so that the ratios can be printed after the table.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& AReports) override
    {
        for (const Run& run : AReports) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name();
            const auto bytes = run.counters.find("bytes_per_second");
            if (bytes != run.counters.end())
                FThroughput[name] = bytes->second.value;
            FSeconds[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(AReports);
    }

    void PrintRatios() const
    {
        std::printf("\nratios to the baseline of the same run:\n");
        for (const char* threads : {"threads:1", "threads:4"}) {
            const auto baseline = FThroughput.find(std::string("BM_AesCbcBaseline/real_time/") + threads);
            if (baseline == FThroughput.end() || baseline->second <= 0)
                continue;
            for (const char* name : {"BM_CMCEncrypt", "BM_CMCDecrypt"}) {
                const auto it = FThroughput.find(std::string(name) + "/real_time/" + threads);
                if (it != FThroughput.end())
                    std::printf("  %s %s: %.2f x AES-256-CBC throughput (%.0f MB/s vs %.0f MB/s)\n", name, threads,
                                it->second / baseline->second, it->second / 1e6, baseline->second / 1e6);
            }
        }
        const auto meta = FSeconds.find("BM_CreateMetaDatabaseBaseline/iterations:5/real_time");
        const auto data = FSeconds.find("BM_CreateEncryptedDataDatabase/iterations:5/real_time");
        if (meta != FSeconds.end() && data != FSeconds.end() && meta->second > 0)
            std::printf(
                "  create + encrypt data database: %.1f ms, %.2f x creating the plain meta database (%.1f ms)\n",
                data->second, data->second / meta->second, meta->second);
    }

private:
    std::map<std::string, double> FThroughput;
    std::map<std::string, double> FSeconds;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
