/*
 * Runs a PDF print job on Qt's global thread pool and brings its progress and its end back through
 * queued calls on the context object's thread. TCountingPrinter counts sheets in newPage and hands
 * each number to a callback. Start sets that callback to post progress. The worker then posts the
 * error text, which is empty on success.
 */
#include "uPdfPrintRunner.h"

#include "core/uExceptions.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

TCountingPrinter::TCountingPrinter(QPrinter::PrinterMode AMode)
    : QPrinter(AMode)
{}

bool TCountingPrinter::newPage()
{
    // FSheet starts at 1 for the first sheet, which no newPage announces, so the first call
    // reports sheet 2.
    ++FSheet;
    if (FOnSheet)
        FOnSheet(FSheet);
    return QPrinter::newPage();
}

void TPdfPrintRunner::Start(std::shared_ptr<TCountingPrinter> APrinter, const QByteArray& AData,
                            const QString& AFileName, const TPrintJob& AJob, const QObject* AContext,
                            TProgressProc AProgress, TDoneProc ADone)
{
    const QPointer<const QObject> context(AContext);
    // Every entry of the print order is one sheet, so 3 pages times 2 copies gives 6.
    const int sheets = static_cast<int>(PrintPageOrder(AJob).size());
    // Reports are posted to the GUI thread; the context decides whether they are still wanted.
    const auto post = [context](std::function<void()> AProc) {
        QMetaObject::invokeMethod(
            const_cast<QObject*>(context.data()),
            [context, AProc] {
                if (context)
                    AProc();
            },
            Qt::QueuedConnection);
    };
    APrinter->SetOnSheet(
        [post, AProgress, sheets](int ASheet) { post([AProgress, ASheet, sheets] { AProgress(ASheet, sheets); }); });
    // The first sheet is reported directly on the calling thread, since no newPage comes before
    // it.
    AProgress(1, sheets);
    // The worker lambda holds its own shared pointer to the printer, so the printer lives until
    // the job is through, however soon the caller lets go of it.
    QThreadPool::globalInstance()->start([APrinter, AData, AFileName, AJob, post, ADone] {
        QString error;
        try {
            TPrinterSupport::PrintPdf(*APrinter, AData, AFileName, AJob);
        } catch (const Exception& e) {
            error = e.Message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        post([ADone, error] { ADone(error); });
    });
}
