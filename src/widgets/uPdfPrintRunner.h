#pragma once

#include "uPrinterSupport.h"

#include <QPrinter>
#include <QString>

#include <functional>
#include <memory>

class QObject;

/// A printer that tells which sheet of the job it starts; the page count comes from the job it prints.
class TCountingPrinter : public QPrinter
{
public:
    using TSheetProc = std::function<void(int ASheet)>;

    explicit TCountingPrinter(QPrinter::PrinterMode AMode = QPrinter::ScreenResolution);

    /// Runs on the thread that prints, before each sheet after the first.
    void SetOnSheet(TSheetProc AProc) { FOnSheet = std::move(AProc); }
    bool newPage() override;

private:
    TSheetProc FOnSheet;
    int FSheet = 1;
};

/// Prints a PDF held in memory on a worker thread, so that the windows keep answering while the pages are
/// rendered; AFileName names it in messages. Progress and end reach the context object on the GUI thread,
/// nothing once it is gone.
class TPdfPrintRunner
{
public:
    /// The sheet now printed and the number of sheets of the job (pages times copies).
    using TProgressProc = std::function<void(int ASheet, int ASheets)>;
    /// Empty when the job went to the printer, else the message for the user.
    using TDoneProc = std::function<void(const QString& AError)>;

    static void Start(std::shared_ptr<TCountingPrinter> APrinter, const QByteArray& AData, const QString& AFileName,
                      const TPrintJob& AJob, const QObject* AContext, TProgressProc AProgress, TDoneProc ADone);
};
