// Crafted streams cost what they weigh: each loads or fails with the reader's message in well under a
// second of processor time and within ten times its size in memory. Each runs in a child process, so that its memory is
// measured on its own.
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"

#include "HostileDatasetStreams.h"
#include "TestSupport.h"

#include <QFile>

#include <cstring>
#include <ctime>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct TOutcome
{
    double Seconds = -1;
    long GrowthKilobytes = -1;
    int Rows = -1; // -1: the reader failed with its format message; -2: with another message
};

long StatusKilobytes(const char* AField)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(AField))
            return line.mid(static_cast<qsizetype>(std::strlen(AField))).trimmed().split(' ').value(0).toLong();
    return -1;
}

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Loads the stream in a child process and reports its time, its peak resident growth and its outcome.
TOutcome LoadInChild(const QByteArray& AStream)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        malloc_trim(0);
        TOutcome outcome;
        // Writing 5 resets the peak resident size to the current one.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        const bool peakKnown = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        const long before = StatusKilobytes("VmRSS:");
        // Processor time of the child alone: other processes on a busy machine do not count against it.
        const double start = CpuSeconds();
        {
            TMemTable table;
            try {
                LoadDatasetStream(AStream, table);
                outcome.Rows = table.RecordCount();
            } catch (const EDatasetStreamError& e) {
                outcome.Rows = e.Message() == QString::fromUtf8("Ungültiges binäres Speicherformat") ? -1 : -2;
            }
            outcome.Seconds = CpuSeconds() - start;
            const long after = StatusKilobytes(peakKnown ? "VmHWM:" : "VmRSS:");
            outcome.GrowthKilobytes = after - before;
        }
        (void)!write(fds[1], &outcome, sizeof(outcome));
        _exit(0);
    }
    close(fds[1]);
    TOutcome outcome;
    const bool read = ::read(fds[0], &outcome, sizeof(outcome)) == static_cast<ssize_t>(sizeof(outcome));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return read ? outcome : TOutcome{};
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool cUnderAddressSanitizer = true;
#else
constexpr bool cUnderAddressSanitizer = false;
#endif

struct THostileCase
{
    THostileShape Shape;
    int Rows; // what the table holds afterwards; -1 for the format message
};

class DatasetStreamHostile : public ::testing::TestWithParam<THostileCase>
{
};

TEST_P(DatasetStreamHostile, CostsWhatItWeighs)
{
    const QByteArray stream = MakeHostileStream(GetParam().Shape);
    const TOutcome outcome = LoadInChild(stream);
    ASSERT_GE(outcome.Seconds, 0) << "the child process reported nothing";
    EXPECT_EQ(outcome.Rows, GetParam().Rows);
    EXPECT_LT(outcome.Seconds, 1.0);
    // Under AddressSanitizer each block carries red zones and freed blocks wait in quarantine: the growth would
    // measure the sanitizer, so only the plain build holds the reader to it.
    if (!cUnderAddressSanitizer) {
        EXPECT_LE(outcome.GrowthKilobytes * 1024, 10 * stream.size())
            << "grew by " << outcome.GrowthKilobytes << " kB for a stream of " << stream.size() << " bytes";
    }
    std::printf("%s: %lld bytes, %.1f ms, %ld kB resident growth (%.2fx), rows %d\n", GetParam().Shape.Name.c_str(),
                static_cast<long long>(stream.size()), outcome.Seconds * 1e3, outcome.GrowthKilobytes,
                outcome.GrowthKilobytes * 1024.0 / static_cast<double>(stream.size()), outcome.Rows);
}

std::vector<THostileCase> HostileCases()
{
    const std::vector<THostileShape>& shapes = HostileShapes();
    return {{shapes[0], -1}, {shapes[1], -1}, {shapes[2], -1}, {shapes[3], -1}, {shapes[4], 0}};
}

INSTANTIATE_TEST_SUITE_P(DatasetStream, DatasetStreamHostile, ::testing::ValuesIn(HostileCases()),
                         [](const auto& AInfo) { return AInfo.param.Shape.Name; });
} // namespace
