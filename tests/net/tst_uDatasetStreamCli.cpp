/*
 * Runs the command-line tool at QUENOR_CLI as a child process and checks its dump command. A
 * stream built with WriteDatasetStream in a temporary file must print as tab-separated text.
 * Unreadable data, a missing file and a missing argument must each give a non-zero exit code, with
 * the message on standard error.
 */
#include "uDatasetWriter.h"

#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {
// Result of one tool run, with both output streams decoded as UTF-8.
struct TRun
{
    int ExitCode;
    QString Out;
    QString Err;
};

TRun RunCli(const QStringList& AArguments)
{
    QProcess process;
    process.start(QStringLiteral(QUENOR_CLI), AArguments);
    // EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
    // returns a value; on a timeout the failure is recorded and whatever output was read is still
    // returned.
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(QuenorCliDump, PrintsTheTableAsTsv)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("antwort.adb")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second row leaves the string and date columns null, so the expected text also covers the
    // null marker.
    file.write(WriteDatasetStream(
        {MakeWriterTable(QStringLiteral("T"),
                         {{QStringLiteral("Bold_ID"), TWriterType::Int32, 0},
                          {QStringLiteral("Name"), TWriterType::WideString, 255},
                          {QStringLiteral("Am"), TWriterType::DateTime, 0}},
                         {{4711, QStringLiteral("Müller\tGmbH"), QDateTime(QDate(2024, 5, 13), QTime(8, 15))},
                          {4712, QVariant(), QVariant()}})}));
    file.close();
    const TRun run = RunCli({QStringLiteral("dump"), file.fileName()});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // A header line comes first and every line ends in a newline, a tab inside a value is written
    // as backslash-t, nulls as \N, and dates in ISO form with milliseconds.
    EXPECT_EQ(run.Out,
              QStringLiteral("Bold_ID\tName\tAm\n4711\tMüller\\tGmbH\t2024-05-13T08:15:00.000\n4712\t\\N\t\\N\n"));
}

TEST(QuenorCliDump, ErrorsGoToStandardErrorWithNonZeroExit)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("kaputt.adb")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These bytes are not a loadable stream; the checks need only exit code 1, empty standard
    // output and the German error text.
    file.write("ADBS\x0f\x00\x00\x00");
    file.close();
    TRun run = RunCli({QStringLiteral("dump"), file.fileName()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_TRUE(run.Err.contains(QString::fromUtf8("Ungültiges binäres Speicherformat"))) << run.Err.toStdString();

    // A missing file also gives exit code 1, and the message must name the file.
    run = RunCli({QStringLiteral("dump"), dir.filePath(QStringLiteral("fehlt.adb"))});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("fehlt.adb"))) << run.Err.toStdString();

    // Without a file argument the exit code is 2, which keeps a usage error apart from a load
    // failure.
    run = RunCli({QStringLiteral("dump")});
    EXPECT_EQ(run.ExitCode, 2);
}
} // namespace
