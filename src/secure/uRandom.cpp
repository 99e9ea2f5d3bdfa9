#include "uRandom.h"

#include "core/uExceptions.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {
constexpr unsigned int cStrength = 256;
// Well below the generator's limit per request (2^16 bytes), so large requests are simply split.
constexpr size_t cMaxRequest = 4096;

class TDrbg
{
public:
    TDrbg()
    {
        // Chained to a live operating system source, so every (re)seed draws fresh entropy from the system.
        EVP_RAND* seedAlgorithm = EVP_RAND_fetch(nullptr, "SEED-SRC", nullptr);
        EVP_RAND* drbgAlgorithm = EVP_RAND_fetch(nullptr, "CTR-DRBG", nullptr);
        if (seedAlgorithm != nullptr)
            FSeed = EVP_RAND_CTX_new(seedAlgorithm, nullptr);
        if (drbgAlgorithm != nullptr && FSeed != nullptr)
            FDrbg = EVP_RAND_CTX_new(drbgAlgorithm, FSeed);
        EVP_RAND_free(seedAlgorithm);
        EVP_RAND_free(drbgAlgorithm);

        char cipher[] = "AES-256-CTR";
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_DRBG_PARAM_CIPHER, cipher, 0),
                               OSSL_PARAM_construct_end()};
        // The personalisation string only separates instances (process, thread, moment of creation); the
        // entropy itself comes from the system source.
        struct
        {
            long long steady;
            long long wall;
            pid_t pid;
            size_t thread;
            const void* where;
        } personal{std::chrono::steady_clock::now().time_since_epoch().count(),
                   std::chrono::system_clock::now().time_since_epoch().count(), ::getpid(),
                   std::hash<std::thread::id>()(std::this_thread::get_id()), this};
        const bool ready = FDrbg != nullptr && EVP_RAND_instantiate(FSeed, cStrength, 0, nullptr, 0, nullptr) == 1 &&
                           EVP_RAND_instantiate(FDrbg, cStrength, 0, reinterpret_cast<const unsigned char*>(&personal),
                                                sizeof(personal), params) == 1 &&
                           EVP_RAND_get_strength(FDrbg) >= cStrength;
        if (!ready) {
            Release();
            throw Exception(QStringLiteral("Random generator unavailable"));
        }
    }
    ~TDrbg() { Release(); }
    TDrbg(const TDrbg&) = delete;
    TDrbg& operator=(const TDrbg&) = delete;

    void Generate(uint8_t* ABuffer, size_t ACount)
    {
        const std::lock_guard<std::mutex> lock(FLock);
        while (ACount > 0) {
            const size_t chunk = ACount < cMaxRequest ? ACount : cMaxRequest;
            if (EVP_RAND_generate(FDrbg, ABuffer, chunk, cStrength, 0, nullptr, 0) != 1)
                throw Exception(QStringLiteral("Random generator failed"));
            ABuffer += chunk;
            ACount -= chunk;
        }
    }

private:
    void Release() noexcept
    {
        EVP_RAND_CTX_free(FDrbg); // also wipes its internal state
        EVP_RAND_CTX_free(FSeed);
        FDrbg = nullptr;
        FSeed = nullptr;
    }

    std::mutex FLock;
    EVP_RAND_CTX* FSeed = nullptr;
    EVP_RAND_CTX* FDrbg = nullptr;
};

TDrbg& Generator()
{
    // A function-local static: its initialisation is thread-safe, so concurrent first calls create one instance.
    static TDrbg instance;
    return instance;
}

std::mutex gSourceLock;
TestSeam::TRandomSource gSource;
} // namespace

void RandomBytes(uint8_t* ABuffer, size_t ACount)
{
    if (ACount == 0)
        return;
    {
        const std::lock_guard<std::mutex> lock(gSourceLock);
        if (gSource) {
            gSource(ABuffer, ACount);
            return;
        }
    }
    Generator().Generate(ABuffer, ACount);
}

void TestSeam::SetRandomSource(TRandomSource ASource)
{
    const std::lock_guard<std::mutex> lock(gSourceLock);
    gSource = std::move(ASource);
}
