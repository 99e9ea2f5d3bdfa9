// Key manager speed: one password derivation against OpenSSL's own PBKDF2 call with the same parameters, and file
// encryption throughput against raw AES-128-CTR over the same bytes. Both figures are printed as ratios to their
// baselines measured in the same run.
#include "secure/uEncryptionSupport.h"
#include "secure/uRandom.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <string>

namespace {
constexpr int cIterations = 32768; // exponent 15 of every header this program writes
// Both file benchmarks move data in blocks of 1 048 576 bytes, and every TCipherData here is built
// with this block size.
constexpr int32_t cBlockSize = 1048576;
// 16 blocks make 16 777 216 bytes, so the AES loop makes 16 updates per iteration and the byte
// counts below cover a whole file.
constexpr int cFileSize = 16 * cBlockSize;

// A function-local static gives every benchmark the same password, built on first use.
const QString& Password()
{
    static const QString password = QStringLiteral("Bench-Kennwort 2024!");
    return password;
}

// Returns ASize bytes filled by RandomBytes; it supplies the salts, keys, IVs and plaintext below.
QByteArray RandomData(int ASize)
{
    QByteArray data(ASize, '\0');
    RandomBytes(reinterpret_cast<uint8_t*>(data.data()), size_t(data.size()));
    return data;
}

// This is the baseline for BM_OpenGlobalHeader: one PBKDF2-HMAC-SHA256 derivation of a 32-byte key
// with cIterations rounds. The password and salt are prepared outside the loop, so only the
// derivation is timed.
void BM_Pbkdf2OpenSSL(benchmark::State& AState)
{
    const QByteArray password = Password().toUtf8();
    const QByteArray salt = RandomData(32);
    unsigned char key[32];
    for (auto _ : AState) {
        const int ok = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                         reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                                         cIterations, EVP_sha256(), sizeof(key), key);
        // Marking both the result and the key as used keeps the call from being dropped as dead
        // code.
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_Pbkdf2OpenSSL)->Unit(benchmark::kMillisecond);

void BM_OpenGlobalHeader(benchmark::State& AState)
{
    // One object makes the header once before the loop, and a second object opens it, so each
    // iteration times DecryptGlobalHeader alone.
    TCipherData creator(cBlockSize);
    const QByteArray header = creator.NewGlobalHeader(Password());
    TCipherData cipher(cBlockSize);
    for (auto _ : AState) {
        const bool ok = cipher.DecryptGlobalHeader(Password(), header);
        if (!ok)
            AState.SkipWithError("header did not open");
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_OpenGlobalHeader)->Unit(benchmark::kMillisecond);

// This is the baseline for both file benchmarks: raw AES-128-CTR over the same 16 MiB in 1 MiB
// updates, with no HMAC and no file I/O.
void BM_AesCtrOpenSSL(benchmark::State& AState)
{
    const QByteArray plain = RandomData(cFileSize);
    const QByteArray key = RandomData(16);
    const QByteArray iv = RandomData(16);
    // One block of output is overwritten by each update, so the ciphertext is discarded and memory
    // use stays at one block.
    QByteArray out(cBlockSize, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : AState) {
        // Initialising with the same key and IV each iteration restarts the counter, so every
        // iteration encrypts from the same state. CTR has no padding, so each update writes all
        // cBlockSize bytes and no final call follows.
        EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData()));
        for (int offset = 0; offset < cFileSize; offset += cBlockSize) {
            int written = 0;
            EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &written,
                              reinterpret_cast<const unsigned char*>(plain.constData()) + offset, cBlockSize);
            benchmark::DoNotOptimize(out.data());
        }
    }
    EVP_CIPHER_CTX_free(ctx);
    // For example, 10 iterations report 167 772 160 bytes, which the library turns into
    // throughput.
    AState.SetBytesProcessed(int64_t(AState.iterations()) * cFileSize);
}
BENCHMARK(BM_AesCtrOpenSSL)->Unit(benchmark::kMillisecond);

void BM_EncryptStreamToFile(benchmark::State& AState)
{
    QByteArray plain = RandomData(cFileSize);
    TCipherData cipher(cBlockSize);
    (void)cipher.NewGlobalHeader(Password());
    // The target file is rewritten on every iteration and removed with the directory.
    const QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("bench.tav"));
    QBuffer stream(&plain);
    stream.open(QIODevice::ReadOnly);
    for (auto _ : AState) {
        if (!cipher.EncryptStreamToFile(QStringLiteral("bench"), stream, target))
            AState.SkipWithError("encryption failed");
    }
    AState.SetBytesProcessed(int64_t(AState.iterations()) * cFileSize);
}
BENCHMARK(BM_EncryptStreamToFile)->Unit(benchmark::kMillisecond);

void BM_DecryptFileToStream(benchmark::State& AState)
{
    QByteArray plain = RandomData(cFileSize);
    TCipherData cipher(cBlockSize);
    (void)cipher.NewGlobalHeader(Password());
    const QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("bench.tav"));
    QBuffer input(&plain);
    input.open(QIODevice::ReadOnly);
    // The file is encrypted once before the loop, so only decryption is timed.
    if (!cipher.EncryptStreamToFile(QStringLiteral("bench"), input, source))
        AState.SkipWithError("encryption failed");
    QByteArray decrypted;
    decrypted.reserve(cFileSize);
    for (auto _ : AState) {
        // The reserved buffer is emptied so that every decryption starts with an empty target.
        decrypted.truncate(0);
        QBuffer output(&decrypted);
        output.open(QIODevice::WriteOnly);
        if (!cipher.DecryptFileToStream(QStringLiteral("bench"), source, output))
            AState.SkipWithError("decryption failed");
    }
    AState.SetBytesProcessed(int64_t(AState.iterations()) * cFileSize);
}
BENCHMARK(BM_DecryptFileToStream)->Unit(benchmark::kMillisecond);

/// Remembers the mean real time per iteration of every benchmark, for the ratios printed at the end.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    // Prints as the console reporter does, then keeps the mean real seconds per iteration of each
    // plain iteration run that had no error, keyed by function name. Aggregate rows and failed
    // runs are left out, so any ratio that needs them is not printed.
    void ReportRuns(const std::vector<Run>& AReports) override
    {
        ConsoleReporter::ReportRuns(AReports);
        for (const Run& run : AReports)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                FSeconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
    }

    // Prints measured divided by baseline; for example, 0.060 s against 0.050 s prints 1.200. It
    // prints nothing when either name has no kept time or the baseline is not positive.
    void PrintRatio(const char* ALabel, const std::string& AMeasured, const std::string& ABaseline) const
    {
        const auto measured = FSeconds.find(AMeasured);
        const auto baseline = FSeconds.find(ABaseline);
        if (measured == FSeconds.end() || baseline == FSeconds.end() || baseline->second <= 0)
            return;
        std::printf("%-58s %8.3f  (%s / %s)\n", ALabel, measured->second / baseline->second, AMeasured.c_str(),
                    ABaseline.c_str());
    }

private:
    // Maps a function name to its mean seconds per iteration; a later run with the same name
    // replaces the earlier value.
    std::map<std::string, double> FSeconds;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Exits with 1 when arguments remain that the library did not recognise.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios of time per operation (1.0 = as fast as the baseline):\n");
    // A benchmark filtered out on the command line drops its ratio line silently.
    reporter.PrintRatio("password derivation, 32768 iterations, vs PKCS5_PBKDF2_HMAC", "BM_OpenGlobalHeader",
                        "BM_Pbkdf2OpenSSL");
    reporter.PrintRatio("file encryption (CTR + HMAC + write) vs raw AES-128-CTR", "BM_EncryptStreamToFile",
                        "BM_AesCtrOpenSSL");
    reporter.PrintRatio("file decryption (read + HMAC + CTR) vs raw AES-128-CTR", "BM_DecryptFileToStream",
                        "BM_AesCtrOpenSSL");
    benchmark::Shutdown();
    return 0;
}
