// The address book sync: 500 contacts (each in two of ten categories, some with two addresses) synchronised
// into a vCard folder that holds the 500 of the sync before, as a ratio to just writing 500 files of a card's
// size. Both sides alternate. Argument 0: the list is the same as before, so no card is written (the sync of
// every interval); 1: every contact has a new phone number, so every card is written again.
#include "device/uAddressBook.h"
#include "device/uAddressBookUtils.h"
#include "net/uMemTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {
constexpr int cContacts = 500;

double Seconds(std::chrono::steady_clock::time_point AStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

std::unique_ptr<TMemTable> SyncList(int APhoneOffset = 0)
{
    const QStringList names = {QStringLiteral("BoldSync_ID"), QStringLiteral("Typ"), QStringLiteral("Category"),
                               QStringLiteral("FirstName"), QStringLiteral("LastName"), QStringLiteral("AdrStreet"),
                               QStringLiteral("AdrZip"), QStringLiteral("AdrCity"), QStringLiteral("AdrPhone1"),
                               QStringLiteral("AdrMobile1"), QStringLiteral("AdrEMail1"),
                               // Read by the sync, empty here.
                               QStringLiteral("APFunction"), QStringLiteral("OKName1"), QStringLiteral("OKName2"),
                               QStringLiteral("AdrCountry"), QStringLiteral("AdrPhone2"), QStringLiteral("AdrFax1"),
                               QStringLiteral("AdrFax2"), QStringLiteral("AdrMobile2"), QStringLiteral("AdrEMail2")};
    QList<TMemColumn> columns;
    for (const QString& name : names)
        columns.append(TMemColumn{name, TFieldType::dtWideString, 255, 0, 0});
    auto table = std::make_unique<TMemTable>();
    table->Assign(columns, {});
    for (int i = 0; i < cContacts; ++i) {
        const QString category =
            QStringLiteral("\"%1=Kategorie %1\";\"%2=Kategorie %2\"").arg(i % 10).arg((i + 3) % 10);
        for (int address = 0; address < (i % 4 == 0 ? 2 : 1); ++address) {
            QList<QVariant> row = {QStringLiteral("P%1").arg(i),
                                   QStringLiteral("0"),
                                   category,
                                   QStringLiteral("Vorname%1").arg(i),
                                   QStringLiteral("Nachname%1").arg(i),
                                   QStringLiteral("Hauptstraße %1").arg(address + 1),
                                   QStringLiteral("12345"),
                                   QStringLiteral("Musterstadt"),
                                   QStringLiteral("0511 %1").arg(100000 + APhoneOffset + i),
                                   QStringLiteral("0170 %1").arg(200000 + i),
                                   QStringLiteral("vorname%1@example.org").arg(i)};
            row.resize(names.size());
            table->AppendRow(row);
        }
    }
    return table;
}

void BM_SyncIntoVCardFolder(benchmark::State& AState)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("contacts"));
    const std::unique_ptr<TMemTable> lists[] = {SyncList(), SyncList(AState.range(0) == 0 ? 0 : cContacts)};
    TVCardAddressBook book(folder);
    SyncAddressBookFromList(book, *lists[0]);
    int run = 0;
    QByteArray card(480, 'x');
    double syncSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : AState) {
        {
            // New files in a new folder, as the sync makes them.
            QTemporaryDir plain(dir.filePath(QStringLiteral("plain-XXXXXX")));
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < cContacts; ++i) {
                QFile file(plain.filePath(QStringLiteral("%1.vcf").arg(i)));
                file.open(QIODevice::WriteOnly);
                file.write(card);
            }
            plainSeconds += Seconds(start);
        }

        const auto start = std::chrono::steady_clock::now();
        const int count = SyncAddressBookFromList(book, *lists[++run % 2]);
        benchmark::DoNotOptimize(count);
        const double seconds = Seconds(start);
        syncSeconds += seconds;
        AState.SetIterationTime(seconds);
    }
    const auto iterations = static_cast<double>(AState.iterations());
    AState.counters["sync_ms"] = syncSeconds / iterations * 1e3;
    AState.counters["plain_files_ms"] = plainSeconds / iterations * 1e3;
    AState.counters["ratio_to_plain_files"] = syncSeconds / plainSeconds;
}
BENCHMARK(BM_SyncIntoVCardFolder)
    ->ArgName("changed")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
} // namespace

BENCHMARK_MAIN();
