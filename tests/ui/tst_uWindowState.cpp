// The main window's geometry, its navigation pane widths and the sizes of the dialogs come back in the
// next run, kept in the encrypted data database; what is stored for another screen, or broken, gives defaults.
#include "MainWindowFixture.h"

#include "app/uWindowStateStore.h"
#include "ui/dialogs/fDialogEditWorkflow.h"
#include "ui/dialogs/fDialogSelectFolders.h"
#include "ui/dialogs/fDialogSettings.h"
#include "widgets/uWindowState.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSplitter>

#include <functional>

namespace {

/// The program's store of the windows' state, whose window geometry part can be switched off: while off,
/// nothing is read or kept.
class TSwitchableUiState final : public IUiStateStore
{
public:
    // Holds the wrapped store by reference, so that store must outlive this object.
    explicit TSwitchableUiState(IUiStateStore& AStore)
        : FStore(AStore)
    {}

    // While false, WindowState returns an empty array and SetWindowState drops the value; every
    // other member forwards whether or not this is set.
    bool Enabled = true;

    QByteArray WindowState(const QString& AName) override { return Enabled ? FStore.WindowState(AName) : QByteArray(); }
    void SetWindowState(const QString& AName, const QByteArray& AValue) override
    {
        if (Enabled)
            FStore.SetWindowState(AName, AValue);
    }
    QString SortOrder(const QString& AFrameName) override { return FStore.SortOrder(AFrameName); }
    void SetSortOrder(const QString& AFrameName, const QString& AValue) override
    {
        FStore.SetSortOrder(AFrameName, AValue);
    }
    bool AutoSyncAllowed() override { return FStore.AutoSyncAllowed(); }
    void SetAutoSyncAllowed(bool AAllowed) override { FStore.SetAutoSyncAllowed(AAllowed); }
    QString LastTab() override { return FStore.LastTab(); }
    void SetLastTab(const QString& AName) override { FStore.SetLastTab(AName); }
    QStringList RememberedEntries(int AGroup, int AMaximum) override
    {
        return FStore.RememberedEntries(AGroup, AMaximum);
    }
    void SetRememberedEntries(int AGroup, const QStringList& AEntries) override
    {
        FStore.SetRememberedEntries(AGroup, AEntries);
    }

private:
    IUiStateStore& FStore;
};

class WindowState : public MainWindowTest
{
protected:
    // The base setup must come first, since it builds the modules whose database and UI-state
    // services are used here. Windows created later use the switch through UseUiState.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        FStore = std::make_unique<TDataDBWindowStateStore>(&FModules->Database());
        FSwitch = std::make_unique<TSwitchableUiState>(FModules->Services().UiState);
        UseUiState(*FSwitch);
    }

    // The window is destroyed while the modules still exist, since destroying it writes its state
    // to the store.
    void TearDown() override
    {
        FWindow.reset();
        MainWindowTest::TearDown();
    }

    /// A new main window, shown as the program shows it: with its own (restored or default) geometry.
    TfrmMain& Reopen()
    {
        // Destroys the old window first, so its state is written before the new window reads it.
        FWindow.reset();
        FWindow = std::make_unique<TfrmMain>(Services());
        FWindow->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
        return *FWindow;
    }

    /// Closes the window without keeping anything of it.
    void Discard()
    {
        // Destroying the window writes its state; the switch turns that write into nothing and is
        // turned back on for what follows.
        FSwitch->Enabled = false;
        FWindow.reset();
        FSwitch->Enabled = true;
    }

    QSplitter* Splitter() const
    {
        return Find<QSplitter>(QStringLiteral("splitterMultiview"), Tab(QStringLiteral("tabReferences")));
    }
    // value(0) gives 0 should the splitter report no sizes.
    int PanelWidth() const { return Splitter()->sizes().value(0); }

    /// Drags the handle between navigation pane and data area by ADelta pixels, as the user does.
    void DragSplitter(int ADelta) const
    {
        // handle(1) lies between the navigation pane and the data area.
        QSplitterHandle* handle = Splitter()->handle(1);
        ASSERT_NE(handle, nullptr);
        const QPointF local = QRectF(handle->rect()).center();
        const QPointF global = handle->mapToGlobal(local);
        // The events are sent straight to the handle; the move holds the left button among its
        // pressed buttons, so the splitter treats it as a drag.
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &press);
        const QPointF offset(ADelta, 0);
        QMouseEvent move(QEvent::MouseMove, local + offset, global + offset, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local + offset, global + offset, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(handle, &release);
    }

    /// Writes the text as it stands into the store's row of the name.
    void StoreRaw(const QString& AName, const QString& AText)
    {
        // Writes straight to the meta field of that name, without encoding, so tests can plant
        // values of any form.
        Data().SetMetaFieldValue(QStringLiteral("WINDOWSTATE") + AName, AText);
    }

    // Base64 as Latin-1, the form in which the broken-value cases plant their data.
    static QString Encoded(const QByteArray& AValue) { return QString::fromLatin1(AValue.toBase64()); }

    std::unique_ptr<TDataDBWindowStateStore> FStore;
    std::unique_ptr<TSwitchableUiState> FSwitch;
};

struct TEnding
{
    const char* Name;
    bool Hide;
};

class WindowStateKept : public WindowState, public testing::WithParamInterface<TEnding>
{
};

TEST_P(WindowStateKept, GeometryAndPanelWidthComeBack)
{
    FWindow = std::make_unique<TfrmMain>(Services());
    FWindow->setGeometry(30, 40, 700, 500);
    FWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    // The window system may apply the geometry later, so the test waits until it is in place.
    ASSERT_TRUE(QTest::qWaitFor([this] { return FWindow->geometry() == QRect(30, 40, 700, 500); }, cWaitMs));
    const int before = PanelWidth();
    DragSplitter(60);
    // A drag of 60 pixels must widen the pane by exactly 60, or the check of what comes back would
    // be meaningless.
    ASSERT_EQ(PanelWidth(), before + 60);

    // On the locked path Discard blocks the write on destruction, so what comes back must have
    // been saved when the window was hidden.
    if (GetParam().Hide) {
        // Locking hides the window; whatever happens afterwards, its state is kept already.
        FWindow->hide();
        Discard();
    } else {
        FWindow.reset();
    }
    Reopen();

    EXPECT_EQ(FWindow->geometry(), QRect(30, 40, 700, 500));
    EXPECT_EQ(PanelWidth(), before + 60);
}

INSTANTIATE_TEST_SUITE_P(Endings, WindowStateKept, testing::Values(TEnding{"Closed", false}, TEnding{"Locked", true}),
                         [](const testing::TestParamInfo<TEnding>& AInfo) { return AInfo.param.Name; });

struct TBrokenState
{
    const char* Name;
    QString Geometry;
    QString PanelWidth;
};

class BrokenWindowState : public WindowState, public testing::WithParamInterface<TBrokenState>
{
};

TEST_P(BrokenWindowState, FallsBackToTheDefaults)
{
    // The first window shows the defaults; Discard keeps them from being stored, and the planted
    // values then replace the stored rows.
    Reopen();
    const QRect geometry = FWindow->geometry();
    const int panelWidth = PanelWidth();
    Discard();
    StoreRaw(QStringLiteral("frmMain"), GetParam().Geometry);
    StoreRaw(QStringLiteral("frmContextReferencePanelWidth"), GetParam().PanelWidth);

    Reopen();

    EXPECT_EQ(FWindow->geometry(), geometry);
    EXPECT_EQ(PanelWidth(), panelWidth);
}

// Cases cover text that is not base64, base64 of text that is no geometry, empty rows, and 66
// bytes of 0xff with a negative width. Each must give the geometry and pane width of the first
// window.
INSTANTIATE_TEST_SUITE_P(
    Values, BrokenWindowState,
    testing::Values(TBrokenState{"NotBase64", QStringLiteral("!!no base64!!"), QStringLiteral("%%%")},
                    TBrokenState{"NoGeometry", QString::fromLatin1(QByteArray("Quenor").toBase64()),
                                 QString::fromLatin1(QByteArray("breit").toBase64())},
                    TBrokenState{"Empty", QString(), QString()},
                    TBrokenState{"Garbage", QString::fromLatin1(QByteArray(66, '\xff').toBase64()),
                                 QString::fromLatin1(QByteArray("-20").toBase64())}),
    [](const testing::TestParamInfo<TBrokenState>& AInfo) { return AInfo.param.Name; });

struct TOtherScreen
{
    const char* Name;
    QRect Stored;
};

class GeometryOfAnotherScreen : public WindowState, public testing::WithParamInterface<TOtherScreen>
{
};

// A probe widget makes a real saved geometry for a rectangle off the screen or larger than it. The
// reopened window must end inside the primary screen's available area or at the default geometry.
TEST_P(GeometryOfAnotherScreen, EndsOnThisScreenOrAtTheDefault)
{
    Reopen();
    const QRect geometry = FWindow->geometry();
    Discard();
    QWidget probe;
    probe.setGeometry(GetParam().Stored);
    StoreRaw(QStringLiteral("frmMain"), Encoded(probe.saveGeometry()));

    Reopen();

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The message prints the resulting position and size when the check fails.
    EXPECT_TRUE(available.contains(FWindow->geometry()) || FWindow->geometry() == geometry)
        << FWindow->geometry().x() << "," << FWindow->geometry().y() << " " << FWindow->width() << "x"
        << FWindow->height();
}

INSTANTIATE_TEST_SUITE_P(Screens, GeometryOfAnotherScreen,
                         testing::Values(TOtherScreen{"FarOff", QRect(20000, 20000, 700, 500)},
                                         TOtherScreen{"LeftOf", QRect(-3000, 50, 700, 500)},
                                         TOtherScreen{"LargerThanTheScreen", QRect(0, 0, 6000, 4000)}),
                         [](const testing::TestParamInfo<TOtherScreen>& AInfo) { return AInfo.param.Name; });

// ObjectName is the row name under which the dialog's size is stored, and which the broken-size
// test overwrites.
struct TDialogKind
{
    const char* Name;
    const char* ObjectName;
    std::function<QWidget*(const TWindowServices& AServices, QWidget* AOwner)> Open;
};

void PrintTo(const TDialogKind& AKind, std::ostream* AOut)
{
    *AOut << AKind.Name;
}

class DialogSize : public WindowState, public testing::WithParamInterface<TDialogKind>
{
protected:
    // Opens the dialog over the current main window and waits until it is exposed, so that its
    // size is final.
    QWidget* OpenDialog()
    {
        QWidget* dialog = GetParam().Open(Services(), FWindow.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return dialog;
    }

    // The QPointer becomes null once the dialog is destroyed, so the wait shows that Escape both
    // closed and deleted it.
    static void CloseDialog(QWidget* ADialog)
    {
        QPointer<QWidget> dialog(ADialog);
        QTest::keyClick(ADialog, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.isNull(); }, cWaitMs));
    }
};

// The size set before closing must be the size of the next dialog of the same kind.
TEST_P(DialogSize, OpensInItsLastSize)
{
    Reopen();
    QWidget* dialog = OpenDialog();
    dialog->resize(520, 410);
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->size() == QSize(520, 410); }, cWaitMs));
    CloseDialog(dialog);

    dialog = OpenDialog();

    EXPECT_EQ(dialog->size(), QSize(520, 410));
    CloseDialog(dialog);
}

// The switch is off while the dialog first opens and closes, so its standard size is measured
// without reading or storing a size.
TEST_P(DialogSize, BrokenOrTooLargeSizesGiveTheDefault)
{
    Reopen();
    FSwitch->Enabled = false;
    QWidget* dialog = OpenDialog();
    const QSize standard = dialog->size();
    CloseDialog(dialog);
    FSwitch->Enabled = true;
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // One pixel wider than the available area, for example "1921x1040" for an area of 1920 by
    // 1040.
    const QByteArray tooLarge = QByteArray::number(screen.width() + 1) + "x" + QByteArray::number(screen.height());

    // Sizes with a missing or negative part, a 12 by 12 size and the too-wide size must each give
    // the standard size.
    for (const QByteArray& value :
         {QByteArray("12x"), QByteArray("x"), QByteArray("-5x-5"), QByteArray("12x12"), tooLarge}) {
        StoreRaw(QString::fromLatin1(GetParam().ObjectName), Encoded(value));
        dialog = OpenDialog();
        EXPECT_EQ(dialog->size(), standard) << value.toStdString();
        // Closing keeps the size again; the next round writes its own value first.
        CloseDialog(dialog);
    }
}

// Covers one dialog each of the edit, plain and selection dialog bases, each opened through its
// base's Show.
INSTANTIATE_TEST_SUITE_P(Kinds, DialogSize,
                         testing::Values(TDialogKind{"ObjectDialog", "frmDialogEditWorkflow",
                                                     [](const TWindowServices& AServices, QWidget* AOwner) -> QWidget* {
                                                         return TfrmDialogEditBase::Show<TfrmDialogEditWorkflow>(
                                                             AServices, AOwner, 1, {1});
                                                     }},
                                         TDialogKind{"SettingsDialog", "frmDialogSettings",
                                                     [](const TWindowServices& AServices, QWidget* AOwner) -> QWidget* {
                                                         return TfrmDialogBase::Show<TfrmDialogSettings>(
                                                             AServices, AOwner, QStringLiteral("Einstellungen"));
                                                     }},
                                         TDialogKind{"SelectionDialog", "frmDialogSelectFolders",
                                                     [](const TWindowServices& AServices, QWidget* AOwner) -> QWidget* {
                                                         return TfrmDialogSelectBase::Show<TfrmDialogSelectFolders>(
                                                             AServices, AOwner, QStringLiteral("Ordner wählen"));
                                                     }}),
                         [](const testing::TestParamInfo<TDialogKind>& AInfo) { return AInfo.param.Name; });

} // namespace
