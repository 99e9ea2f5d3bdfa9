// The document dialog against the real demo server: its tabs and requests, the preview that loads nothing
// else, the share button acting for the document shown, and the road from opening to a printed PDF.
#include "TestDialogs.h"
#include "device/TestPdfPages.h"

#include "core/uAppComServerCmdConsts.h"
#include "core/uSupport.h"
#include "device/uPdfPages.h"
#include "ui/dialogs/fDialogEditDocument.h"
#include "ui/dialogs/uPdfView.h"
#include "ui/dialogs/uPdfViewer.h"
#include "ui/lists/eListBriefcaseTabsLinked.h"
#include "ui/lists/eListLocalContacts.h"
#include "widgets/uHamburgerMenu.h"
#include "widgets/uPrinterSupport.h"
#include "widgets/uShareButton.h"

#include "uDemoFiles.h"
#include "uDemoWorld.h"

#include <QClipboard>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>

namespace {
// Ids of demo documents, matched by DemoFile against the Id of each entry in
// Demo::DemoWorld().Documents; the four-page case below passes 6006 directly.
constexpr int cInvoice = 6001;
constexpr int cContract = 6002;
constexpr int cOffer = 6003;
constexpr int cNote = 6004;
constexpr int cSitePlan = 6005;

// Returns the whole content, or an empty array when the file cannot be opened, so a missing target
// simply compares unequal to a non-empty expected file.
QByteArray ReadAll(const QString& APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the bytes a test expects for a document by passing its name, pages and whether its kind
// is PdfNoPrint to MakeDemoPdf; saved and printed output is compared against this. An id with no
// matching document yields an empty array.
QByteArray DemoFile(int AId)
{
    for (const Demo::TDocument& document : Demo::DemoWorld().Documents)
        if (document.Id == AId)
            return MakeDemoPdf(document.Name, document.Pages, document.Kind == Demo::TFileKind::PdfNoPrint);
    return {};
}

class DocumentDialog : public DialogTest
{
protected:
    // The variable is set before DialogTest::SetUp, so whatever that setup starts already finds
    // this test's own folder.
    void SetUp() override
    {
        // A temporary folder of this test's own: test programs run side by side.
        qputenv("XDG_RUNTIME_DIR", FRuntime.path().toUtf8());
        DialogTest::SetUp();
    }

    // FRuntime and FDir need no cleanup here: a QTemporaryDir removes its folder when the fixture
    // is destroyed.
    void TearDown() override { DialogTest::TearDown(); }

    // Opens through the application's opener with no parent, the document to show and the list the
    // dialog may step through, then waits for it; callers treat a null result as failure.
    TfrmDialogEditDocument* Open(int32_t ABoldId, const QList<int32_t>& AList)
    {
        Openers().OpenDocumentDialog(nullptr, ABoldId, AList);
        return WaitForDialog<TfrmDialogEditDocument>();
    }

    // Clicks the centre of the tab whose caption matches, so the switch goes through the tab bar's
    // own mouse handling; a caption that matches no tab clicks nothing.
    static void ClickTab(TfrmDialogEditDocument* ADialog, const QString& AText)
    {
        QTabBar* bar = ADialog->TabControl()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == AText)
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    }

    /// Opens the share menu and clicks the entry, as the user does.
    static void ClickShareEntry(TfrmDialogEditDocument* ADialog, const QString& AText)
    {
        // The first click opens the menu, whose list is then searched by entry text; no match
        // leaves the menu open and clicks nothing.
        QTest::mouseClick(ADialog->ShareButton(), Qt::LeftButton);
        QListWidget* list = ADialog->ShareButton()->ShareMenu()->ListView();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == AText)
                ClickRow(list, i);
    }

    /// Opens the dialog on the document and its "Dokument" tab, and waits for the file to be shown.
    TPdfViewer* OpenReader(int32_t ABoldId, const std::function<void(TPdfViewer*)>& ABeforeOpening = {})
    {
        // A one-entry list, so the dialog has nowhere to navigate to.
        TfrmDialogEditDocument* dialog = Open(ABoldId, {ABoldId});
        if (!dialog)
            return nullptr;
        // Runs after the dialog exists but before it is activated and the "Dokument" tab is
        // chosen, so a test can connect to the viewer before any file reaches it.
        if (ABeforeOpening)
            ABeforeOpening(dialog->findChild<TPdfViewer*>(QStringLiteral("pdfViewer")));
        dialog->resize(900, 700);
        // The reader's shortcuts work in the active window only.
        dialog->activateWindow();
        // Returns null when the window never becomes active, as the reader's shortcuts would then
        // not reach it.
        if (!QTest::qWaitForWindowActive(dialog))
            return nullptr;
        ClickTab(dialog, QStringLiteral("Dokument"));
        TPdfViewer* viewer = dialog->findChild<TPdfViewer*>(QStringLiteral("pdfViewer"));
        // A message ending in " …" marks loading still under way. An empty message or a final one,
        // such as an error ending in ".", ends the wait, so callers check MessageText themselves.
        const bool shown = viewer && QTest::qWaitFor(
                                         [&] {
                                             const QString message = viewer->MessageText();
                                             return message.isEmpty() || !message.endsWith(QStringLiteral(" …"));
                                         },
                                         cDialogWaitMs);
        return shown ? viewer : nullptr;
    }

    /// Waits until every page in view shows its picture at the view's present scale.
    static bool WaitForPagesInView(TPdfView* AView)
    {
        // True only once some page is visible and each visible page's picture is within 2 pixels
        // of its on-screen width times the device pixel ratio. Example: a page rect 600 wide at
        // ratio 2 wants 1200; a picture of 960 left over from an earlier scale keeps the wait
        // going.
        return QTest::qWaitFor(
            [&] {
                const QList<int> pages = AView->VisiblePages();
                return !pages.isEmpty() && std::all_of(pages.begin(), pages.end(), [&](int APage) {
                    const QImage picture = AView->Pages().Picture(APage);
                    const double wanted = AView->PageRect(APage).width() * AView->devicePixelRatioF();
                    return !picture.isNull() && std::abs(picture.width() - wanted) <= 2;
                });
            },
            cDialogWaitMs);
    }

    // Looks the widget up by object name. A miss records a non-fatal failure naming the widget,
    // and the pointer is still returned, null included.
    template <typename TWidget> static TWidget* Child(QWidget* AParent, const char* AName)
    {
        auto* child = AParent->findChild<TWidget*>(QLatin1String(AName));
        EXPECT_NE(child, nullptr) << AName;
        return child;
    }

    // Set as XDG_RUNTIME_DIR in SetUp and scanned by ReadDocumentNeverLandsOnDisk; FDir below
    // receives the saved and printed files.
    QTemporaryDir FRuntime;
    QTemporaryDir FDir;
};

TEST_F(DocumentDialog, OpensOnThePreviewAndShowsEachTab)
{
    // Two documents in the list, so navigation is possible, but only the first may be requested.
    TfrmDialogEditDocument* dialog = Open(cInvoice, {cInvoice, cOffer});
    ASSERT_NE(dialog, nullptr);
    const QString id = QString::number(cInvoice);
    // Both answers must arrive before the tab and the rendered text are checked.
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentMeta, id, {}}));
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentPreview, id, {}}));
    EXPECT_EQ(dialog->TabControl()->currentWidget()->objectName(), QStringLiteral("tabPreview"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->WebBrowser()->toPlainText().contains(QStringLiteral("Rechnung 2024-117")); },
        cDialogWaitMs));
    // Only meta data and preview were asked for; their answers come in the order they are done.
    EXPECT_EQ(FListener.Seen.size(), 2);
    EXPECT_TRUE(FListener.HasSeen({cCmdDocumentMeta, id, {}}));
    EXPECT_TRUE(FListener.HasSeen({cCmdDocumentPreview, id, {}}));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("editName"))->text(), QStringLiteral("Rechnung 2024-117"));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("editUniqueID"))->text(), QStringLiteral("DOC-2024-000117"));

    // The preview is shown from memory: no copy of it lies in the temporary folder.
    EXPECT_EQ(QDir(GetTempDataPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    ShootDialog(Style(), dialog, QStringLiteral("DocumentDialog-Vorschau"));

    ClickTab(dialog, QStringLiteral("Allgemein"));
    // Switching to this tab causes at least one more request; the test only waits for the count to
    // pass two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FListener.Seen.size() >= 3; }, cDialogWaitMs));
    ShootDialog(Style(), dialog, QStringLiteral("DocumentDialog-Allgemein"));

    ClickTab(dialog, QStringLiteral("Vorgänge"));
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentBriefcaseTabs, id, {}}));
    // Gives the list a moment after its answer arrives before the screenshot is taken.
    QTest::qWait(50);
    ShootDialog(Style(), dialog, QStringLiteral("DocumentDialog-Vorgaenge"));

    ClickTab(dialog, QStringLiteral("Kontakte"));
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentContacts, id, {}}));
    ShootDialog(Style(), dialog, QStringLiteral("DocumentDialog-Kontakte"));

    // Back on the preview it is asked for again.
    const qsizetype before = FListener.Seen.size();
    ClickTab(dialog, QStringLiteral("Vorschau"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FListener.Seen.size() > before; }, cDialogWaitMs));
    // The newest request must be the preview of the same document, not some other command.
    EXPECT_EQ(FListener.Seen.constLast(), (TSeenRequest{cCmdDocumentPreview, id, {}}));
}

// Each value is named once ("Aktenzeichen", not "Aktenzeichen" over "Aktenzeichen"), and dates show their year
// in four digits.
TEST_F(DocumentDialog, MetaItemsNameEachValueOnceAndDatesHaveFullYears)
{
    // The locale stays in effect for the whole test, so dates are formatted the German way.
    TGermanLocale locale;
    TfrmDialogEditDocument* dialog = Open(cInvoice, {cInvoice});
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentMeta, QString::number(cInvoice), {}}));
    QStringList texts;
    for (int row = 0; row < dialog->MetaListBox()->count(); ++row)
        texts << dialog->MetaListBox()->item(row)->text();
    // A two-line item whose lines are equal would name its value twice.
    for (const QString& text : std::as_const(texts)) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        EXPECT_FALSE(lines.size() == 2 && lines[0] == lines[1]) << text.toStdString();
    }
    // Single-line names, and two-line items whose second line differs from their first.
    for (const char* expected :
         {"Aktenzeichen", "Laufende Nummer", "Bemerkung", "Erstellt\nErstellt von / am",
          "Letzte Änderung\nLetzte Änderung von / am", "Letzte Änderung (Inhalt)\nLetzte Änderung (Inhalt) von / am"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    auto* created = dialog->findChild<QDateEdit*>(QStringLiteral("DateEditCreationDate"));
    ASSERT_NE(created, nullptr);
    // Waits for the date from the meta answer to be filled in before its display is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return created->date().year() > 1000; }, cDialogWaitMs));
    // The shown text must match the date formatted with a four-digit year; a "dd.MM.yy" display
    // such as "05.03.24" would differ from "05.03.2024".
    EXPECT_EQ(created->text(), created->date().toString(QStringLiteral("dd.MM.yyyy")));
}

TEST_F(DocumentDialog, PreviewLoadsNothingFromNetworkOrFiles)
{
    TfrmDialogEditDocument* dialog = Open(cInvoice, {cInvoice});
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentPreview, QString::number(cInvoice), {}}));
    // A page naming a remote stylesheet, a local file image, a remote image and a script, none of
    // which the preview may load or run.
    const QByteArray html = "<html><head><link rel=\"stylesheet\" href=\"http://example.org/a.css\"></head><body>"
                            "<p>Vorschau mit Fremdinhalt</p><img src=\"file:///etc/passwd\">"
                            "<img src=\"http://example.org/b.png\"><script>document.write('x')</script></body></html>";
    // Goes through the dialog's own path, which reduces the page before the view sees it.
    dialog->RenderPreview(html);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->WebBrowser()->toPlainText().contains(QStringLiteral("Vorschau mit Fremdinhalt")); },
        cDialogWaitMs));
    // The reduced page no longer names them: the view is not even asked.
    EXPECT_EQ(dialog->WebBrowser()->RefusedResources(), QList<QUrl>());
    EXPECT_FALSE(dialog->WebBrowser()->toPlainText().contains(QStringLiteral("root:")));
    // With openLinks off, clicking a link in the preview does not navigate the view.
    EXPECT_FALSE(dialog->WebBrowser()->openLinks());
    // And the view itself refuses whatever would reach it all the same.
    dialog->WebBrowser()->setHtml(QString::fromUtf8(html));
    const QList<QUrl> refused = dialog->WebBrowser()->RefusedResources();
    EXPECT_TRUE(refused.contains(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_TRUE(refused.contains(QUrl(QStringLiteral("http://example.org/b.png"))));
    EXPECT_FALSE(dialog->WebBrowser()->toPlainText().contains(QStringLiteral("root:")));
}

TEST_F(DocumentDialog, ShareButtonFetchesTheDocumentShownNow)
{
    TfrmDialogEditDocument* dialog = Open(cInvoice, {cInvoice, cOffer});
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentPreview, QString::number(cInvoice), {}}));
    // Steps to the second entry in the list; the share button must now act for cOffer, not for the
    // document the dialog opened with.
    dialog->Navigate(TNavigationStep::Next);
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentPreview, QString::number(cOffer), {}}));
    const QString target = FDir.filePath(QStringLiteral("angebot.pdf"));
    QString proposed;
    // Replaces the file dialog: it records the proposed path and answers with a path in the test's
    // folder.
    dialog->ShareButton()->SetSaveFileNameProc([&](const QString& AProposed, const QString&) {
        proposed = AProposed;
        return target;
    });
    ClickShareEntry(dialog, QStringLiteral("Im Dateisystem speichern"));
    // A shown message is the sign that the save has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TMessageDialogs::ShownMessages().isEmpty(); }, cDialogWaitMs));
    // The proposed name comes from the document shown now.
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/Angebot Stadtwerke.pdf")));
    EXPECT_EQ(ReadAll(target), DemoFile(cOffer));
}

TEST_F(DocumentDialog, TwoDialogsEachSaveTheirOwnDocument)
{
    Openers().OpenDocumentDialog(nullptr, cInvoice, {cInvoice});
    Openers().OpenDocumentDialog(nullptr, cOffer, {cOffer});
    // Waits until two document dialogs are open.
    ASSERT_NE(WaitForDialog<TfrmDialogEditDocument>(2), nullptr);
    QList<TfrmDialogEditDocument*> dialogs;
    for (TfrmDialogBase* dialog : OpenDialogs())
        if (auto* document = qobject_cast<TfrmDialogEditDocument*>(dialog))
            dialogs << document;
    ASSERT_EQ(dialogs.size(), 2);
    QStringList saved;
    for (TfrmDialogEditDocument* dialog : dialogs) {
        // Each dialog saves under the file name it proposes, inside FDir, so the names show which
        // document each dialog saved.
        dialog->ShareButton()->SetSaveFileNameProc([&](const QString& AProposed, const QString&) {
            const QString target = FDir.filePath(QFileInfo(AProposed).fileName());
            saved << target;
            return target;
        });
        // Triggers the save action directly rather than through the menu.
        dialog->ShareButton()->actSave()->trigger();
    }
    // One confirmation per dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TMessageDialogs::ShownMessages().size() == 2; }, cDialogWaitMs));
    // The saves may finish in either order; sorted, "Angebot…" comes before "Rechnung…", so
    // saved[0] must hold the offer.
    saved.sort();
    EXPECT_EQ(saved, (QStringList{FDir.filePath(QStringLiteral("Angebot Stadtwerke.pdf")),
                                  FDir.filePath(QStringLiteral("Rechnung 2024-117.pdf"))}));
    EXPECT_EQ(ReadAll(saved[0]), DemoFile(cOffer));
    EXPECT_EQ(ReadAll(saved[1]), DemoFile(cInvoice));
}

TEST_F(DocumentDialog, FromOpeningToSavedAndPrintedPdf)
{
    TfrmDialogEditDocument* dialog = Open(cInvoice, {cInvoice});
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->WebBrowser()->toPlainText().contains(QStringLiteral("Rechnung Nr. 2024-117")); },
        cDialogWaitMs));

    const QString saved = FDir.filePath(QStringLiteral("rechnung.pdf"));
    // Ignores the proposed name and always writes to the same path.
    dialog->ShareButton()->SetSaveFileNameProc([&](const QString&, const QString&) { return saved; });
    ClickShareEntry(dialog, QStringLiteral("Im Dateisystem speichern"));
    // A non-empty file marks the save as done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(saved).size() > 0; }, cDialogWaitMs));
    EXPECT_EQ(ReadAll(saved), DemoFile(cInvoice));

    const QString printed = FDir.filePath(QStringLiteral("druck.pdf"));
    // Stands in for the print dialog: printing goes to a PDF at 100 dpi, pages 2 to 3, two
    // collated copies, and returning true accepts as the user would.
    dialog->ShareButton()->SetPrintDialogProc([&](QPrinter& APrinter) {
        APrinter.setOutputFormat(QPrinter::PdfFormat);
        APrinter.setOutputFileName(printed);
        APrinter.setResolution(100);
        APrinter.setPrintRange(QPrinter::PageRange);
        APrinter.setFromTo(2, 3);
        APrinter.setCopyCount(2);
        APrinter.setCollateCopies(true);
        return true;
    });
    QStringList notices;
    // Collects every status notice the dispatcher sends while printing.
    QObject::connect(&Services().Dispatcher, &TdmMain::StatusNotice, dialog,
                     [&notices](const QString& AText) { notices << AText; });
    ClickShareEntry(dialog, QStringLiteral("Ausdrucken"));
    // Printing counts as finished once "Gedruckt." has been sent and the share button no longer
    // holds a BoldID.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return notices.contains(QStringLiteral("Gedruckt.")) && dialog->ShareButton()->BoldID().isEmpty(); },
        cDialogWaitMs));
    // Two pages times two copies gives four pages to print, announced from the first page.
    EXPECT_EQ(notices.first(), QStringLiteral("Wird gedruckt… Seite 1 von 4"));
    // Collated copies print the whole range once and then again: source pages 2, 3, 2, 3.
    EXPECT_EQ(IdentifyPrintedPages(printed, DemoFile(cInvoice)), (QList<int>{2, 3, 2, 3}));
    // The printed file can be searched: each page carries the text of the page it shows.
    const std::unique_ptr<Poppler::Document> source = Poppler::Document::loadFromData(DemoFile(cInvoice));
    const std::unique_ptr<Poppler::Document> output = Poppler::Document::load(printed);
    ASSERT_TRUE(source && output);
    ASSERT_EQ(output->numPages(), 4);
    // Printed page i shows source index i % 2 + 1: i=0 → 1 (page 2), i=1 → 2 (page 3), i=2 → 1,
    // i=3 → 2.
    for (int i = 0; i < 4; ++i) {
        const QString text = std::unique_ptr<Poppler::Page>(output->page(i))->text(QRectF()).simplified();
        EXPECT_EQ(text, std::unique_ptr<Poppler::Page>(source->page(i % 2 + 1))->text(QRectF()).simplified())
            << "printed page " << i + 1;
    }
    // The save's confirmation must be the only message; printing reports through status notices
    // instead.
    EXPECT_EQ(TMessageDialogs::ShownMessages(),
              QStringList{QStringLiteral("Die Datei wurde unter %1 gespeichert.").arg(saved)});
}

TEST_F(DocumentDialog, ReaderShowsThePagesAndFollowsZoomAndPageJump)
{
    TPdfViewer* viewer = OpenReader(cInvoice);
    ASSERT_NE(viewer, nullptr);
    TPdfView* view = Child<TPdfView>(viewer, "pdfView");
    ASSERT_TRUE(view->isVisible()) << viewer->MessageText().toStdString();
    // The counter label shows the total beside the page spin box.
    EXPECT_EQ(Child<QLabel>(viewer, "lblPdfPageCount")->text(), QStringLiteral("von 3"));
    EXPECT_EQ(view->PageCount(), 3);
    ASSERT_TRUE(WaitForPagesInView(view));
    // The first page is white paper with dark text on it.
    const QImage first = view->Pages().Picture(0).convertToFormat(QImage::Format_Grayscale8);
    qsizetype dark = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            dark += first.pixelColor(x, y).value() < 100 ? 1 : 0;
    // A corner pixel of pure white is the paper; more than 500 dark pixels show that text was
    // drawn on it.
    EXPECT_EQ(first.pixelColor(2, 2).value(), 255);
    EXPECT_GT(dark, 500);
    ShootDialog(Style(), viewer->window(), QStringLiteral("DocumentDialog-Dokument"));

    // Fitting the width: the page fills the view's width but for the margins.
    EXPECT_EQ(view->ZoomMode(), TPdfZoomMode::FitWidth);
    // In fit-width mode the page takes the viewport's width less 16 pixels, within 2.
    EXPECT_NEAR(view->PageRect(0).width(), view->viewport()->width() - 16, 2);
    const int fitted = view->PageRect(0).width();
    // Zooming in leaves fit-width for free zoom and widens the page by a factor of 1.25: 800 wide
    // becomes 1000.
    QTest::mouseClick(Child<QToolButton>(viewer, "btnPdfZoomIn"), Qt::LeftButton);
    EXPECT_EQ(view->ZoomMode(), TPdfZoomMode::Free);
    EXPECT_NEAR(view->PageRect(0).width(), fitted * 1.25, 2);
    ASSERT_TRUE(WaitForPagesInView(view));
    // The picture is redrawn at the new scale, allowing 3 pixels for rounding.
    EXPECT_NEAR(view->Pages().Picture(0).width(), fitted * 1.25 * view->devicePixelRatioF(), 3);
    view->setFocus();
    // Ctrl+Minus takes the zoom back one step, to the fitted width.
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(view->PageRect(0).width(), fitted, 2);
    // Fit-page keeps the whole page height inside the viewport; the two fit buttons exclude each
    // other.
    QTest::mouseClick(Child<QToolButton>(viewer, "btnPdfFitPage"), Qt::LeftButton);
    EXPECT_LE(view->PageRect(0).height(), view->viewport()->height());
    EXPECT_TRUE(Child<QToolButton>(viewer, "btnPdfFitPage")->isChecked());
    EXPECT_FALSE(Child<QToolButton>(viewer, "btnPdfFitWidth")->isChecked());
    // Back to fit-width before the page jump.
    QTest::mouseClick(Child<QToolButton>(viewer, "btnPdfFitWidth"), Qt::LeftButton);

    // Jump to page 3: it comes into view, drawn.
    auto* page = Child<QSpinBox>(viewer, "spinPdfPage");
    page->setFocus();
    page->selectAll();
    QTest::keyClicks(page, QStringLiteral("3"));
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(view->CurrentPage(), 2);
    EXPECT_TRUE(view->VisiblePages().contains(2));
    ASSERT_TRUE(WaitForPagesInView(view));
    // Home and End scroll to the ends; the counter follows.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(view->CurrentPage(), 0);
    EXPECT_EQ(page->value(), 1);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(page->value(), 3);
    QTest::keyClick(view, Qt::Key_Home);
    // Space from the top scrolls down.
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_GT(view->verticalScrollBar()->value(), 0);
}

TEST_F(DocumentDialog, ReaderDrawsThePagesOnlyAtTheSizeTheyAreShownAt)
{
    // What the reader had drawn when the first page reached the screen.
    int heldAtFirstPaint = -1;
    TPdfViewer* viewer = OpenReader(cInvoice, [&](TPdfViewer* AViewer) {
        TPdfView* view = AViewer->View();
        // Connected through the callback before the file is shown, so the first paint cannot be
        // missed.
        QObject::connect(view, &TPdfView::PagePainted, view, [&heldAtFirstPaint, view](int) {
            if (heldAtFirstPaint < 0)
                heldAtFirstPaint = view->Pages().HeldPages();
        });
    });
    ASSERT_NE(viewer, nullptr);
    TPdfView* view = Child<TPdfView>(viewer, "pdfView");
    ASSERT_TRUE(WaitForPagesInView(view));
    // The pages around are drawn ahead only after those in view are shown, so as not to hold them up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldAtFirstPaint >= 0; }, cDialogWaitMs));
    // At the first paint the reader holds only the visible pages: nothing beyond the view has been
    // drawn yet.
    EXPECT_EQ(heldAtFirstPaint, view->VisiblePages().size());
    // Later it holds more than the visible pages: neighbouring pages are drawn ahead.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->Pages().HeldPages() > view->VisiblePages().size(); }, cDialogWaitMs));
    // Waits until drawing has stopped and each held picture has been counted as rendered.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->Pages().Idle() && view->Pages().RenderedPictures() >= view->Pages().HeldPages(); },
        cDialogWaitMs));
    // Every picture drawn since the file arrived is one the reader holds: none was drawn while the view was
    // hidden behind the message, at a size it was never shown at.
    EXPECT_EQ(view->Pages().RenderedPictures(), view->Pages().HeldPages());
    for (const int page : view->VisiblePages())
        EXPECT_NEAR(view->Pages().Picture(page).width(), view->PageRect(page).width() * view->devicePixelRatioF(), 2);
}

TEST_F(DocumentDialog, ReaderFindsTextOnPageThreeAndCopiesThePage)
{
    TPdfViewer* viewer = OpenReader(cInvoice);
    ASSERT_NE(viewer, nullptr);
    TPdfView* view = Child<TPdfView>(viewer, "pdfView");
    view->setFocus();
    // Ctrl+F in the view moves focus to the find field.
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    auto* find = Child<QLineEdit>(viewer, "edtPdfFind");
    ASSERT_TRUE(find->hasFocus());
    // The mixed-case query finds "Summe netto" on page 3, so the search ignores case.
    QTest::keyClicks(find, QStringLiteral("summe NETTO"));
    QTest::keyClick(find, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->HitPage() >= 0; }, cDialogWaitMs));
    // HitPage counts from 0; the status text names the same page as 3.
    EXPECT_EQ(view->HitPage(), 2);
    EXPECT_EQ(view->HitPlaces().size(), 1);
    EXPECT_EQ(viewer->StatusText(), QStringLiteral("Treffer 1 von 1 auf Seite 3"));
    EXPECT_TRUE(view->VisiblePages().contains(2));
    EXPECT_EQ(Child<QSpinBox>(viewer, "spinPdfPage")->value(), 3);
    ASSERT_TRUE(WaitForPagesInView(view));
    ShootDialog(Style(), viewer->window(), QStringLiteral("DocumentDialog-Dokument-Suche"));

    // F3 goes on around the document and finds the one hit again; a word that is nowhere is reported.
    QTest::keyClick(find, Qt::Key_F3);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return viewer->StatusText().startsWith(QStringLiteral("Treffer")); }, cDialogWaitMs));
    EXPECT_EQ(view->HitPage(), 2);
    find->selectAll();
    QTest::keyClicks(find, QStringLiteral("Quittung"));
    // Shift+F3 searches backwards; a word found nowhere resets HitPage to -1.
    QTest::keyClick(find, Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->StatusText().contains(QStringLiteral("nicht gefunden")); },
                                cDialogWaitMs));
    EXPECT_EQ(viewer->StatusText(), QStringLiteral("\"Quittung\" wurde nicht gefunden."));
    EXPECT_EQ(view->HitPage(), -1);

    // Copying the page in view puts its text on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    view->GoToPage(2);
    view->setFocus();
    // Ctrl+A selects the whole of the page in view, page index 2.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->SelectionPage(), 2);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() != QStringLiteral("vorher"); },
                                cDialogWaitMs));
    const QString copied = QGuiApplication::clipboard()->text();
    // The copy holds page 3's text and nothing from another page.
    EXPECT_TRUE(copied.contains(QStringLiteral("Summe netto 12.480,00 €"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("Seite 3 von 3"))) << copied.toStdString();
    EXPECT_FALSE(copied.contains(QStringLiteral("Brennerdüse"))) << copied.toStdString();
    EXPECT_EQ(viewer->StatusText(), QStringLiteral("Der Text wurde in die Zwischenablage kopiert."));

    // A dragged area copies only what lies in it: the first line of the page's body.
    const QRect pageRect =
        view->PageRect(2).translated(-view->horizontalScrollBar()->value(), -view->verticalScrollBar()->value());
    // Maps positions given in the page's own units, 595 across, to pixels: for a page 1190 pixels
    // wide the scale is 2, and the drag runs from (120, 192) to (1000, 236) past the page's
    // corner.
    const double scale = pageRect.width() / 595.0;
    const QPoint from = pageRect.topLeft() + QPoint(int(60 * scale), int(96 * scale));
    const QPoint to = pageRect.topLeft() + QPoint(int(500 * scale), int(118 * scale));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // Waits for the clipboard to change from the whole-page copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() != copied; }, cDialogWaitMs));
    EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("Summe netto 12.480,00 €"));
}

TEST_F(DocumentDialog, ProtectedPdfShowsButRefusesCopying)
{
    TPdfViewer* viewer = OpenReader(cContract);
    ASSERT_NE(viewer, nullptr);
    TPdfView* view = Child<TPdfView>(viewer, "pdfView");
    ASSERT_TRUE(view->isVisible()) << viewer->MessageText().toStdString();
    // The protected demo file has two pages.
    EXPECT_EQ(view->PageCount(), 2);
    ASSERT_TRUE(WaitForPagesInView(view));
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    view->setFocus();
    // Select all and copy on a protected file leave the clipboard as it was and explain why in the
    // status.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(viewer->StatusText(), QStringLiteral("Das Dokument ist geschützt: Sein Text darf nicht kopiert werden."));
    // The reader's jobs run in turn: once a search has come back, a text read asked for before it would have, too.
    auto* find = Child<QLineEdit>(viewer, "edtPdfFind");
    QTest::keyClicks(find, QStringLiteral("Reaktionszeiten"));
    QTest::keyClick(find, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->HitPage() >= 0; }, cDialogWaitMs));
    EXPECT_EQ(view->HitPage(), 1);
    // Checked only after the search has come back, so a copy queued before it would already have
    // finished.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
}

// One file type case for the parameterized reader test.
struct TFileCase
{
    // Printed by PrintTo and used as the test's name suffix.
    const char* Name;
    int32_t BoldId;
    /// Pages shown; 0: a message instead.
    int Pages;
    QString Message;
};

// Lets googletest print a case by its name rather than by its bytes.
void PrintTo(const TFileCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class DocumentReaderFiles : public DocumentDialog, public testing::WithParamInterface<TFileCase>
{
};

TEST_P(DocumentReaderFiles, ShowsWhatItCanAndSaysWhatItCannot)
{
    TPdfViewer* viewer = OpenReader(GetParam().BoldId);
    ASSERT_NE(viewer, nullptr);
    TPdfView* view = Child<TPdfView>(viewer, "pdfView");
    // A case with no pages expects the message in place of a hidden view.
    if (GetParam().Pages == 0) {
        EXPECT_EQ(viewer->MessageText(), GetParam().Message);
        EXPECT_FALSE(view->isVisible());
        return;
    }
    ASSERT_TRUE(view->isVisible()) << viewer->MessageText().toStdString();
    EXPECT_EQ(view->PageCount(), GetParam().Pages);
    ASSERT_TRUE(WaitForPagesInView(view));
}

// A four-page PDF, a picture shown as one page, and a text file that gets a message; the last
// argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Types, DocumentReaderFiles,
    testing::Values(TFileCase{"FourPagePdf", 6006, 4, {}}, TFileCase{"Picture", cSitePlan, 1, {}},
                    TFileCase{"TextFile", cNote, 0,
                              QStringLiteral("Dateien vom Typ \".txt\" lassen sich hier nicht anzeigen. Über "
                                             "\"Teilen\" können Sie die Datei öffnen oder speichern.")}),
    [](const testing::TestParamInfo<TFileCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(DocumentDialog, BrokenPdfGivesAMessageAndTheReaderGoesOn)
{
    TPdfViewer* viewer = OpenReader(cInvoice);
    ASSERT_NE(viewer, nullptr);
    QByteArray broken = DemoFile(cInvoice);
    // A third of a valid PDF, cut off in the middle.
    broken.truncate(broken.size() / 3);
    // Not a PDF, truncated, and empty: each must yield the same message.
    for (const QByteArray& data : {QByteArrayLiteral("kein PDF"), broken, QByteArray()}) {
        viewer->ShowFile(QStringLiteral(".pdf"), data);
        // Waits for loading to end before the message is read.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !viewer->MessageText().endsWith(QStringLiteral(" …")); }, cDialogWaitMs));
        EXPECT_EQ(viewer->MessageText(),
                  QStringLiteral("Das Dokument kann nicht angezeigt werden: Die Datei ist kein lesbares PDF."));
    }
    // PNG bytes that cannot be decoded must give the image message instead of the PDF one.
    viewer->ShowFile(QStringLiteral(".png"), QByteArrayLiteral("\x89PNG kaputt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->MessageText().endsWith(QStringLiteral(" …")); }, cDialogWaitMs));
    EXPECT_TRUE(viewer->MessageText().startsWith(QStringLiteral("Das Bild kann nicht angezeigt werden")));
    // The next good file shows as ever.
    viewer->ShowFile(QStringLiteral(".pdf"), DemoFile(cOffer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->MessageText().isEmpty(); }, cDialogWaitMs));
    EXPECT_EQ(viewer->View()->PageCount(), 2);
}

/// Files in the folder (and below it, with ARecursive) changed since ASince whose content holds the bytes.
QStringList FilesHolding(const QString& AFolder, bool ARecursive, const QDateTime& ASince, const QByteArray& ABytes)
{
    QStringList found;
    // Hidden files are included and symbolic links skipped.
    QDirIterator it(AFolder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    ARecursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        // Files older than ASince, and those of 64 MiB or more, are skipped before being read.
        if (file.lastModified() >= ASince && file.size() < 64 * 1024 * 1024 &&
            ReadAll(file.filePath()).contains(ABytes))
            found << QDir::cleanPath(file.filePath());
    }
    return found;
}

TEST_F(DocumentDialog, ReadDocumentNeverLandsOnDisk)
{
    // File times may be coarse: a second's slack.
    const QDateTime since = QDateTime::currentDateTime().addSecs(-1);
    TPdfViewer* viewer = OpenReader(cInvoice);
    ASSERT_NE(viewer, nullptr);
    TPdfView* view = Child<TPdfView>(viewer, "pdfView");
    ASSERT_TRUE(view->isVisible());
    ASSERT_TRUE(WaitForPagesInView(view));
    // Going to page 3 makes the reader draw more of the file.
    view->GoToPage(2);
    ASSERT_TRUE(WaitForPagesInView(view));
    // A piece from the middle of the file: no HTML preview or list answer holds it.
    const QByteArray pdf = DemoFile(cInvoice);
    // 48 bytes from the middle of the PDF.
    const QByteArray piece = pdf.mid(pdf.size() / 2, 48);
    // The program's data and temporary folders and all below them; the system's temporary folder itself,
    // which other programs fill, as far as files written since the test began lie in it.
    for (const QString& folder : {GetLocalDataPath(), GetTempDataPath(), FRuntime.path()})
        EXPECT_EQ(FilesHolding(folder, true, since, piece).join(QLatin1Char('\n')), QString()) << folder.toStdString();
    // Not recursive: only files directly in the system temporary folder.
    EXPECT_EQ(FilesHolding(QDir::tempPath(), false, since, piece).join(QLatin1Char('\n')), QString());
    // The same scan finds the file where the share button puts its copy for opening.
    QFile copy(GetTempDataPath() + QStringLiteral("/probe.pdf"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(pdf);
    copy.close();
    // The scan must find exactly this one file, showing that it would catch a copy of the
    // document.
    EXPECT_EQ(FilesHolding(GetTempDataPath(), true, since, piece).join(QLatin1Char('\n')),
              QDir::cleanPath(copy.fileName()));
    // Removed so the copy outlives neither the test nor the later scans.
    copy.remove();
}

} // namespace
