// Writes seed streams for fuzz_dataset_stream into the folder given as the first argument: the demo
// server's answers, writer streams of every format version, with and without defaults and views, and the
// crafted shapes of a hostile server.
#include "HostileDatasetStreams.h"
#include "uDatasetWriter.h"
#include "uDemoData.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {
// Writes AData to AFolder/AName, replacing any file of that name; if the file cannot be opened,
// that seed is left out without a message and the program still returns 0.
void Save(const QString& AFolder, const QString& AName, const QByteArray& AData)
{
    QFile file(AFolder + QLatin1Char('/') + AName);
    if (file.open(QIODevice::WriteOnly))
        file.write(AData);
}
} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder, is accepted; anything else prints the usage and
    // exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dataset_seeds FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath also creates missing parent folders; its result is not checked, so a folder that
    // cannot be made shows only as missing seeds.
    QDir().mkpath(folder);
    // One seed per listed demo command, each asked with the expression "0", named like demo-6.adb.
    for (const int command : {1, 5, 6, 9, 10, 14, 19, 20, 23, 24, 25, 27, 30, 40})
        Save(folder, QStringLiteral("demo-%1.adb").arg(command), DemoDataAnswer(command, QStringLiteral("0")));
    // Commands asked with a specific expression, named like demo-19-6001.adb.
    for (const auto& [command, expr] : {std::pair{19, "6001"}, {24, "4001"}, {27, "1001"}, {36, "6004"}})
        Save(folder, QStringLiteral("demo-%1-%2.adb").arg(command).arg(QLatin1String(expr)),
             DemoDataAnswer(command, QLatin1String(expr)));
    // Integer, fixed-length text, parent row reference, wide memo and date-time columns, so the
    // seeds carry each of these types.
    const QList<TWriterColumn> columns = {{QStringLiteral("Id"), TWriterType::Int32, 0},
                                          {QStringLiteral("Text"), TWriterType::AnsiString, 20},
                                          {QStringLiteral("Ref"), TWriterType::ParentRowRef, 0},
                                          {QStringLiteral("Memo"), TWriterType::WideMemo, 0},
                                          {QStringLiteral("Wann"), TWriterType::DateTime, 0}};
    // The second row is null or empty in every column but Id.
    TWriterTable table =
        MakeWriterTable(QStringLiteral("T"), columns,
                        {{1, QStringLiteral("a\xE4"), 7, QStringLiteral("m"), QDateTime::currentDateTime()},
                         {2, QVariant(), QVariant(), QString(), QVariant()}});
    // A modified row carries both its original and current values ("alt" and "neu"), so the seeds
    // include rows with old values.
    TWriterRow modified;
    modified.State = QStringLiteral("rsModified");
    modified.Original = QList<QVariant>{3, QStringLiteral("alt"), 1, QVariant(), QVariant()};
    modified.Current = QList<QVariant>{3, QStringLiteral("neu"), 1, QVariant(), QVariant()};
    table.Rows.append(modified);
    // Child table K has only the Id column and one row, Id 1, and relation R links T.Id to K.Id.
    TWriterTable child = MakeWriterTable(QStringLiteral("K"), {columns[0]}, {{1}});
    const TWriterRelation relation{QStringLiteral("R"), QStringLiteral("T"), QStringLiteral("Id"), QStringLiteral("K"),
                                   QStringLiteral("Id")};
    // Versions 5 to 15 give 22 seeds: a plain one with both tables and the relation, and a -full
    // one of T alone with defaults and views.
    for (int version = 5; version <= 15; ++version) {
        TWriterOptions options;
        options.Version = version;
        Save(folder, QStringLiteral("writer-v%1.adb").arg(version),
             WriteDatasetStream({child, table}, {relation}, options));
        // These flags hold only for the second write, since options is built anew each round.
        options.WriteDefaults = true;
        options.WriteViews = true;
        Save(folder, QStringLiteral("writer-v%1-full.adb").arg(version), WriteDatasetStream({table}, {}, options));
    }
    // Empty texts and bytes as a column's first values: the reader copies nothing into a heap that has no memory yet.
    const TWriterTable empty = MakeWriterTable(QStringLiteral("E"),
                                               {{QStringLiteral("Name"), TWriterType::WideString, 20},
                                                {QStringLiteral("Memo"), TWriterType::WideMemo, 0},
                                                {QStringLiteral("Bytes"), TWriterType::Blob, 0}},
                                               {{QStringLiteral(""), QStringLiteral(""), QByteArray("")}});
    Save(folder, QStringLiteral("writer-empty-values.adb"), WriteDatasetStream({empty}, {}, TWriterOptions()));
    TWriterOptions padded;
    padded.DictionaryPadding = 300;
    Save(folder, QStringLiteral("writer-padded.adb"), WriteDatasetStream({table}, {}, padded));
    // The crafted shapes of the reader's tests, scaled down so that the fuzzer's inputs stay small.
    for (THostileShape shape : HostileShapes()) {
        // Integer division by 100 keeps at least one column, so 250 columns become 2 and 50 become
        // 1, while rows and gap may fall to 0.
        shape.Columns = std::max(1, shape.Columns / 100);
        shape.Rows /= 100;
        shape.Gap /= 100;
        Save(folder, QStringLiteral("hostile-%1.adb").arg(QString::fromStdString(shape.Name)),
             MakeHostileStream(shape));
    }
    return 0;
}
