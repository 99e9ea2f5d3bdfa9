#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QObject;
class QPrinter;
class QWidget;

/// Page range and copies of one print job.
struct TPrintJob
{
    int FromPage = 1;
    int ToPage = 1;
    int Copies = 1;
    bool Collate = false;
};

/// The pages in the order they are printed: with collation each copy runs through the whole range
/// (2, 3, 2, 3), without it each page is repeated by the number of copies (2, 2, 3, 3).
[[nodiscard]] QList<int> PrintPageOrder(const TPrintJob& AJob);

/// Facts of a PDF file that printing needs.
struct TPdfInfo
{
    int PageCount = 0;
    QString Title;
    /// The file carries no permission restriction at all.
    bool Unrestricted = false;
};

/// How PDF pages reach the printer.
enum class TPdfPrintMode
{
    /// Never drawn anew: into a PDF file the chosen pages of the file itself are copied as they are, so the
    /// printed file keeps the source's text, fonts and pictures. A printer that writes no PDF file gets the
    /// pages as Vectors (a CUPS queue is better served by PrintPdfWithCups).
    Original,
    /// Painted as the PDF draws them (lines, glyphs, images), with the page's text laid over invisibly so that
    /// a PDF printed to a file keeps it searchable; a page that cannot be painted so goes as a picture.
    Vectors,
    /// Every page as a picture at the printer's resolution (at most 600 dpi).
    Pictures,
};

/// The printer operations of the file actions. Printers are those of CUPS; the system's default printer
/// is read, never changed: a print goes to the printer chosen in the print dialog.
class TPrinterSupport
{
public:
    /// Warns "Es sind keine Drucker installiert!" and yields false when no printer is known.
    static bool CheckForAnyPrinterInstalled();
    /// Warns "Es ist kein Standarddrucker installiert!" and yields false when there is no default printer.
    static bool CheckForDefaultPrinter();
    /// The default printer's name, empty when there is none.
    [[nodiscard]] static QString GetDefaultPrinter();
    /// False when no printer is installed, else whether the print dialog was confirmed.
    static bool ShowPrinterSelectionDialog(QWidget* AOwner);

    /// Stands in for the print dialog where a test says so: sets up the printer as a user would in the dialog
    /// and yields whether the dialog was confirmed.
    using TPrintDialogProc = std::function<bool(QPrinter& APrinter)>;

    /// Shows the print dialog on the printer (or runs AInstead when given). With APageCount > 0 it offers the
    /// range 1 to APageCount, preset as chosen. Yields whether the user confirmed it.
    static bool ExecPrintDialog(QWidget* AOwner, QPrinter& APrinter, int APageCount,
                                const TPrintDialogProc& AInstead = {});
    /// Reads range, copies and collation from a confirmed printer and resets them on the printer, so that
    /// neither Qt nor CUPS repeats or filters the pages we send.
    [[nodiscard]] static TPrintJob TakePrintJob(QPrinter& APrinter, int APageCount);

    /// Reads page count, title and permissions. Raises an Exception when the file is no readable PDF.
    [[nodiscard]] static TPdfInfo ReadPdfInfo(const QString& AFileName);
    /// The same for a PDF held in memory; AFileName names it in the message.
    [[nodiscard]] static TPdfInfo ReadPdfInfo(const QByteArray& AData, const QString& AFileName);
    /// Puts the job's pages of the PDF onto the printer in the given way. Painted pages go one printer page
    /// each, fitted into the printable area; the document is ended in every case.
    static void PrintPdf(QPrinter& APrinter, const QString& AFileName, const TPrintJob& AJob,
                         TPdfPrintMode AMode = TPdfPrintMode::Original);
    /// The same for a PDF held in memory; nothing of it but the printer's output file is written to disk.
    /// AFileName names it in messages.
    static void PrintPdf(QPrinter& APrinter, const QByteArray& AData, const QString& AFileName, const TPrintJob& AJob,
                         TPdfPrintMode AMode = TPdfPrintMode::Original);
    /// The end of a job handed to CUPS: AError is empty when lp took the job, else the message for the user.
    using TPrintDoneProc = std::function<void(const QString& AError)>;
    /// Hands the data to CUPS ("lp -d") for the named printer on lp's standard input and returns at once. lp
    /// reads no file of ours, so a copy on disk may go as soon as this returns, and nothing waits for lp: ADone
    /// runs when it has ended, unless AContext is gone by then. An lp that cannot be started or that refuses
    /// the job gives "Fehler beim Drucken: %d (%s), Datei: %s". AFileName names the job and that message.
    static void PrintDataWithCups(const QString& APrinterName, const QByteArray& AData, const QString& AFileName,
                                  int ACopies, bool ACollate, const QObject* AContext, TPrintDoneProc ADone);
    /// Hands a PDF to CUPS as PrintDataWithCups does, with the job's page range, copies and collation as job
    /// options ("lp -P from-to -n copies -o collate=…"): CUPS prints the file itself, nothing is drawn anew.
    static void PrintPdfWithCups(const QString& APrinterName, const QByteArray& AData, const QString& AFileName,
                                 const TPrintJob& AJob, const QObject* AContext, TPrintDoneProc ADone);
};
