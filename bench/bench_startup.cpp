// Start-up as ratios measured in one run, the two sides alternated: the process start of Quenor until its
// login window is shown against a minimal Qt Widgets program showing one window, and the correct password
// until the main window is shown against the key derivation and the database connect alone.
#include "app/dMain.h"
#include "secure/dDatabase.h"
#include "secure/uEncryptionSupport.h"
#include "ui/login/fLogin.h"
#include "ui/navigation/dResources.h"
#include "ui/navigation/dStyle.h"
#include "ui/navigation/fMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

double Seconds(std::chrono::steady_clock::time_point AStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

const QString cPassword = QStringLiteral("Kx7#mPq2!vLw9$zR");
constexpr int cCipherStreamBlockSize = 1048576;

/// A data folder (below XDG_DATA_HOME = Root()) with both databases and the global header of cPassword.
class TPreparedFolder
{
public:
    TPreparedFolder()
    {
        QDir().mkpath(DataFolder());
        QDir().mkpath(Runtime());
        QFile::setPermissions(Runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(Shots());
        TDatabaseConfig config = DefaultDatabaseConfig();
        config.DataFolder = DataFolder();
        TdmDatabase database(config);
        database.MetaDB().CreateDatabase();
        TCipherData cipher(cCipherStreamBlockSize);
        const QByteArray header = cipher.NewGlobalHeader(cPassword);
        database.DataDB().CreateDatabase(cipher.CEKAsHexString());
        database.MetaDB().SetMetaFieldValue(QStringLiteral("GLOBALHEADER"), TCipherData::TBytesToHex(header));
        database.MetaDB().Disconnect();
        Header = header;
    }

    [[nodiscard]] QString Root() const { return FRoot.path(); }
    [[nodiscard]] QString DataFolder() const { return Root() + QStringLiteral("/Tav/Quenor/"); }
    [[nodiscard]] QString Runtime() const { return Root() + QStringLiteral("/run"); }
    [[nodiscard]] QString Shots() const { return Root() + QStringLiteral("/shots"); }

    QByteArray Header;

private:
    QTemporaryDir FRoot;
};

/// Seconds from the start of the program until it has written the picture of its first window.
double SecondsUntilShown(const QString& AProgram, const TPreparedFolder& AFolder, const QString& APicture)
{
    const QString picture = QDir(AFolder.Shots()).filePath(APicture);
    QFile::remove(picture);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), AFolder.Root());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), AFolder.Runtime());
    environment.insert(QStringLiteral("QUENOR_SCREENSHOT_DIR"), AFolder.Shots());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    process.start(AProgram, {});
    double seconds = -1;
    while (process.state() != QProcess::NotRunning || process.waitForStarted(0)) {
        if (QFile::exists(picture)) {
            seconds = Seconds(start);
            break;
        }
        if (Seconds(start) > 30)
            break;
        QThread::usleep(200);
    }
    process.kill();
    process.waitForFinished(5000);
    return seconds;
}

void BM_ProcessStartToLoginWindow(benchmark::State& AState)
{
    const TPreparedFolder folder;
    double minimalSeconds = 0;
    double quenorSeconds = 0;
    for (auto _ : AState) {
        const double minimal =
            SecondsUntilShown(QStringLiteral(QUENOR_MINIMAL_WINDOW), folder, QStringLiteral("minimal-Default.png"));
        const double quenor =
            SecondsUntilShown(QStringLiteral(QUENOR_PROGRAM), folder, QStringLiteral("login-Default.png"));
        if (minimal < 0 || quenor < 0) {
            AState.SkipWithError("a program did not show its window");
            return;
        }
        minimalSeconds += minimal;
        quenorSeconds += quenor;
        AState.SetIterationTime(quenor);
    }
    const auto iterations = static_cast<double>(AState.iterations());
    AState.counters["minimal_ms"] = minimalSeconds / iterations * 1e3;
    AState.counters["quenor_ms"] = quenorSeconds / iterations * 1e3;
    AState.counters["ratio_to_minimal"] = quenorSeconds / minimalSeconds;
}
BENCHMARK(BM_ProcessStartToLoginWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PasswordToMainWindow(benchmark::State& AState)
{
    const TPreparedFolder folder;
    TDatabaseConfig config = DefaultDatabaseConfig();
    config.DataFolder = folder.DataFolder();
    TdmDatabase database(config);
    TdmMain main;
    dmMain = &main;
    TdmResources resources;
    TdmStyle style;
    double baselineSeconds = 0;
    double windowSeconds = 0;
    for (auto _ : AState) {
        {
            const auto start = std::chrono::steady_clock::now();
            TCipherData cipher(cCipherStreamBlockSize);
            if (!cipher.DecryptGlobalHeader(cPassword, folder.Header))
                AState.SkipWithError("password refused");
            database.DataDB().Connect(cipher.CEKAsHexString());
            baselineSeconds += Seconds(start);
            database.DataDB().Disconnect();
        }
        {
            auto* login = new TfrmLogin();
            login->show();
            login->findChild<QLineEdit*>(QStringLiteral("edtLogin"))->setText(cPassword);
            auto* button = login->findChild<QPushButton*>(QStringLiteral("btnLogin"));
            const auto start = std::chrono::steady_clock::now();
            QTest::mouseClick(button, Qt::LeftButton);
            // The layout and first paint the event loop runs next.
            if (frmMain)
                frmMain->repaint();
            const double seconds = Seconds(start);
            if (!frmMain || !frmMain->isVisible())
                AState.SkipWithError("the main window did not open");
            windowSeconds += seconds;
            AState.SetIterationTime(seconds);
        }
        // Back to a started app for the next round.
        delete frmMain;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        database.DataDB().Disconnect();
        main.SetTransportService(nullptr);
        main.SetAppState(TAppState::asStarted);
        TfrmLogin::ResetUnlockHash();
    }
    const auto iterations = static_cast<double>(AState.iterations());
    AState.counters["derive_connect_ms"] = baselineSeconds / iterations * 1e3;
    AState.counters["main_window_ms"] = windowSeconds / iterations * 1e3;
    AState.counters["ratio_to_derive_connect"] = windowSeconds / baselineSeconds;
    dmMain = nullptr;
}
BENCHMARK(BM_PasswordToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
