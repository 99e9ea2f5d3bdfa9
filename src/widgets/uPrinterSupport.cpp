/*
 * Prints PDFs through poppler and QPrinter, hands files to CUPS through lp, and wraps the print
 * dialog. TakePrintJob moves range, copies and collation from a confirmed printer into a TPrintJob
 * and resets them on the printer. PrintPageOrder expands that job into the page sequence that
 * every printing path follows. PrintPdf either copies the original pages into a PDF output file or
 * paints each page, falling back from original pages to vectors and, per page, from vectors to a
 * bitmap. StartLp runs lp without waiting, feeds it the data on standard input and reports the
 * outcome through a callback bound to a context object.
 */
#include "uPrinterSupport.h"

#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "device/uPdfAssembly.h"
#include "uMessageDialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPageRanges>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

#include <poppler-qt6.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {
// Pages are rendered at the printer's resolution, but never finer than this: a 1200 dpi A4 bitmap alone
// would take more than half a gigabyte.
constexpr double cMaxRenderDpi = 600.0;

QString PrintError(int ACode, const QString& AMessage, const QString& AFileName)
{
    // Message and file name are filled in by one arg call, so a '%' inside the message is not
    // taken for the file name's placeholder.
    return QStringLiteral("Fehler beim Drucken: %1 (%2), Datei: %3").arg(ACode).arg(AMessage, AFileName);
}

void PaintPagePicture(QPainter& APainter, Poppler::Document& ADocument, const Poppler::Page& APage, const QRectF& AArea,
                      double AScale)
{
    // The backend is set on the document before each render, because the vector path switches the
    // same document to the QPainter backend.
    ADocument.setRenderBackend(Poppler::Document::SplashBackend);
    // The scale maps points to device pixels, so 72 times it is the device resolution: a scale of
    // 4 renders at 288 dpi, while a 1200 dpi printer (scale about 16.7) is capped at 600.
    const double dpi = std::min(72.0 * AScale, cMaxRenderDpi);
    APainter.setOpacity(1.0);
    // drawImage stretches the bitmap over the area, so a capped render still covers the whole
    // fitted page.
    APainter.drawImage(AArea, APage.renderToImage(dpi, dpi));
}

/// Lays the page's words over it in an invisible font of the system: poppler paints glyphs as outlines, which
/// look right on paper but leave a PDF printed to a file without text to search or copy.
void PaintTextLayer(QPainter& APainter, const Poppler::Page& APage)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A pen with alpha 0 keeps the laid-over words invisible on paper.
    APainter.setPen(QColor(0, 0, 0, 0));
    for (const std::unique_ptr<Poppler::TextBox>& word : APage.textList()) {
        const QRectF box = word->boundingBox();
        if (box.isEmpty() || word->text().isEmpty())
            continue;
        // The pixel size is 80% of the box height and at least 1: a box 20 high gets 16.
        font.setPixelSize(std::max(1, static_cast<int>(box.height() * 0.8)));
        const QFontMetricsF metrics(font, APainter.device());
        const double width = metrics.horizontalAdvance(word->text());
        APainter.save();
        APainter.setFont(font);
        // The baseline goes one descent above the box's bottom, so descenders end at the box edge.
        APainter.translate(box.left(), box.bottom() - metrics.descent());
        // Stretching by box width over measured width makes the word span exactly its box; with a
        // measured width of 0 no scale is applied, which would divide by zero.
        if (width > 0)
            APainter.scale(box.width() / width, 1.0);
        APainter.drawText(QPointF(0, 0), word->text());
        APainter.restore();
    }
}

bool PaintPageVectors(QPainter& APainter, Poppler::Document& ADocument, const Poppler::Page& APage, const QRectF& AArea,
                      double AScale)
{
    // The QPainter backend is what lets renderToPainter draw through this painter instead of into
    // a bitmap.
    ADocument.setRenderBackend(Poppler::Document::QPainterBackend);
    APainter.save();
    // After moving to the area's corner and scaling by AScale, one painter unit is one PDF point.
    APainter.translate(AArea.topLeft());
    APainter.scale(AScale, AScale);
    // In points from here on. Poppler scales what it paints by 72 / the device's resolution, so it is told
    // that resolution to paint in points.
    APainter.setClipRect(QRectF(QPointF(0, 0), APage.pageSizeF()));
    const double dpiX = APainter.device()->logicalDpiX();
    const double dpiY = APainter.device()->logicalDpiY();
    // The -1 arguments ask poppler for the whole page.
    const bool painted = APage.renderToPainter(&APainter, dpiX, dpiY, -1, -1, -1, -1, Poppler::Page::Rotate0,
                                               Poppler::Page::NoPainterFlags);
    // The text layer is laid only over a page that painted; a failed page goes as a picture, which
    // gets no text layer.
    if (painted)
        PaintTextLayer(APainter, APage);
    // Restoring drops this transform and clip, so the picture fallback and the next page draw in
    // device coordinates again.
    APainter.restore();
    return painted;
}

std::unique_ptr<Poppler::Document> LoadPdf(const QByteArray& AData, const QString& AFileName)
{
    // loadFromData yields null for data poppler cannot parse, the empty array of an unreadable
    // file included.
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(AData);
    if (!document)
        throw Exception(QStringLiteral("Die Datei \"%1\" ist kein lesbares PDF.").arg(AFileName));
    return document;
}

/// The file's bytes; empty when it cannot be read, which then fails as no readable PDF.
QByteArray ReadWholeFile(const QString& AFileName)
{
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Writes the chosen pages of the PDF itself into the printer's output file. False when the pages cannot be
/// taken over, which the log tells.
bool WriteOriginalPages(const QPrinter& APrinter, const QByteArray& AData, const QString& AFileName,
                        const TPrintJob& AJob)
{
    QByteArray pages;
    try {
        // The assembled PDF holds the pages in print order, so copies and collation come out as
        // repeated pages.
        pages = TPdfAssembly::Assemble(AData, PrintPageOrder(AJob), APrinter.docName());
    } catch (const Exception& e) {
        Log(QStringLiteral("TPrinterSupport.PrintPdf: the pages of \"%1\" cannot be taken over as they are (%2)")
                .arg(QFileInfo(AFileName).fileName(), e.Message()));
        // Only a failed assembly gives false and lets PrintPdf paint instead; a failed write of
        // the output file is thrown below.
        return false;
    }
    QFile output(APrinter.outputFileName());
    // Truncate replaces what the output file held; a short write or a failed flush counts as a
    // failure too.
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || output.write(pages) != pages.size() ||
        !output.flush())
        throw EOSError(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: %2")
                           .arg(APrinter.outputFileName(), output.errorString()));
    return true;
}

void StartLp(const char* ACaller, const QStringList& AArguments, const QByteArray& AData, const QString& AFileName,
             const QObject* AContext, TPrinterSupport::TPrintDoneProc ADone)
{
    // Without a parent: closing the window that printed must not kill lp in the middle of the job.
    auto* process = new QProcess();
    process->setProgram(QStringLiteral("lp"));
    process->setArguments(AArguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    // deleteLater only queues the deletion, so the finished handler below can still read stderr
    // and the error text.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError AError) {
        // A process that never started reports no end.
        if (AError == QProcess::FailedToStart)
            process->deleteLater();
    });
    // Bound to AContext: Qt drops the connection when that object is destroyed, and then ADone is
    // not called.
    QObject::connect(process, &QProcess::errorOccurred, AContext,
                     [process, ADone, AFileName](QProcess::ProcessError AError) {
                         if (AError == QProcess::FailedToStart)
                             ADone(PrintError(ENOENT, process->errorString(), AFileName));
                     });
    QObject::connect(
        process, &QProcess::finished, AContext,
        [process, ADone, AFileName, ACaller](int AExitCode, QProcess::ExitStatus AStatus) {
            // stderr is read first because lp's own complaint is the message used in both outcomes
            // below.
            const QString message = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
            if (AStatus != QProcess::NormalExit) {
                // A crashed lp gets code -1; Qt's error text is used when lp wrote nothing to
                // stderr.
                ADone(PrintError(-1, message.isEmpty() ? process->errorString() : message, AFileName));
                return;
            }
            Log(QStringLiteral("TPrinterSupport.%1: lp ended with %2").arg(QLatin1String(ACaller)).arg(AExitCode));
            // Exit code 0 yields an empty string, which the callers take as success.
            ADone(AExitCode == 0 ? QString() : PrintError(AExitCode, message, AFileName));
        });
    process->start();
    // A process that did not start gets no data; its failure reaches ADone through errorOccurred.
    if (process->state() == QProcess::NotRunning)
        return;
    // Written from the event loop as lp reads; the pipe is closed once everything is through.
    process->write(AData);
    process->closeWriteChannel();
}
} // namespace

QList<int> PrintPageOrder(const TPrintJob& AJob)
{
    QList<int> pages;
    // With Copies below 1, or ToPage below FromPage, both loops run zero times and the list is
    // empty.
    if (AJob.Collate) {
        for (int copy = 0; copy < AJob.Copies; ++copy)
            for (int page = AJob.FromPage; page <= AJob.ToPage; ++page)
                pages.append(page);
    } else {
        for (int page = AJob.FromPage; page <= AJob.ToPage; ++page)
            for (int copy = 0; copy < AJob.Copies; ++copy)
                pages.append(page);
    }
    return pages;
}

bool TPrinterSupport::CheckForAnyPrinterInstalled()
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        return true;
    TMessageDialogs::Warn(QStringLiteral("Es sind keine Drucker installiert!"));
    return false;
}

bool TPrinterSupport::CheckForDefaultPrinter()
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        return true;
    TMessageDialogs::Warn(QStringLiteral("Es ist kein Standarddrucker installiert!"));
    return false;
}

QString TPrinterSupport::GetDefaultPrinter()
{
    return QPrinterInfo::defaultPrinterName();
}

bool TPrinterSupport::ShowPrinterSelectionDialog(QWidget* AOwner)
{
    if (!CheckForAnyPrinterInstalled())
        return false;
    QPrinter printer;
    // A local printer with page count 0 offers neither a range nor printing to a file, and the
    // choice made in the dialog is not kept.
    return ExecPrintDialog(AOwner, printer, 0);
}

bool TPrinterSupport::ExecPrintDialog(QWidget* AOwner, QPrinter& APrinter, int APageCount,
                                      const TPrintDialogProc& AInstead)
{
    // The copy count is reset so that the dialog never opens with a count left from an earlier
    // job.
    APrinter.setCopyCount(1);
    if (APageCount > 0) {
        APrinter.setFromTo(1, APageCount);
        APrinter.setPrintRange(QPrinter::PageRange);
    }
    // AInstead gets the printer already preset, as the dialog would.
    if (AInstead)
        return AInstead(APrinter);
    QPrintDialog dialog(&APrinter, AOwner);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, APageCount > 0);
    // A range and printing to a file are offered only when the page count is known.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, APageCount > 0);
    if (APageCount > 0)
        dialog.setMinMax(1, APageCount);
    return dialog.exec() == QDialog::Accepted;
}

TPrintJob TPrinterSupport::TakePrintJob(QPrinter& APrinter, int APageCount)
{
    TPrintJob job;
    job.FromPage = 1;
    job.ToPage = APageCount;
    // A fromPage of 0 means no range was chosen, so the whole document stays selected.
    if (APrinter.printRange() == QPrinter::PageRange && APrinter.fromPage() > 0) {
        job.FromPage = std::clamp(APrinter.fromPage(), 1, APageCount);
        // APageCount must be at least 1 for these clamps. With 10 pages a range 12–15 becomes
        // 10–10, and 5–3 becomes 5–5.
        job.ToPage = std::clamp(std::max(APrinter.toPage(), APrinter.fromPage()), job.FromPage, APageCount);
    }
    // A copy count below 1 is raised to 1.
    job.Copies = std::max(1, APrinter.copyCount());
    job.Collate = APrinter.collateCopies();
    // We send every page we want, as often as we want it.
    APrinter.setCopyCount(1);
    APrinter.setCollateCopies(false);
    // Clearing the page ranges and setting AllPages keeps Qt from filtering the pages that
    // PrintPdf sends.
    APrinter.setPageRanges(QPageRanges());
    APrinter.setPrintRange(QPrinter::AllPages);
    return job;
}

TPdfInfo TPrinterSupport::ReadPdfInfo(const QString& AFileName)
{
    return ReadPdfInfo(ReadWholeFile(AFileName), AFileName);
}

TPdfInfo TPrinterSupport::ReadPdfInfo(const QByteArray& AData, const QString& AFileName)
{
    const std::unique_ptr<Poppler::Document> document = LoadPdf(AData, AFileName);
    TPdfInfo info;
    // A lock or any single denied permission makes the file restricted.
    info.Unrestricted = !document->isLocked() && document->okToPrint() && document->okToPrintHighRes() &&
                        document->okToChange() && document->okToCopy() && document->okToAddNotes() &&
                        document->okToFillForm() && document->okToCreateFormFields() &&
                        document->okToExtractForAccessibility() && document->okToAssemble();
    // A locked document keeps page count 0 and an empty title, since its content cannot be read.
    if (document->isLocked())
        return info;
    info.PageCount = document->numPages();
    info.Title = document->title().trimmed();
    return info;
}

void TPrinterSupport::PrintPdf(QPrinter& APrinter, const QString& AFileName, const TPrintJob& AJob, TPdfPrintMode AMode)
{
    PrintPdf(APrinter, ReadWholeFile(AFileName), AFileName, AJob, AMode);
}

void TPrinterSupport::PrintPdf(QPrinter& APrinter, const QByteArray& AData, const QString& AFileName,
                               const TPrintJob& AJob, TPdfPrintMode AMode)
{
    if (AMode == TPdfPrintMode::Original) {
        // Copying the original pages works only when the printer writes a PDF to a named file;
        // otherwise, or when assembling fails, the pages are painted as vectors.
        if (APrinter.outputFormat() == QPrinter::PdfFormat && !APrinter.outputFileName().isEmpty() &&
            WriteOriginalPages(APrinter, AData, AFileName, AJob))
            return;
        Log(QStringLiteral("TPrinterSupport.PrintPdf: the pages of \"%1\" are painted, the printer gets no copy of "
                           "the file")
                .arg(QFileInfo(AFileName).fileName()));
        AMode = TPdfPrintMode::Vectors;
    }
    const std::unique_ptr<Poppler::Document> document = LoadPdf(AData, AFileName);
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const QList<int> pages = PrintPageOrder(AJob);

    QPainter painter;
    // When begin fails nothing has been painted, so no end is needed.
    if (!painter.begin(&APrinter))
        throw Exception(PrintError(0, QStringLiteral("Der Drucker nimmt keinen Auftrag an"), AFileName));
    try {
        bool first = true;
        for (const int number : pages) {
            // Print order numbers count from 1 and poppler's indexes from 0; a page poppler cannot
            // load is skipped and takes no sheet.
            const std::unique_ptr<Poppler::Page> page(document->page(number - 1));
            if (!page)
                continue;
            // newPage comes before each painted page but the first, because begin already opened
            // the first sheet.
            if (!first)
                APrinter.newPage();
            first = false;
            // Fit the page into the printable area without distorting it.
            const QRect target = painter.viewport();
            const QSizeF points = page->pageSizeF();
            if (points.isEmpty() || target.isEmpty())
                continue;
            // The smaller ratio fits the page: a 4800×6600 target and a 595×842 page give
            // min(8.07, 7.84) = 7.84, and the page is centred with about 68 pixels on each side.
            const double scale = std::min(target.width() / points.width(), target.height() / points.height());
            const QSizeF drawn = points * scale;
            const QRectF area(target.left() + (target.width() - drawn.width()) / 2,
                              target.top() + (target.height() - drawn.height()) / 2, drawn.width(), drawn.height());
            if (AMode == TPdfPrintMode::Vectors) {
                // A page that painted is done; a page that failed falls through to the picture
                // below.
                if (PaintPageVectors(painter, *document, *page, area, scale))
                    continue;
                Log(QStringLiteral("TPrinterSupport.PrintPdf: page %1 of \"%2\" cannot be painted, it is printed "
                                   "as a picture")
                        .arg(number)
                        .arg(QFileInfo(AFileName).fileName()));
            }
            // Reached in Pictures mode and for each page the vector path could not paint.
            PaintPagePicture(painter, *document, *page, area, scale);
        }
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
}

void TPrinterSupport::PrintDataWithCups(const QString& APrinterName, const QByteArray& AData, const QString& AFileName,
                                        int ACopies, bool ACollate, const QObject* AContext, TPrintDoneProc ADone)
{
    // The outcome reaches the caller only through ADone on AContext, so both are required.
    QuenorAssert(AContext && ADone, "TPrinterSupport.PrintDataWithCups", "no receiver for the outcome");
    // A copy count below 1 is sent as 1, and collation is requested only with more than one copy.
    QStringList arguments{QStringLiteral("-d"), APrinterName, QStringLiteral("-n"),
                          QString::number(std::max(1, ACopies))};
    if (ACollate && ACopies > 1)
        arguments << QStringLiteral("-o") << QStringLiteral("collate=true");
    // Without a file operand lp names the job "(stdin)".
    const QString title = QFileInfo(AFileName).fileName();
    if (!title.isEmpty())
        arguments << QStringLiteral("-t") << title;
    StartLp("PrintDataWithCups", arguments, AData, AFileName, AContext, std::move(ADone));
}

void TPrinterSupport::PrintPdfWithCups(const QString& APrinterName, const QByteArray& AData, const QString& AFileName,
                                       const TPrintJob& AJob, const QObject* AContext, TPrintDoneProc ADone)
{
    QuenorAssert(AContext && ADone, "TPrinterSupport.PrintPdfWithCups", "no receiver for the outcome");
    // CUPS gets the range, e.g. pages 2 to 5 as "2-5", along with the copies and collation, and
    // repeats the pages itself; the painted path instead sends each copy as its own pages.
    QStringList arguments{
        QStringLiteral("-d"), APrinterName,
        QStringLiteral("-P"), QStringLiteral("%1-%2").arg(AJob.FromPage).arg(AJob.ToPage),
        QStringLiteral("-n"), QString::number(std::max(1, AJob.Copies)),
        QStringLiteral("-o"), AJob.Collate ? QStringLiteral("collate=true") : QStringLiteral("collate=false")};
    const QString title = QFileInfo(AFileName).fileName();
    if (!title.isEmpty())
        arguments << QStringLiteral("-t") << title;
    StartLp("PrintPdfWithCups", arguments, AData, AFileName, AContext, std::move(ADone));
}
