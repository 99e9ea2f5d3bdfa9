// Page encryption of the data database: the CMC page cipher against OpenSSL AES-256-CBC encryption of the
// same 4080-byte pages (the engine's page without its header), on one thread and on four sharing one cipher,
// for the processor's AES instructions and for the OpenSSL engine; and the time to create and encrypt a new data
// database against creating the unencrypted meta database.
//
// The machine is shared and noisy, so the two sides of every ratio run in turns, in slices of a few pages each,
// and each ratio is the median over its slices.
#include "secure/dDatabase.h"
#include "secure/uCMC.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t cPageSize = 4080;
constexpr int cSlicePages = 8;
constexpr double cMinSeconds = 2.0;
constexpr int cDatabaseRounds = 3;
constexpr int cDatabaseIterations = 3;
const QString cKey = QStringLiteral("00112233445566778899AABBCCDDEEFF");

const char* const cBaseline = "AesCbcBaseline";
const char* const cDatabaseBaseline = "CreateMetaDatabaseBaseline";
const char* const cDatabaseCipher = "CreateEncryptedDataDatabase";

const TCMCCipher& SharedCipher(TCMCEngine AEngine)
{
    static const TCMCCipher best(cKey);
    static const TCMCCipher aesni(cKey,
                                  TCMCCipher::IsAvailable(TCMCEngine::AesNi) ? TCMCEngine::AesNi : TCMCEngine::OpenSSL);
    static const TCMCCipher openssl(cKey, TCMCEngine::OpenSSL);
    switch (AEngine) {
    case TCMCEngine::OpenSSL:
        return openssl;
    case TCMCEngine::AesNi:
        return aesni;
    default:
        return best;
    }
}

const char* EngineName(TCMCEngine AEngine)
{
    switch (AEngine) {
    case TCMCEngine::Vaes:
        return "AES instructions on 256-bit vectors";
    case TCMCEngine::AesNi:
        return "AES instructions";
    default:
        return "OpenSSL";
    }
}

std::vector<uint8_t> Page()
{
    std::vector<uint8_t> page(cPageSize);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(i * 31);
    return page;
}

// Plain AES-256-CBC over the same pages: the key schedule kept in the context, a fresh IV per page.
class TCbcPages
{
public:
    TCbcPages()
        : FCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free)
    {
        const uint8_t key[32] = {1, 2, 3};
        EVP_EncryptInit_ex2(FCtx.get(), EVP_aes_256_cbc(), key, FIV, nullptr);
        EVP_CIPHER_CTX_set_padding(FCtx.get(), 0);
    }

    void Run(const uint8_t* APage, uint8_t* AOut)
    {
        int length = 0;
        EVP_EncryptInit_ex2(FCtx.get(), nullptr, nullptr, FIV, nullptr);
        EVP_EncryptUpdate(FCtx.get(), AOut, &length, APage, static_cast<int>(cPageSize));
    }

private:
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> FCtx;
    const uint8_t FIV[16] = {};
};

struct TCipherSide
{
    const char* Name;
    TCMCEngine Engine;
    bool Encrypt;
};

const TCipherSide cSides[] = {
    {"CMCEncrypt", TCMCEngine::Auto, true},           {"CMCDecrypt", TCMCEngine::Auto, false},
    {"CMCEncryptAesNi", TCMCEngine::AesNi, true},     {"CMCDecryptAesNi", TCMCEngine::AesNi, false},
    {"CMCEncryptOpenSSL", TCMCEngine::OpenSSL, true}, {"CMCDecryptOpenSSL", TCMCEngine::OpenSSL, false},
};

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    const size_t n = AValues.size();
    return n % 2 == 1 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

// Each iteration is one slice: cSlicePages pages of AES-256-CBC and the same pages through the page cipher,
// timed apart, the side that goes first changing every slice. The ratio is the median over the slices of
// baseline time / cipher time, i.e. the cipher's throughput in units of the baseline's; a slice that the
// machine interrupted drops out as an outlier instead of tilting one side.
void PagesInTurns(benchmark::State& AState, const TCipherSide& ASide)
{
    using TClock = std::chrono::steady_clock;
    const TCMCCipher& cipher = SharedCipher(ASide.Engine);
    const std::vector<uint8_t> page = Page();
    std::vector<uint8_t> out(cPageSize);
    TCbcPages baseline;
    const auto runBaseline = [&] {
        for (int i = 0; i < cSlicePages; ++i) {
            baseline.Run(page.data(), out.data());
            benchmark::DoNotOptimize(out.data());
        }
    };
    const auto runCipher = [&] {
        for (int i = 0; i < cSlicePages; ++i) {
            if (ASide.Encrypt)
                cipher.Encrypt(page.data(), out.data(), cPageSize);
            else
                cipher.Decrypt(page.data(), out.data(), cPageSize);
            benchmark::DoNotOptimize(out.data());
        }
    };
    std::vector<double> baselineSeconds;
    std::vector<double> cipherSeconds;
    std::vector<double> ratios;
    bool baselineFirst = true;
    for (auto _ : AState) {
        const TClock::time_point start = TClock::now();
        if (baselineFirst)
            runBaseline();
        else
            runCipher();
        const TClock::time_point middle = TClock::now();
        if (baselineFirst)
            runCipher();
        else
            runBaseline();
        const TClock::time_point end = TClock::now();
        const double first = std::chrono::duration<double>(middle - start).count();
        const double second = std::chrono::duration<double>(end - middle).count();
        baselineSeconds.push_back(baselineFirst ? first : second);
        cipherSeconds.push_back(baselineFirst ? second : first);
        ratios.push_back(baselineSeconds.back() / cipherSeconds.back());
        baselineFirst = !baselineFirst;
    }
    const double sliceBytes = static_cast<double>(cSlicePages * cPageSize);
    // Averaged over the threads: each thread measures both sides under the same load.
    AState.counters["ratio"] = benchmark::Counter(Median(ratios), benchmark::Counter::kAvgThreads);
    AState.counters["cmc_MBps"] =
        benchmark::Counter(sliceBytes / Median(cipherSeconds) / 1e6, benchmark::Counter::kAvgThreads);
    AState.counters["cbc_MBps"] =
        benchmark::Counter(sliceBytes / Median(baselineSeconds) / 1e6, benchmark::Counter::kAvgThreads);
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations()) * cSlicePages * 2 *
                             static_cast<int64_t>(cPageSize));
}

TDatabaseConfig BenchConfig(const QTemporaryDir& AFolder)
{
    TDatabaseConfig config = DefaultDatabaseConfig();
    config.DataFolder = AFolder.path() + QLatin1Char('/');
    return config;
}

void CreateMetaDatabaseBaseline(benchmark::State& AState)
{
    for (auto _ : AState) {
        QTemporaryDir folder;
        TdmDatabase database(BenchConfig(folder));
        database.MetaDB().CreateDatabase();
    }
}

void CreateEncryptedDataDatabase(benchmark::State& AState)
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

std::string RoundName(const char* ASide, int ARound)
{
    return std::string(ASide) + "/round:" + std::to_string(ARound);
}

void RegisterAll()
{
    for (const int threads : {1, 4}) {
        for (const TCipherSide& side : cSides) {
            benchmark::RegisterBenchmark(side.Name, PagesInTurns, side)
                ->Threads(threads)
                ->MinTime(cMinSeconds)
                ->UseRealTime();
        }
    }
    // Creating a database takes long enough to alternate whole runs: meta, data, meta, data, ...
    using TFunction = void (*)(benchmark::State&);
    for (int round = 1; round <= cDatabaseRounds; ++round) {
        for (const auto& [name, function] :
             {std::pair<const char*, TFunction>{cDatabaseBaseline, CreateMetaDatabaseBaseline},
              std::pair<const char*, TFunction>{cDatabaseCipher, CreateEncryptedDataDatabase}}) {
            benchmark::RegisterBenchmark(RoundName(name, round).c_str(), function)
                ->Iterations(cDatabaseIterations)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

// Collects the ratios and the database rounds for the summary after the table.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& AReports) override
    {
        for (const Run& run : AReports) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            const auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end()) {
                FPages.push_back({name, run.threads, ratio->second.value, run.counters.at("cmc_MBps").value,
                                  run.counters.at("cbc_MBps").value});
                continue;
            }
            const size_t slash = name.find("/round:");
            if (slash != std::string::npos)
                FMilliseconds[name.substr(0, slash)].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(AReports);
    }

    void PrintRatios() const
    {
        std::printf("\nratios to AES-256-CBC encryption of the same %zu-byte pages, measured in turns\n"
                    "(median over slices of %d pages per side; per thread, all threads running at once):\n",
                    cPageSize, cSlicePages);
        for (const TPages& pages : FPages)
            std::printf("  %-18s threads:%lld  %.2f x  (%.0f MB/s vs %.0f MB/s per thread)\n", pages.Name.c_str(),
                        static_cast<long long>(pages.Threads), pages.Ratio, pages.CipherMBps, pages.BaselineMBps);
        const auto meta = FMilliseconds.find(cDatabaseBaseline);
        const auto data = FMilliseconds.find(cDatabaseCipher);
        if (meta == FMilliseconds.end() || data == FMilliseconds.end() || meta->second.size() != data->second.size())
            return;
        std::vector<double> ratios;
        for (size_t i = 0; i < meta->second.size(); ++i)
            ratios.push_back(data->second[i] / meta->second[i]);
        std::printf("  create + encrypt data database: %.1f ms, %.2f x creating the plain meta database (%.1f ms)\n",
                    Median(data->second), Median(ratios), Median(meta->second));
    }

private:
    struct TPages
    {
        std::string Name;
        int64_t Threads;
        double Ratio;
        double CipherMBps;
        double BaselineMBps;
    };
    std::vector<TPages> FPages;
    std::map<std::string, std::vector<double>> FMilliseconds;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    std::printf("page cipher engine of CMCEncrypt/CMCDecrypt: %s\n",
                EngineName(SharedCipher(TCMCEngine::Auto).Engine()));
    RegisterAll();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
