// What the user waits for against the local demo server, as ratios measured side by side in one run: from a real
// mouse click on a navigation entry to the first paint of the list with its rows, against asking the dispatcher
// for the same rows and rendering them into the same list directly; and from a real click on "Eigenschaften
// öffnen" of a list row to the first paint of the object dialog with its data, against showing the same dialog
// directly. Both sides end at the same paint, so the ratio is what the windows add on the way.
#include "TestDemoServer.h"
#include "TestModules.h"

#include "app/dMain.h"
#include "app/uFluxActions.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uSupport.h"
#include "net/uMemTable.h"
#include "net/uTransportService.h"
#include "root/uQuenorModules.h"
#include "ui/dialogs/fDialogEditBase.h"
#include "ui/dialogs/fDialogEditWorkflow.h"
#include "ui/lists/eListBase.h"
#include "ui/lists/eListItemView.h"
#include "ui/lists/uFMXUIListener.h"
#include "ui/navigation/fContextBase.h"
#include "ui/navigation/fContextWorkflow.h"
#include "ui/navigation/fMain.h"
#include "widgets/uMessageDialogs.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {
constexpr int cWaitMs = 10000;

/// Notices the first paint that a condition names, and when the event loop has finished it.
class TPaintWatch : public QObject
{
public:
    using TCondition = std::function<bool(QObject* AWatched)>;

    explicit TPaintWatch(TCondition ACondition)
        : FCondition(std::move(ACondition))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TPaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    TPaintWatch(const TPaintWatch&) = delete;
    TPaintWatch& operator=(const TPaintWatch&) = delete;

    /// Runs the event loop until the paint has been delivered; false after cWaitMs without.
    bool Wait()
    {
        const auto start = std::chrono::steady_clock::now();
        while (!FPainted && Seconds(start) * 1000 < cWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return FPainted;
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        // The paint is delivered after this returns; Wait notices it once the event loop comes back.
        if (!FPainted && AEvent->type() == QEvent::Paint && FCondition(AWatched))
            FPainted = true;
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    TCondition FCondition;
    bool FPainted = false;
};

/// Runs the event loop until nothing is under way and every pending event has been handled.
void Settle(TdmMain& AMain)
{
    (void)QTest::qWaitFor([&AMain] { return AMain.RequestsUnderWay() == 0; }, cWaitMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

/// The program's main window over test databases, talking to the demo server, on the workflow context.
class TProgram
{
public:
    TProgram()
    {
        FModules = MakeTestModules(FFolder.path() + QLatin1Char('/'));
        FModules->Dispatcher().SetTransportService(std::make_shared<TTransportService>(FServer.Settings()));
        TMessageDialogs::SetNextAnswers({});
        FWindow = std::make_unique<TfrmMain>(FModules->Services());
        FWindow->resize(1024, 768);
        FWindow->show();
        FExposed = QTest::qWaitForWindowExposed(FWindow.get());
        QTest::mouseClick(FWindow->findChild<QToolButton*>(QStringLiteral("btnMainWorkflow")), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    [[nodiscard]] bool Running() const { return FExposed && FServer.Running() && Context() != nullptr; }
    [[nodiscard]] TdmMain& Dispatcher() const { return FModules->Dispatcher(); }
    [[nodiscard]] TfrmContextWorkflow* Context() const { return FWindow->ContextWorkflow(); }
    [[nodiscard]] TfamListBase* List() const
    {
        return Context()->findChild<TfamListBase*>(QStringLiteral("famListWorkflows"));
    }
    [[nodiscard]] TfrmMain& Window() const { return *FWindow; }
    [[nodiscard]] const TWindowServices& Services() const { return FModules->Services(); }
    [[nodiscard]] IUIListener& Openers() const { return FModules->Openers(); }

    /// Clicks the navigation entry as the user does.
    void ClickEntry(const QString& AName) const
    {
        QListWidget* menu = Context()->MenuListBox();
        QListWidgetItem* item = Context()->NavigationItem(AName);
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(item).center());
    }

    /// Empties the list and lets it paint empty, so that the next paint with rows is a new one.
    void EmptyList() const
    {
        List()->Render({}, {});
        Settle(Dispatcher());
        List()->ListView()->viewport()->repaint();
    }

    /// A paint watch for the list's first paint with rows.
    [[nodiscard]] std::unique_ptr<TPaintWatch> ListPaint() const
    {
        TfamListBase* list = List();
        QWidget* viewport = list->ListView()->viewport();
        return std::make_unique<TPaintWatch>(
            [list, viewport](QObject* AWatched) { return AWatched == viewport && list->MemTable()->rowCount() > 0; });
    }

private:
    TDemoServerProcess FServer;
    QTemporaryDir FFolder;
    std::unique_ptr<TQuenorModules> FModules;
    std::unique_ptr<TfrmMain> FWindow;
    bool FExposed = false;
};

/// A paint watch for the first paint of any object dialog once it holds its data.
std::unique_ptr<TPaintWatch> DialogPaint()
{
    return std::make_unique<TPaintWatch>([](QObject* AWatched) {
        auto* widget = qobject_cast<QWidget*>(AWatched);
        auto* dialog = widget ? qobject_cast<TfrmDialogEditBase*>(widget->window()) : nullptr;
        return dialog && dialog->MemTable()->RecordCount() > 0;
    });
}

void BM_NavigationClickToPaintedList(benchmark::State& AState)
{
    const TProgram program;
    if (!program.Running()) {
        AState.SkipWithError("the demo server or the main window did not start");
        return;
    }
    double directSeconds = 0;
    double clickSeconds = 0;
    for (auto _ : AState) {
        {
            program.EmptyList();
            TfamListBase* list = program.List();
            const auto watch = program.ListPaint();
            const auto start = std::chrono::steady_clock::now();
            program.Dispatcher().Request(
                std::make_unique<TFluxAction>(NewGuidString(), cCmdWorkflowInbox, QString()), list,
                [list](const TStoreChangedEvent& AAnswer) { list->Render(AAnswer.Data(), AAnswer.Guid()); }, {});
            if (!watch->Wait()) {
                AState.SkipWithError("the list was not painted with its rows");
                return;
            }
            directSeconds += Seconds(start);
        }
        {
            program.EmptyList();
            const auto watch = program.ListPaint();
            const auto start = std::chrono::steady_clock::now();
            program.ClickEntry(QStringLiteral("lbiInbox"));
            if (!watch->Wait()) {
                AState.SkipWithError("the click did not paint the list with its rows");
                return;
            }
            const double seconds = Seconds(start);
            clickSeconds += seconds;
            AState.SetIterationTime(seconds);
        }
    }
    const auto iterations = static_cast<double>(AState.iterations());
    AState.counters["direct_ms"] = directSeconds / iterations * 1e3;
    AState.counters["click_ms"] = clickSeconds / iterations * 1e3;
    AState.counters["ratio_to_direct"] = clickSeconds / directSeconds;
}
BENCHMARK(BM_NavigationClickToPaintedList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_EditClickToPaintedDialog(benchmark::State& AState)
{
    const TProgram program;
    if (!program.Running()) {
        AState.SkipWithError("the demo server or the main window did not start");
        return;
    }
    program.EmptyList();
    {
        const auto watch = program.ListPaint();
        program.ClickEntry(QStringLiteral("lbiInbox"));
        if (!watch->Wait()) {
            AState.SkipWithError("the inbox was not filled");
            return;
        }
    }
    TfamListBase* list = program.List();
    list->ListView()->setCurrentIndex(list->MemTable()->index(0, 0));
    const int32_t boldId = list->GetSelectedBoldId();
    QList<int32_t> boldIds;
    list->GetBoldIdList(&boldIds);
    auto* edit = list->findChild<QToolButton*>(QStringLiteral("btnEditCurrentObject"));
    if (boldId <= 0 || !edit || !edit->isVisible()) {
        AState.SkipWithError("the inbox has no row to open");
        return;
    }
    const auto closeDialogs = [&program] {
        program.Openers().CloseAllDialogs();
        Settle(program.Dispatcher());
    };
    double directSeconds = 0;
    double clickSeconds = 0;
    for (auto _ : AState) {
        {
            const auto watch = DialogPaint();
            const auto start = std::chrono::steady_clock::now();
            TfrmDialogEditBase::Show<TfrmDialogEditWorkflow>(program.Services(), &program.Window(), boldId, boldIds);
            if (!watch->Wait()) {
                AState.SkipWithError("the dialog was not painted with its data");
                return;
            }
            directSeconds += Seconds(start);
        }
        closeDialogs();
        {
            const auto watch = DialogPaint();
            const auto start = std::chrono::steady_clock::now();
            QTest::mouseClick(edit, Qt::LeftButton);
            if (!watch->Wait()) {
                AState.SkipWithError("the click did not paint the dialog with its data");
                return;
            }
            const double seconds = Seconds(start);
            clickSeconds += seconds;
            AState.SetIterationTime(seconds);
        }
        closeDialogs();
    }
    const auto iterations = static_cast<double>(AState.iterations());
    AState.counters["direct_ms"] = directSeconds / iterations * 1e3;
    AState.counters["click_ms"] = clickSeconds / iterations * 1e3;
    AState.counters["ratio_to_direct"] = clickSeconds / directSeconds;
}
BENCHMARK(BM_EditClickToPaintedDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("no_proxy", "127.0.0.1,localhost");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
