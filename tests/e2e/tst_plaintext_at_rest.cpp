// What lies on disk after a user has logged in, read a document, printed it and locked the program: the folders
// the program writes to (data, runtime, cache, temporary) are scanned byte for byte for a text of the document
// and for both passwords, in UTF-8 and in UTF-16 as QString holds them. The printed file the user chose lies
// elsewhere and is not scanned.
#include "TestDemoServer.h"
#include "TestSupport.h"
#include "ui/login/TestLogin.h"

#include "app/uFluxActions.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uSupport.h"
#include "ui/dialogs/fDialogEditDocument.h"
#include "ui/dialogs/uPdfViewer.h"
#include "ui/lists/uFMXUIListener.h"
#include "widgets/uHamburgerMenu.h"
#include "widgets/uShareButton.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>

namespace {

constexpr int cInvoice = 6001;
constexpr int cReadWaitMs = 20000;
// A line of the invoice's second page: in its PDF, its preview and the reader's text, nowhere in its list entry.
const QString cDocumentMarker = QStringLiteral("Steuerplatine");
// The invoice's name, as lists, the dialog's title and the meta data answer show it.
const QString cDocumentTitle = QStringLiteral("Rechnung 2024-117");
const QString cServerUser = QStringLiteral("pruefer");
const QString cServerPassword = QStringLiteral("Srv-Kennwort#4711");

struct TMarker
{
    QString Name;
    QString Text;
};

/// "<file>: <marker> (<encoding>)" for each marker found in a regular file below the folders, hidden files
/// and subfolders included. Each file is read whole and searched byte for byte for the marker's UTF-8 bytes and
/// its UTF-16LE bytes (QString's own layout, as a memory dump or a careless write would leave it).
QStringList FindPlaintext(const QStringList& AFolders, const QList<TMarker>& AMarkers)
{
    QStringList found;
    for (const QString& folder : AFolders) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!files.fileInfo().isFile())
                continue; // sockets and pipes of the runtime folder
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                found << QStringLiteral("%1: not readable (%2)").arg(path, file.errorString());
                continue;
            }
            const QByteArray content = file.readAll();
            for (const TMarker& marker : AMarkers) {
                const QByteArray utf16(reinterpret_cast<const char*>(marker.Text.utf16()), marker.Text.size() * 2);
                if (content.contains(marker.Text.toUtf8()))
                    found << QStringLiteral("%1: %2 (UTF-8)").arg(path, marker.Name);
                if (content.contains(utf16))
                    found << QStringLiteral("%1: %2 (UTF-16LE)").arg(path, marker.Name);
            }
        }
    }
    return found;
}

/// The folders of a user's session for this test program, set once per process before the program's modules
/// first run: the engine keeps its lock files in the runtime folder for the whole process. HOME holds the data,
/// cache and configuration folders (QStandardPaths' test mode puts them below ~/.qttest, the XDG variables name
/// them for everyone else). The folder for the printed file lies outside all of them.
class TUserFolders
{
public:
    static const TUserFolders& Get()
    {
        static const TUserFolders folders;
        return folders;
    }

    [[nodiscard]] QString Home() const { return FRoot.path() + QStringLiteral("/home"); }
    [[nodiscard]] QString Runtime() const { return FRoot.path() + QStringLiteral("/run"); }
    [[nodiscard]] QString Temp() const { return FRoot.path() + QStringLiteral("/tmp"); }
    [[nodiscard]] QStringList Scanned() const { return {Home(), Runtime(), Temp()}; }
    [[nodiscard]] QString Printed() const { return FPrinted.filePath(QStringLiteral("Rechnung gedruckt.pdf")); }
    [[nodiscard]] bool Valid() const { return FValid; }

private:
    TUserFolders()
    {
        FValid = FRoot.isValid() && FPrinted.isValid();
        for (const QString& folder : {Home(), Runtime(), Temp()})
            FValid = FValid && QDir().mkpath(folder);
        FValid = FValid && QFile::setPermissions(Runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                QFileDevice::ExeOwner);
        qputenv("HOME", Home().toUtf8());
        qputenv("XDG_DATA_HOME", (Home() + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home() + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (Home() + QStringLiteral("/.cache")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", Runtime().toUtf8());
        qputenv("TMPDIR", Temp().toUtf8());
    }

    QTemporaryDir FRoot;
    QTemporaryDir FPrinted;
    bool FValid = false;
};

struct TPlantedCase
{
    const char* Name;
    QString (*Folder)(const TUserFolders&);
    const char* File;
    bool Utf16;
};

// One file holding the server password in each folder that is scanned, in either encoding.
const TPlantedCase cPlanted[] = {
    {"Utf8InTheDataFolder", [](const TUserFolders& AFolders) { return AFolders.Home(); },
     ".qttest/share/Tav/Quenor/kopie.txt", false},
    {"Utf16InTheCacheFolder", [](const TUserFolders& AFolders) { return AFolders.Home(); }, ".cache/Quenor/qmlcache",
     true},
    {"Utf8HiddenInTheRuntimeFolder", [](const TUserFolders& AFolders) { return AFolders.Runtime(); },
     "Quenor/.Rechnung.pdf", false},
    {"Utf16InTheTemporaryFolder", [](const TUserFolders& AFolders) { return AFolders.Temp(); }, "qt_temp.Xa1234", true},
};

class PlaintextScan : public testing::TestWithParam<TPlantedCase>
{
};

TEST_P(PlaintextScan, FindsAPlantedCopyOfAPassword)
{
    const TPlantedCase& planted = GetParam();
    const TUserFolders& folders = TUserFolders::Get();
    ASSERT_TRUE(folders.Valid());
    const QList<TMarker> markers{{QStringLiteral("server password"), cServerPassword}};
    const QString path = planted.Folder(folders) + QLatin1Char('/') + QLatin1String(planted.File);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray text =
        planted.Utf16 ? QByteArray(reinterpret_cast<const char*>(cServerPassword.utf16()), cServerPassword.size() * 2)
                      : cServerPassword.toUtf8();
    file.write("\x00\x01prefix" + text + "suffix\xff");
    file.close();

    const QStringList found = FindPlaintext(folders.Scanned(), markers);
    ASSERT_TRUE(file.remove());
    EXPECT_EQ(found, QStringList{QStringLiteral("%1: server password (%2)")
                                     .arg(path, planted.Utf16 ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-8"))});
    EXPECT_EQ(FindPlaintext(folders.Scanned(), markers), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Folders, PlaintextScan, testing::ValuesIn(cPlanted),
                         [](const testing::TestParamInfo<TPlantedCase>& AInfo) { return AInfo.param.Name; });

class NoPlaintextAtRest : public TLoginFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TUserFolders::Get().Valid());
        // The program's own data folder, below the scanned home.
        FDataFolder = GetLocalDataPath(QStringList());
        ASSERT_TRUE(FDataFolder.startsWith(TUserFolders::Get().Home())) << FDataFolder.toStdString();
        ASSERT_TRUE(QDir().mkpath(FDataFolder));
        TLoginFixture::SetUp();
    }

    [[nodiscard]] QString DataFolder() const override { return FDataFolder; }

    void UseServer(int APort)
    {
        TConnectionSettings connection = Dispatcher().ConnectionSettings();
        connection.Port = APort;
        connection.Username = cServerUser;
        connection.Password = cServerPassword;
        Dispatcher().FluxDispatch(
            std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    }

    static TfrmDialogEditDocument* DocumentDialog()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<TfrmDialogEditDocument*>(window); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }

    static void ClickTab(TfrmDialogEditDocument* ADialog, const QString& AText)
    {
        QTabBar* bar = ADialog->TabControl()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == AText)
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    }

    static void ClickShareEntry(TfrmDialogEditDocument* ADialog, const QString& AText)
    {
        QTest::mouseClick(ADialog->ShareButton(), Qt::LeftButton);
        QListWidget* list = ADialog->ShareButton()->ShareMenu()->ListView();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == AText) {
                const QModelIndex index = list->model()->index(i, 0);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            }
    }

    QString FDataFolder;
};

TEST_F(NoPlaintextAtRest, AfterReadingAndPrintingADocumentAndLocking)
{
    TDemoServerProcess server({QStringLiteral("--user"), cServerUser + QLatin1Char(':') + cServerPassword});
    ASSERT_TRUE(server.Running());
    const TUserFolders& folders = TUserFolders::Get();
    const QList<TMarker> markers{{QStringLiteral("document text"), cDocumentMarker},
                                 {QStringLiteral("document title"), cDocumentTitle},
                                 {QStringLiteral("app password"), cGoodPassword},
                                 {QStringLiteral("server password"), cServerPassword}};

    CreateAndLogIn(cGoodPassword);
    UseServer(server.Port());

    // The preview first, then the document itself in the reader.
    FModules->Openers().OpenDocumentDialog(nullptr, cInvoice, {cInvoice});
    ASSERT_EVENTUALLY(DocumentDialog() != nullptr);
    TfrmDialogEditDocument* dialog = DocumentDialog();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog->WebBrowser()->toPlainText().contains(cDocumentMarker); }, cReadWaitMs));
    ClickTab(dialog, QStringLiteral("Dokument"));
    auto* viewer = dialog->findChild<TPdfViewer*>(QStringLiteral("pdfViewer"));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewer->MessageText().isEmpty() || !viewer->MessageText().endsWith(QStringLiteral(" …")); },
        cReadWaitMs));
    auto* pages = viewer->findChild<QWidget*>(QStringLiteral("pdfView"));
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(pages->isVisible()) << viewer->MessageText().toStdString();

    dialog->ShareButton()->SetPrintDialogProc([&](QPrinter& APrinter) {
        APrinter.setOutputFormat(QPrinter::PdfFormat);
        APrinter.setOutputFileName(folders.Printed());
        APrinter.setResolution(100);
        return true;
    });
    ClickShareEntry(dialog, QStringLiteral("Ausdrucken"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo(folders.Printed()).size() > 0 && dialog->ShareButton()->BoldID().isEmpty(); },
        cReadWaitMs));

    Flow().ShowLockDialog();
    ASSERT_EVENTUALLY(!MainWindow()->isVisible() && !dialog->isVisible());
    ASSERT_TRUE(Dispatcher().WaitForJobs(cReadWaitMs));

    // The scan sees what the program wrote: both databases, the engine's lock files.
    EXPECT_GT(QFileInfo(FDataFolder + QStringLiteral("quenor.fdb")).size(), 0);
    EXPECT_GT(QFileInfo(FDataFolder + QStringLiteral("quenormeta.fdb")).size(), 0);
    EXPECT_FALSE(QDir(folders.Runtime() + QStringLiteral("/quenor-firebird")).isEmpty());
    EXPECT_EQ(FindPlaintext(folders.Scanned(), markers), QStringList());

    // And once more after the program has ended, its databases closed and written out.
    StopModules();
    EXPECT_EQ(FindPlaintext(folders.Scanned(), markers), QStringList());
}

} // namespace
