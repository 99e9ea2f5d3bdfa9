// Start-up as ratios measured in one run, the two sides alternated: the process start of Quenor until its
// login window is shown against a minimal Qt Widgets program showing one window, and the correct password
// until the main window is shown against the key derivation and the database connect alone.
#include "app/dMain.h"
#include "app/uSession.h"
#include "root/uQuenorModules.h"
#include "secure/dDatabase.h"
#include "secure/uEncryptionSupport.h"
#include "ui/login/fLogin.h"
#include "ui/login/uLoginFlow.h"
#include "ui/navigation/fMain.h"
#include "widgets/dStyle.h"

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

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point AStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

double Mean(const std::vector<double>& AValues)
{
    return AValues.empty() ? 0
                           : std::accumulate(AValues.begin(), AValues.end(), 0.0) / static_cast<double>(AValues.size());
}

double Median(std::vector<double> AValues)
{
    if (AValues.empty())
        return 0;
    const auto middle = AValues.begin() + static_cast<std::ptrdiff_t>(AValues.size() / 2);
    std::nth_element(AValues.begin(), middle, AValues.end());
    return *middle;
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

/// Notices the first paint of the main window, whenever the main window is created.
class TFirstPaint : public QObject
{
public:
    TFirstPaint() { QCoreApplication::instance()->installEventFilter(this); }
    ~TFirstPaint() override { QCoreApplication::instance()->removeEventFilter(this); }
    TFirstPaint(const TFirstPaint&) = delete;
    TFirstPaint& operator=(const TFirstPaint&) = delete;

    /// Runs the event loop until the main window has been painted; false after 10 s without.
    bool Wait()
    {
        const auto start = std::chrono::steady_clock::now();
        while (!FPainted && Seconds(start) < 10)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return FPainted;
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && qobject_cast<TfrmMain*>(AWatched))
            FPainted = true;
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    bool FPainted = false;
};

void BM_PasswordToMainWindow(benchmark::State& AState)
{
    const TPreparedFolder folder;
    TDatabaseConfig config = DefaultDatabaseConfig();
    config.DataFolder = folder.DataFolder();
    TQuenorModules modules(std::make_unique<TdmDatabase>(config));
    TdmDatabase& database = modules.Database();
    TdmMain& main = modules.Dispatcher();
    TSession& session = modules.Session();
    TLoginFlow& flow = modules.LoginFlow();
    std::vector<double> baselineSeconds;
    std::vector<double> windowSeconds;
    for (auto _ : AState) {
        {
            const auto start = std::chrono::steady_clock::now();
            TCipherData cipher(cCipherStreamBlockSize);
            if (!cipher.DecryptGlobalHeader(cPassword, folder.Header))
                AState.SkipWithError("password refused");
            database.DataDB().Connect(cipher.CEKAsHexString());
            baselineSeconds.push_back(Seconds(start));
            database.DataDB().Disconnect();
        }
        // Each round starts the session anew on the same folder, as a new start of the program does.
        {
            TFirstPaint firstPaint;
            flow.CreateForms();
            TfrmLogin* login = flow.CurrentLoginWindow();
            if (!login)
                AState.SkipWithError("the prepared folder has no data database");
            // The user sees the login window before typing the password.
            if (!QTest::qWaitForWindowExposed(login))
                AState.SkipWithError("the login window was not shown");
            QCoreApplication::processEvents();
            login->findChild<QLineEdit*>(QStringLiteral("edtLogin"))->setText(cPassword);
            auto* button = login->findChild<QPushButton*>(QStringLiteral("btnLogin"));
            const auto start = std::chrono::steady_clock::now();
            QTest::mouseClick(button, Qt::LeftButton);
            // Shown means exposed, laid out and painted once: the event loop runs until the first paint.
            // The password is checked on a worker; the main window follows once it is taken.
            const bool shown = QTest::qWaitFor([&flow] { return flow.MainWindow() != nullptr; }, 10000);
            TfrmMain* window = flow.MainWindow();
            const bool painted = shown && QTest::qWaitForWindowExposed(window) && firstPaint.Wait();
            const double seconds = Seconds(start);
            if (!painted || !window->isVisible())
                AState.SkipWithError("the main window was not shown");
            windowSeconds.push_back(seconds);
            AState.SetIterationTime(seconds);
        }
        // Back to a started app for the next round.
        flow.CloseWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        database.DataDB().Disconnect();
        main.SetTransportService(nullptr);
        main.SetAppState(TAppState::asStarted);
        session.End();
    }
    // Means and, less moved by a busy machine, medians.
    AState.counters["derive_connect_ms"] = Mean(baselineSeconds) * 1e3;
    AState.counters["main_window_ms"] = Mean(windowSeconds) * 1e3;
    AState.counters["ratio_to_derive_connect"] = Mean(windowSeconds) / Mean(baselineSeconds);
    AState.counters["median_ratio_to_derive_connect"] = Median(windowSeconds) / Median(baselineSeconds);
}
BENCHMARK(BM_PasswordToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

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
