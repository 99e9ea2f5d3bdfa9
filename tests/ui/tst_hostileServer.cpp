// The windows against a server that answers with crafted texts and pages (the demo server serving answers from
// a folder): every case ends in a rendered text, a literal message or a safe default, and nothing of the
// document is left on disk.
#include "TestDialogs.h"
#include "TestMessageBox.h"

#include "core/uAppComServerCmdConsts.h"
#include "core/uHtmlReducer.h"
#include "core/uSupport.h"
#include "ui/dialogs/fDialogEditDocument.h"

#include "uDemoTables.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <functional>

namespace {
// Id of the invoice document that every case opens; the answer files are named from a command
// constant and this id, joined by a hyphen.
constexpr int cInvoice = 6001;

/// The folder whose files the demo server serves instead of its data; one per test program.
QTemporaryDir& AnswerFolder()
{
    // A function-local static, so the folder is made on the first call and shared by every test of
    // the program. The fixture's constructor already needs its path, and each SetUp empties it
    // again.
    static QTemporaryDir folder;
    return folder;
}

// Writes AContent to the file AName in the answer folder and replaces any earlier content. A
// failed ASSERT here ends only this helper; the calling test goes on and then fails on its own
// waits.
void WriteAnswer(const QString& AName, const QByteArray& AContent)
{
    QFile file(AnswerFolder().filePath(AName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(AContent), AContent.size());
}

/// What a label shows: its text as rich text where it takes it as such, else the text itself.
QString ShownText(const QString& AText, Qt::TextFormat AFormat)
{
    // PlainText is shown as is, and so is AutoText that Qt's heuristic does not take for markup.
    // Anything else is parsed as HTML and read back as plain text. For example, "<b>x</b>" under
    // AutoText comes back as "x", so comparing the result with the raw text tells whether the
    // markup would be interpreted.
    if (AFormat == Qt::PlainText || (AFormat == Qt::AutoText && !Qt::mightBeRichText(AText)))
        return AText;
    QTextDocument document;
    document.setHtml(AText);
    return document.toPlainText();
}

/// The deepest nesting of tables in the frame.
int TableDepth(QTextFrame* AFrame)
{
    // Recurses through all child frames and adds one level only for frames that are tables. A
    // table inside a table gives 2; other frames pass the depth of their children through
    // unchanged.
    int deepest = 0;
    for (QTextFrame* child : AFrame->childFrames())
        deepest = qMax(deepest, TableDepth(child) + (qobject_cast<QTextTable*>(child) ? 1 : 0));
    return deepest;
}

// Walks every fragment of every block and stops at the first one whose character format is an
// anchor, that is, at the first link that survived into the rendered document.
bool HasAnchor(const QTextDocument* ADocument)
{
    for (QTextBlock block = ADocument->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                return true;
    return false;
}

// Lists only the direct entries of the folder, including subfolders and system entries but not "."
// and "..". A missing or empty folder gives an empty list.
QStringList FilesBelow(const QString& AFolder)
{
    QStringList files;
    for (const QFileInfo& info : QDir(AFolder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        files << info.fileName();
    return files;
}

// The "--answers" argument makes the demo server answer from AnswerFolder() instead of its data.
class HostileServer : public DialogTest
{
protected:
    HostileServer()
        : DialogTest({QStringLiteral("--answers"), AnswerFolder().path()})
    {}

    // The runtime folder is set before DialogTest::SetUp so that whatever it starts already sees
    // it. The answer folder outlives every test, so files left by an earlier case are removed
    // first; subfolders are not touched.
    void SetUp() override
    {
        qputenv("XDG_RUNTIME_DIR", FRuntime.path().toUtf8());
        for (const QString& name : QDir(AnswerFolder().path()).entryList(QDir::Files))
            QFile::remove(AnswerFolder().filePath(name));
        DialogTest::SetUp();
    }

    // Opens the document dialog for the invoice, with a list that holds only that invoice. The
    // result is null when no dialog appears within the wait, which is why each caller checks it.
    TfrmDialogEditDocument* OpenInvoice()
    {
        Openers().OpenDocumentDialog(nullptr, cInvoice, {cInvoice});
        return WaitForDialog<TfrmDialogEditDocument>();
    }

    // A new folder for each test object, removed when the fixture is destroyed.
    QTemporaryDir FRuntime;
};

// Html is a function, so the large pages are built only when their case runs and not when the
// suite is instantiated.
struct TPreviewCase
{
    const char* Name;
    std::function<QByteArray()> Html;
    /// Text the preview must show.
    QString Shown;
};

// Used by gtest to print the parameter in failure messages; only the name is printed, which keeps
// pages of up to 100000 list items out of the output.
void PrintTo(const TPreviewCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class HostilePreview : public HostileServer, public testing::WithParamInterface<TPreviewCase>
{
};

TEST_P(HostilePreview, RendersReducedOrAsTextAndLeavesNothingOnDisk)
{
    // The preview answer is looked up by the command constant and the document id, e.g.
    // "<command>-6001".
    WriteAnswer(QStringLiteral("%1-%2").arg(cCmdDocumentPreview).arg(cInvoice), GetParam().Html());
    TfrmDialogEditDocument* dialog = OpenInvoice();
    ASSERT_NE(dialog, nullptr);
    // Waits until the dialog has asked for the preview, and only then for the shown text.
    ASSERT_TRUE(WaitForAnswer({cCmdDocumentPreview, QString::number(cInvoice), {}}));
    QTextDocument* document = dialog->WebBrowser()->document();
    // The preview fills in asynchronously, so the test waits for the text; on failure it prints
    // the first 200 characters that were shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->toPlainText().contains(GetParam().Shown); }, cDialogWaitMs))
        << document->toPlainText().left(200).toStdString();
    // Even the 3000-level page must reach the browser with at most two levels of nested tables.
    EXPECT_LE(TableDepth(document->rootFrame()), 2);
    EXPECT_FALSE(HasAnchor(document));
    // Every URL the browser refused must have the data scheme; a refused http or file URL fails
    // the case.
    for (const QUrl& refused : dialog->WebBrowser()->RefusedResources())
        EXPECT_EQ(refused.scheme(), QStringLiteral("data")) << refused.toString().toStdString();
    // The preview was shown from memory: the temporary folder holds nothing of it.
    EXPECT_EQ(FilesBelow(GetTempDataPath()), QStringList());
}

QByteArray NestedTables(int ADepth)
{
    // For example, ADepth 2 gives
    // "<table><tr><td><table><tr><td>innen</td></tr></table></td></tr></table>".
    return QByteArray("<table><tr><td>").repeated(ADepth) + "innen" + QByteArray("</td></tr></table>").repeated(ADepth);
}

// The name generator turns each case's Name into the test name, so the names must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pages, HostilePreview,
    testing::Values(
        TPreviewCase{"ActiveContent",
                     [] {
                         return QByteArray("<html><head><link rel=stylesheet href='http://e/a.css'><style>p{}</style>"
                                           "</head><body><p>Vorschau</p><a href='https://e'>Bitte hier neu anmelden</a>"
                                           "<img src='file:///etc/passwd'><img src='http://e/b.png'>"
                                           "<script>document.write('x')</script></body></html>");
                     },
                     QStringLiteral("Bitte hier neu anmelden")},
        TPreviewCase{"TwelveNestedTables", [] { return NestedTables(12); }, QStringLiteral("innen")},
        TPreviewCase{"ThirtyNestedTables", [] { return NestedTables(30); }, QStringLiteral("innen")},
        TPreviewCase{"ThreeThousandNestedTables", [] { return NestedTables(3000); }, QStringLiteral("innen")},
        TPreviewCase{"DeepDivs",
                     [] { return QByteArray("<div>").repeated(50000) + "tief" + QByteArray("</div>").repeated(50000); },
                     QStringLiteral("tief")},
        TPreviewCase{"LongList", [] { return "<ul>" + QByteArray("<li>Punkt</li>").repeated(100000) + "</ul>"; },
                     QStringLiteral("Punkt")}),
    [](const testing::TestParamInfo<TPreviewCase>& AInfo) { return std::string(AInfo.param.Name); });

struct TTextCase
{
    const char* Name;
    QString Text;
};

void PrintTo(const TTextCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class HostileTexts : public HostileServer, public testing::WithParamInterface<TTextCase>
{
};

// Each text starts with '<', which the name test relies on. The nested-table text opens 20 levels
// and never closes them.
const auto cHostileTexts = testing::Values(
    TTextCase{"Bold", QStringLiteral("<b>x</b>")}, TTextCase{"Link", QStringLiteral("<a href='https://e'>link</a>")},
    TTextCase{"Image", QStringLiteral("<img src='file:///etc/passwd'>")},
    TTextCase{"NestedTables", QStringLiteral("<table><tr><td>").repeated(20) + QStringLiteral("x")});

TEST_P(HostileTexts, ServerErrorShowsLiterallyInTheRealBox)
{
    const QString error = QStringLiteral("Fehler: ") + GetParam().Text;
    // The ".error" suffix makes the server answer the preview request with this text as an error.
    WriteAnswer(QStringLiteral("%1-%2.error").arg(cCmdDocumentPreview).arg(cInvoice), error.toUtf8());
    // The program's error display shows them in a box of their own.
    TMessageDialogs::ResetTestSeam();
    // The real message box is answered with Enter, and the answerer records the text and the text
    // format of the box.
    TRealBoxAnswerer answerer(TBoxAnswer::baEnter);
    ASSERT_NE(OpenInvoice(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.Answered(); }, cDialogWaitMs));
    // The raw text must hold the markup unchanged. Once rendered in the box's own format, it must
    // still hold it, so the tags were not interpreted.
    EXPECT_TRUE(answerer.Text().contains(GetParam().Text)) << answerer.Text().toStdString();
    EXPECT_TRUE(ShownText(answerer.Text(), answerer.TextFormat()).contains(GetParam().Text))
        << answerer.Text().toStdString();
}

TEST_P(HostileTexts, DocumentNameShowsLiterallyInTitleAndToolTip)
{
    using namespace Demo;
    // A single "Dokument" row, in the demo server's stream format, whose Name and Description are
    // both the hostile text.
    const QByteArray meta =
        Stream("Dokument",
               {Int("Bold_ID"), Str("Name", 255), Ansi("FolderReference", 40), Ansi("UniqueID", 30),
                Memo("Description", 2000)},
               {{cInvoice, GetParam().Text, QStringLiteral("AZ"), QStringLiteral("U"), GetParam().Text}});
    WriteAnswer(QStringLiteral("%1-%2").arg(cCmdDocumentMeta).arg(cInvoice), meta);
    TfrmDialogEditDocument* dialog = OpenInvoice();
    ASSERT_NE(dialog, nullptr);
    // The window title is plain text, so it must equal the hostile text exactly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->windowTitle() == GetParam().Text; }, cDialogWaitMs))
        << dialog->windowTitle().toStdString();
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("lblTitle"));
    ASSERT_NE(title, nullptr);
    // Waits until the title label holds the document name, which always starts with '<' in these
    // cases.
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->text().startsWith(QLatin1Char('<')); }, cDialogWaitMs))
        << title->text().toStdString();
    // What the label shows is its text, character for character (shortened where it is too long).
    EXPECT_EQ(ShownText(title->text(), title->textFormat()), title->text());
    // A tool tip is rich text when it looks like it.
    EXPECT_EQ(ShownText(title->toolTip(), Qt::AutoText), GetParam().Text);
    // Any label that holds a '<' must show that text literally, whichever label it is.
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text().contains(QLatin1Char('<'))) {
            EXPECT_EQ(ShownText(label->text(), label->textFormat()), label->text())
                << label->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileTexts, cHostileTexts,
                         [](const testing::TestParamInfo<TTextCase>& AInfo) { return std::string(AInfo.param.Name); });
} // namespace
