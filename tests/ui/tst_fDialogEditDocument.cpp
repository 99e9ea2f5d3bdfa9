// The document dialog against the real demo server: its tabs and requests, the preview that loads nothing
// else, the share button acting for the document shown, and the road from opening to a printed PDF.
#include "TestDialogs.h"
#include "device/TestPdfPages.h"

#include "core/uAppComServerCmdConsts.h"
#include "core/uSupport.h"
#include "ui/dialogs/fDialogEditDocument.h"
#include "ui/lists/eListBriefcaseTabsLinked.h"
#include "ui/lists/eListLocalContacts.h"
#include "widgets/uHamburgerMenu.h"
#include "widgets/uPrinterSupport.h"
#include "widgets/uShareButton.h"

#include "uDemoFiles.h"
#include "uDemoWorld.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {
constexpr int cInvoice = 6001;
constexpr int cOffer = 6003;

QByteArray ReadAll(const QString& APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    void SetUp() override
    {
        // A temporary folder of this test's own: test programs run side by side.
        qputenv("XDG_RUNTIME_DIR", FRuntime.path().toUtf8());
        DialogTest::SetUp();
    }

    void TearDown() override
    {
        TPrinterSupport::SetPrintDialogProc({});
        DialogTest::TearDown();
    }

    TfrmDialogEditDocument* Open(int32_t ABoldId, const QList<int32_t>& AList)
    {
        Openers().OpenDocumentDialog(nullptr, ABoldId, AList);
        return WaitForDialog<TfrmDialogEditDocument>();
    }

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
        QTest::mouseClick(ADialog->ShareButton(), Qt::LeftButton);
        QListWidget* list = ADialog->ShareButton()->ShareMenu()->ListView();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == AText)
                ClickRow(list, i);
    }

    QTemporaryDir FRuntime;
    QTemporaryDir FDir;
};

TEST_F(DocumentDialog, OpensOnThePreviewAndShowsEachTab)
{
    TfrmDialogEditDocument* dialog = Open(cInvoice, {cInvoice, cOffer});
    ASSERT_NE(dialog, nullptr);
    const QString id = QString::number(cInvoice);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return FListener.Seen.size() >= 3; }, cDialogWaitMs));
    ShootDialog(Style(), dialog, QStringLiteral("DocumentDialog-Allgemein"));

    ClickTab(dialog, QStringLiteral("Vorgänge"));
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentBriefcaseTabs, id, {}}));
    QTest::qWait(50);
    ShootDialog(Style(), dialog, QStringLiteral("DocumentDialog-Vorgaenge"));

    ClickTab(dialog, QStringLiteral("Kontakte"));
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentContacts, id, {}}));
    ShootDialog(Style(), dialog, QStringLiteral("DocumentDialog-Kontakte"));

    // Back on the preview it is asked for again.
    const qsizetype before = FListener.Seen.size();
    ClickTab(dialog, QStringLiteral("Vorschau"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FListener.Seen.size() > before; }, cDialogWaitMs));
    EXPECT_EQ(FListener.Seen.constLast(), (TSeenRequest{cCmdDocumentPreview, id, {}}));
}

TEST_F(DocumentDialog, PreviewLoadsNothingFromNetworkOrFiles)
{
    TfrmDialogEditDocument* dialog = Open(cInvoice, {cInvoice});
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentPreview, QString::number(cInvoice), {}}));
    const QByteArray html = "<html><head><link rel=\"stylesheet\" href=\"http://example.org/a.css\"></head><body>"
                            "<p>Vorschau mit Fremdinhalt</p><img src=\"file:///etc/passwd\">"
                            "<img src=\"http://example.org/b.png\"><script>document.write('x')</script></body></html>";
    dialog->RenderPreview(html);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->WebBrowser()->toPlainText().contains(QStringLiteral("Vorschau mit Fremdinhalt")); },
        cDialogWaitMs));
    // The reduced page no longer names them: the view is not even asked.
    EXPECT_EQ(dialog->WebBrowser()->RefusedResources(), QList<QUrl>());
    EXPECT_FALSE(dialog->WebBrowser()->toPlainText().contains(QStringLiteral("root:")));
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
    dialog->Navigate(TNavigationStep::Next);
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentPreview, QString::number(cOffer), {}}));
    const QString target = FDir.filePath(QStringLiteral("angebot.pdf"));
    QString proposed;
    dialog->ShareButton()->SetSaveFileNameProc([&](const QString& AProposed, const QString&) {
        proposed = AProposed;
        return target;
    });
    ClickShareEntry(dialog, QStringLiteral("Im Dateisystem speichern"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TMessageDialogs::ShownMessages().isEmpty(); }, cDialogWaitMs));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/Angebot Stadtwerke.pdf")));
    EXPECT_EQ(ReadAll(target), DemoFile(cOffer));
}

TEST_F(DocumentDialog, TwoDialogsEachSaveTheirOwnDocument)
{
    Openers().OpenDocumentDialog(nullptr, cInvoice, {cInvoice});
    Openers().OpenDocumentDialog(nullptr, cOffer, {cOffer});
    ASSERT_NE(WaitForDialog<TfrmDialogEditDocument>(2), nullptr);
    QList<TfrmDialogEditDocument*> dialogs;
    for (TfrmDialogBase* dialog : OpenDialogs())
        if (auto* document = qobject_cast<TfrmDialogEditDocument*>(dialog))
            dialogs << document;
    ASSERT_EQ(dialogs.size(), 2);
    QStringList saved;
    for (TfrmDialogEditDocument* dialog : dialogs) {
        dialog->ShareButton()->SetSaveFileNameProc([&](const QString& AProposed, const QString&) {
            const QString target = FDir.filePath(QFileInfo(AProposed).fileName());
            saved << target;
            return target;
        });
        dialog->ShareButton()->actSave()->trigger();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return TMessageDialogs::ShownMessages().size() == 2; }, cDialogWaitMs));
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
    dialog->ShareButton()->SetSaveFileNameProc([&](const QString&, const QString&) { return saved; });
    ClickShareEntry(dialog, QStringLiteral("Im Dateisystem speichern"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(saved).size() > 0; }, cDialogWaitMs));
    EXPECT_EQ(ReadAll(saved), DemoFile(cInvoice));

    const QString printed = FDir.filePath(QStringLiteral("druck.pdf"));
    TPrinterSupport::SetPrintDialogProc([&](QPrinter& APrinter) {
        APrinter.setOutputFormat(QPrinter::PdfFormat);
        APrinter.setOutputFileName(printed);
        APrinter.setResolution(100);
        APrinter.setPrintRange(QPrinter::PageRange);
        APrinter.setFromTo(2, 3);
        APrinter.setCopyCount(2);
        APrinter.setCollateCopies(true);
        return true;
    });
    ClickShareEntry(dialog, QStringLiteral("Ausdrucken"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo(printed).size() > 0 && dialog->ShareButton()->BoldID().isEmpty(); }, cDialogWaitMs));
    EXPECT_EQ(IdentifyPrintedPages(printed, DemoFile(cInvoice)), (QList<int>{2, 3, 2, 3}));
    EXPECT_EQ(TMessageDialogs::ShownMessages(),
              QStringList{QStringLiteral("Die Datei wurde unter %1 gespeichert.").arg(saved)});
}

} // namespace
