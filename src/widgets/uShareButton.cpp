/*
 * Implements a share button whose menu offers to open, save or print one document, and two sources
 * for that document. TShareButton runs each action between BeginAction and EndAction and leaves
 * the file to subclasses through GetFileName, GetFileDesc and SaveToFile. TFileShareButton asks a
 * callback once per action for a local file and can discard that file afterwards. TFluxShareButton
 * starts with no file: a click sends a request to the server, and the answer stores the bytes and
 * runs the action again through ActionExecute, after which EndAction clears all its state.
 * Temporary copies for opening and printing are kept by path and discarded when a later action
 * begins, the popup closes or the action ends.
 */
#include "uShareButton.h"

#include "device/uDesktopOpener.h"
#include "device/uFileActions.h"
#include "uHamburgerMenu.h"
#include "uImagePrint.h"
#include "uPrinterSupport.h"

#include "app/dMain.h"
#include "app/uRequestTracker.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "dResources.h"
#include "uFormLayout.h"
#include "uMessageDialogs.h"
#include "uPdfPrintRunner.h"
#include "uSaveFileDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>

namespace {
constexpr int cIconOpen = 47;
constexpr int cIconSave = 22;
constexpr int cIconPrint = 33;

QAction* MakeAction(QObject* AOwner, const char* AName, const QString& ACaption, int AIcon)
{
    // The actions are children of AOwner, so they live as long as the button.
    auto* action = new QAction(ACaption, AOwner);
    action->setObjectName(QLatin1String(AName));
    action->setToolTip(ACaption);
    action->setIcon(TdmResources::Icon(AIcon));
    action->setProperty("imageIndex", AIcon);
    return action;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------

TShareButton::TShareButton(TdmMain& ADispatcher, IDesktopOpener& ADesktop, QWidget* AOwner)
    : QToolButton(AOwner)
    , FDispatcher(ADispatcher)
    , FDesktop(ADesktop)
    , FActOpen(MakeAction(this, "actShareMenuOpen", QStringLiteral("Mit verknüpftem Programm öffnen"), cIconOpen))
    , FActSave(MakeAction(this, "actShareMenuSave", QStringLiteral("Im Dateisystem speichern"), cIconSave))
    , FActPrint(MakeAction(this, "actShareMenuPrint", QStringLiteral("Ausdrucken"), cIconPrint))
{
    setObjectName(QStringLiteral("btnShare"));
    setProperty("styleLookup", QStringLiteral("actiontoolbutton"));
    setToolTip(QStringLiteral("Teilen"));
    setAccessibleName(QStringLiteral("Teilen"));
    setAccessibleDescription(QStringLiteral("Öffnen, Speichern oder Drucken des Dokuments"));
    setIcon(TdmResources::GlyphIcon(QStringLiteral("share")));
    setAutoRaise(true);
    setFixedWidth(ToolButtonWidth(width()));
    for (QAction* action : {FActOpen, FActSave, FActPrint})
        connect(action, &QAction::triggered, this, [this, action] { ActionExecute(action); });
    connect(this, &QToolButton::clicked, this, &TShareButton::ShowShareMenu);
}

TShareButton::~TShareButton()
{
    // Closing the popup here also discards a copy left from opening the file.
    ClosePopup();
}

void TShareButton::ShowShareMenu()
{
    // The menu is built on the first click and reused; the button is its parent.
    if (!FListViewShareMenu) {
        FListViewShareMenu = new THamburgerMenu(this);
        FListViewShareMenu->AddHeader(QStringLiteral("Datei..."));
        FListViewShareMenu->AddItem(FActOpen);
        FListViewShareMenu->AddItem(FActSave);
        FListViewShareMenu->AddItem(FActPrint);
    }
    FListViewShareMenu->ShowMenu(this);
}

void TShareButton::ClosePopup()
{
    if (FListViewShareMenu && FListViewShareMenu->IsOpen())
        FListViewShareMenu->close();
    DeleteTempFile();
}

void TShareButton::DeleteTempFile()
{
    if (FTempFileName.isEmpty())
        return;
    // A copy that cannot go stays behind; the next copy gets a free name.
    DiscardFile(FTempFileName);
    // The name is cleared even when discarding failed, so that copy is not tried again.
    FTempFileName.clear();
}

QString TShareButton::GetDisplayFileName()
{
    return DisplayFileName(GetFileDesc(), FileExtension(GetFileName()));
}

QString TShareButton::GetDocumentTitle()
{
    return FileNameWithoutExt(GetFileName());
}

bool TShareButton::BeginAction()
{
    // A new action first drops the copy that the last opening left behind.
    DeleteTempFile();
    return true;
}

void TShareButton::EndAction() {}

void TShareButton::ActionExecute(QAction* AAction)
{
    // Errors from the actions end here in an error box, so no exception leaves the Qt slot.
    try {
        if (AAction == FActOpen)
            DoOpenAction();
        else if (AAction == FActSave)
            DoSaveAction();
        else if (AAction == FActPrint)
            DoPrintAction();
    } catch (const Exception& e) {
        TMessageDialogs::Error(e.Message());
    } catch (const std::exception& e) {
        TMessageDialogs::Error(QString::fromUtf8(e.what()));
    }
}

// Runs the step between BeginAction and EndAction; EndAction also runs after an error.
#define QUENOR_SHARE_ACTION(STEP)                                                                                      \
    do {                                                                                                               \
        if (BeginAction()) {                                                                                           \
            try {                                                                                                      \
                STEP;                                                                                                  \
            } catch (...) {                                                                                            \
                EndAction();                                                                                           \
                throw;                                                                                                 \
            }                                                                                                          \
        }                                                                                                              \
        EndAction();                                                                                                   \
    } while (false)

void TShareButton::DoOpenAction()
{
    QUENOR_SHARE_ACTION(OpenCopy());
}

void TShareButton::DoSaveAction()
{
    QUENOR_SHARE_ACTION(SaveCopy());
}

void TShareButton::DoShareAction() {}

void TShareButton::DoPrintAction()
{
    // The macro calls GetFileName only after BeginAction, which in TFileShareButton is where the
    // file is asked for.
    QUENOR_SHARE_ACTION(PrintFile(GetFileName()));
}

#undef QUENOR_SHARE_ACTION

void TShareButton::OpenCopy()
{
    const QString ext = FileExtension(GetDisplayFileName());
    // The extension comes from the server: the desktop opens only the document types known to run nothing.
    if (!IsOpenableFileType(ext)) {
        const QString question =
            ext.isEmpty() ? QStringLiteral("Die Datei hat keinen eindeutigen Dateityp und wird deshalb nicht geöffnet. "
                                           "Möchten Sie sie stattdessen im Dateisystem speichern?")
            : IsExecutableFileType(ext)
                ? QStringLiteral("Dateien vom Typ \"%1\" können Programme starten und werden deshalb nicht "
                                 "geöffnet. Möchten Sie die Datei stattdessen im Dateisystem speichern?")
                      .arg(ext)
                : QStringLiteral("Dateien vom Typ \"%1\" werden nicht direkt geöffnet. Möchten Sie die Datei "
                                 "stattdessen im Dateisystem speichern?")
                      .arg(ext);
        bool save = false;
        // The answer is read right after the call, so only a yes given before ConfirmYesNo returns
        // leads to saving.
        TMessageDialogs::ConfirmYesNo(question, TMsgDlgType::mtConfirmation, [&save] { save = true; }, {});
        if (save)
            SaveCopy();
        return;
    }
    // The copy is reserved under the display name, so the opened file carries the extension
    // checked above.
    FTempFileName = ReserveOwnerOnlyFile(GetTempDataPath(), GetDisplayFileName());
    // SaveToFile yields false when there is no source, and then the reserved copy goes at once.
    if (!SaveToFile(FTempFileName)) {
        DeleteTempFile();
        return;
    }
    // The copy stays after this call because the desktop program reads it later; it goes with the
    // next action or when the popup closes.
    FDesktop.OpenFile(FTempFileName, this, [](const QString& AMessage) { TMessageDialogs::Error(AMessage); });
}

void TShareButton::SaveCopy()
{
    const QString displayName = GetDisplayFileName();
    const QString ext = FileExtension(displayName);
    // The filter shows only the document's type: ".pdf" gives "PDF (*.pdf)"; without an extension
    // there is no filter.
    const QString filter =
        ext.isEmpty() ? QString() : QStringLiteral("%1 (*%2)").arg(ext.mid(1).toUpper(), ext.toLower());
    const QString proposed = ProposedSaveFolder(FDispatcher.LastSaveFolder()) + QLatin1Char('/') + displayName;
    // A save-name procedure, when set, replaces the dialog and gets the same proposal and filter.
    const QString chosen =
        SaveFileNameProc()
            ? SaveFileNameProc()(proposed, filter)
            : TSaveFileDialog::GetSaveFileName(window(), QStringLiteral("Im Dateisystem speichern"), proposed, filter);
    if (chosen.isEmpty())
        return;
    // A file that appeared since the check is not overwritten either.
    if (QFileInfo::exists(chosen) || !CreateSaveTarget(chosen)) {
        // exists is asked again to tell a name already taken from a file that could not be
        // created.
        if (QFileInfo::exists(chosen))
            TMessageDialogs::Error(QStringLiteral("Diese Datei existiert bereits"));
        else
            TMessageDialogs::Error(QStringLiteral("Die Datei \"%1\" konnte nicht angelegt werden.").arg(chosen));
        return;
    }
    // The folder is remembered before writing, so it is kept even when writing fails.
    FDispatcher.SetLastSaveFolder(QFileInfo(chosen).absolutePath());
    bool saved = false;
    try {
        saved = SaveToFile(chosen);
    } catch (...) {
        // The half-written file is removed before the error goes on to ActionExecute.
        QFile::remove(chosen);
        throw;
    }
    if (!saved) {
        QFile::remove(chosen);
        return;
    }
    TMessageDialogs::Info(QStringLiteral("Die Datei wurde unter %1 gespeichert.").arg(chosen));
}

void TShareButton::PrintFile(const QString& AFileName)
{
    // The extension is compared in lower case, so ".PDF" prints as a PDF too.
    if (FileExtension(AFileName).toLower() == QLatin1String(".pdf")) {
        QFile file(AFileName);
        // An unreadable file gives empty data, which ReadPdfInfo rejects with an exception.
        const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const TPdfInfo info = TPrinterSupport::ReadPdfInfo(data, AFileName);
        // Any restriction at all refuses printing, not only a denied print permission.
        if (!info.Unrestricted) {
            TMessageDialogs::Error(QStringLiteral("Das PDF ist geschützt und kann nicht ausgedruckt werden."));
            return;
        }
        if (info.PageCount <= 0)
            throw Exception(QStringLiteral("Datei \"%1\" hat keine Seiten").arg(QFileInfo(AFileName).fileName()));
        // The printer is shared because the worker thread may still use it after this method has
        // returned.
        auto printer = std::make_shared<TCountingPrinter>(QPrinter::HighResolution);
        if (!TPrinterSupport::ExecPrintDialog(window(), *printer, info.PageCount, FPrintDialogProc))
            return;
        // TakePrintJob resets copies and range on the printer, so both paths below take them only
        // from the job.
        const TPrintJob job = TPrinterSupport::TakePrintJob(*printer, info.PageCount);
        printer->setDocName(info.Title.isEmpty() ? GetDocumentTitle() : info.Title);
        // The dispatcher is captured by reference and is also the context whose destruction drops
        // the callbacks.
        TdmMain& dispatcher = FDispatcher;
        const auto done = [&dispatcher](const QString& AError) {
            // On an error the notice is passed an empty string and the message goes to an error
            // box.
            dispatcher.ShowStatusNotice(AError.isEmpty() ? QStringLiteral("Gedruckt.") : QString());
            if (!AError.isEmpty())
                TMessageDialogs::Error(AError);
        };
        // A CUPS queue prints the file itself; only without lp are its pages painted for Qt's own spooling.
        if (printer->outputFormat() == QPrinter::NativeFormat && !printer->printerName().isEmpty() &&
            !QStandardPaths::findExecutable(QStringLiteral("lp")).isEmpty()) {
            dispatcher.ShowStatusNotice(QStringLiteral("Wird gedruckt…"));
            TPrinterSupport::PrintPdfWithCups(printer->printerName(), data, AFileName, job, &dispatcher, done);
            return;
        }
        // Pages that have to be painted are rendered on a worker while the windows go on.
        TPdfPrintRunner::Start(
            printer, data, AFileName, job, &dispatcher,
            [&dispatcher](int ASheet, int ASheets) {
                // ASheets counts pages times copies, so 3 pages in 2 copies run up to "Seite 6 von
                // 6".
                dispatcher.ShowStatusNotice(QStringLiteral("Wird gedruckt… Seite %1 von %2").arg(ASheet).arg(ASheets));
            },
            done);
        return;
    }
    if (IsPrintableImage(AFileName)) {
        // An image is one page, printed by Qt like a PDF page, so the PDF printer of the dialog takes it too.
        QPrinter printer(QPrinter::HighResolution);
        // With page count 1 the range is the single page, and TakePrintJob yields 1 to 1 with the
        // chosen copies.
        if (!TPrinterSupport::ExecPrintDialog(window(), printer, 1, FPrintDialogProc))
            return;
        const TPrintJob job = TPrinterSupport::TakePrintJob(printer, 1);
        printer.setDocName(GetDocumentTitle());
        PrintImage(printer, AFileName, job);
        return;
    }
    // Any other type goes to lp as raw bytes, so only a named printer of the system is accepted
    // below.
    QPrinter printer;
    if (!TPrinterSupport::ExecPrintDialog(window(), printer, 0, FPrintDialogProc))
        return;
    const QString name = QFileInfo(AFileName).fileName();
    // A PDF output or a printer without a name cannot take bytes through lp.
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty())
        throw Exception(QStringLiteral("Dateien vom Typ \"%1\" lassen sich nur auf einem Drucker ausgeben, nicht in "
                                       "eine PDF-Datei. Wählen Sie im Druckdialog einen Drucker.")
                            .arg(FileExtension(name).mid(1).toUpper()));
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EOSError(QStringLiteral("Die Datei \"%1\" konnte nicht gelesen werden.").arg(name));
    // lp gets the bytes, not the file: the copy may be wiped when the action ends, however long lp takes. Its
    // outcome is reported even when the window that printed has closed by then. The job and any message name
    // the file, not the folder of its copy.
    TPrinterSupport::PrintDataWithCups(printer.printerName(), file.readAll(), name, std::max(1, printer.copyCount()),
                                       printer.collateCopies(), QCoreApplication::instance(),
                                       [](const QString& AError) {
                                           // Only failures are shown; a successful job gives no
                                           // notice on this path.
                                           if (!AError.isEmpty())
                                               TMessageDialogs::Error(AError);
                                       });
}

// ---------------------------------------------------------------------------------------------------------------

TFileShareButton::TFileShareButton(TdmMain& ADispatcher, IDesktopOpener& ADesktop, QWidget* AOwner,
                                   TRequestFileInfoProc AOnRequestFileInfo)
    : TShareButton(ADispatcher, ADesktop, AOwner)
    , FOnRequestFileInfo(std::move(AOnRequestFileInfo))
{}

void TFileShareButton::RequestFileInfo()
{
    // The callback is asked once per action; EndAction resets the flag so the next action asks
    // again.
    if (FFileInfoRequested)
        return;
    FFileName.clear();
    FFileDesc.clear();
    FDeleteFileAfterAction = false;
    // The callback fills name, description and delete flag by reference; without a callback the
    // name stays empty and BeginAction refuses the action.
    if (FOnRequestFileInfo)
        FOnRequestFileInfo(FFileName, FFileDesc, FDeleteFileAfterAction);
    FFileInfoRequested = true;
}

QString TFileShareButton::GetFileDesc()
{
    RequestFileInfo();
    return FFileDesc;
}

QString TFileShareButton::GetFileName()
{
    RequestFileInfo();
    return FFileName;
}

bool TFileShareButton::BeginAction()
{
    // The base part discards the last opened copy; its result is always true and is not needed.
    TShareButton::BeginAction();
    RequestFileInfo();
    if (FFileName.isEmpty()) {
        TMessageDialogs::Error(QStringLiteral("Es wurde keine Datei übergeben."));
        return false;
    }
    return true;
}

bool TFileShareButton::SaveToFile(const QString& APath)
{
    QFile source(FFileName);
    // A missing source yields false without a message, while a source that exists but cannot be
    // opened throws.
    if (!source.exists())
        return false;
    if (!source.open(QIODevice::ReadOnly))
        throw EOSError(source.errorString());
    WriteFileData(APath, source.readAll());
    return true;
}

void TFileShareButton::EndAction()
{
    // The handed-over file is discarded after every action, after a failed one too, since the
    // action macro runs EndAction on an exception.
    if (FDeleteFileAfterAction)
        DiscardFile(FFileName);
    FFileInfoRequested = false;
}

// ---------------------------------------------------------------------------------------------------------------

TFluxShareButton::TFluxShareButton(TdmMain& ADispatcher, IDesktopOpener& ADesktop, QWidget* AOwner,
                                   TRequestInfoProc AOnRequestInfo)
    : TShareButton(ADispatcher, ADesktop, AOwner)
    , FRequests(std::make_unique<TRequestTracker>(ADispatcher, this))
    , FOnRequestInfo(std::move(AOnRequestInfo))
{}

TFluxShareButton::~TFluxShareButton() = default;

void TFluxShareButton::RequestFile(int32_t AActionType)
{
    // Every click fetches the file anew; the answer to an earlier request that never came is dropped.
    DeleteTempFile();
    // The ID is fetched afresh on every click; with no ID no request goes out and the tracker
    // forgets the requests it still holds.
    FBoldID = FOnRequestInfo ? FOnRequestInfo() : QString();
    FRequestedType = AActionType;
    if (FBoldID.isEmpty()) {
        FRequests->ForgetAll();
        return;
    }
    // Which action then runs is decided by the action type in the answer, not by FRequestedType.
    FRequests->Ask(
        QStringLiteral("file"), AActionType, FBoldID, [this](const TStoreChangedEvent& AAnswer) { TakeFile(AAnswer); },
        [this](const TStoreErrorEvent& AError) {
            // A failed request ends the action, so the button returns to idle.
            RequestFailed();
            // An unreachable server has its one notice in the window; a box per click would only stack up.
            if (!AError.ServerUnreachable() && !AError.Cancelled())
                FRequests->Dispatcher().ReportError(AError.Data());
        });
}

void TFluxShareButton::TakeFile(const TStoreChangedEvent& AAnswer)
{
    // An answer of any other event type fails the assertion.
    const auto* file = dynamic_cast<const TStoreShareButtonChangedEvent*>(&AAnswer);
    QuenorAssert(file != nullptr, "TFluxShareButton.TakeFile", "a file command answered without a file");
    // With FFileArrived set, the Do…Action run by the switch below performs the base action
    // instead of asking again.
    FFileArrived = true;
    FFileDesc = file->Name();
    // The name only carries the extension, e.g. "x.pdf"; the name the user sees is built from the
    // description.
    FFileName = QStringLiteral("x") + file->FileExt();
    FStream = file->Data();
    switch (file->ActionType()) {
    case cCmdDocumentFileSave:
        SaveAction();
        break;
    case cCmdDocumentFileOpen:
        OpenAction();
        break;
    case cCmdDocumentFilePrint:
        PrintAction();
        break;
    case cCmdDocumentFileShare:
        ShareAction();
        break;
    default:
        // An unknown action type only clears the state.
        EndAction();
        break;
    }
}

void TFluxShareButton::OpenAction()
{
    // ActionExecute reaches the base action, whose EndAction then clears the file that arrived.
    ActionExecute(actOpen());
}

void TFluxShareButton::SaveAction()
{
    ActionExecute(actSave());
}

void TFluxShareButton::ShareAction()
{
    try {
        DoShareAction();
    } catch (const Exception& e) {
        TMessageDialogs::Error(e.Message());
    }
    // Sharing is not offered: the button only returns to idle.
    EndAction();
}

void TFluxShareButton::PrintAction()
{
    try {
        // The print copy lies owner-only in the temporary folder under the display name and is wiped
        // when the action ends.
        FPrintFileName = ReserveOwnerOnlyFile(GetTempDataPath(), GetDisplayFileName());
        WriteFileData(FPrintFileName, FStream);
        // FFileName now points at the copy, so the print path reads a real file with the right
        // extension.
        FFileName = FPrintFileName;
    } catch (const Exception& e) {
        // EndAction wipes a copy that was reserved before the failure.
        EndAction();
        TMessageDialogs::Error(e.Message());
        return;
    }
    // The base print's EndAction wipes the copy right after printing; the PDF and lp paths have
    // read its bytes into memory by then.
    ActionExecute(actPrint());
}

void TFluxShareButton::RequestFailed()
{
    EndAction();
}

void TFluxShareButton::DoOpenAction()
{
    // Before a file arrives a click only sends the request; the answer reaches TakeFile, which
    // runs this again with FFileArrived set.
    if (FFileArrived)
        TShareButton::DoOpenAction();
    else
        RequestFile(cCmdDocumentFileOpen);
}

void TFluxShareButton::DoSaveAction()
{
    if (FFileArrived)
        TShareButton::DoSaveAction();
    else
        RequestFile(cCmdDocumentFileSave);
}

void TFluxShareButton::DoShareAction()
{
    if (FFileArrived)
        TShareButton::DoShareAction();
    else
        RequestFile(cCmdDocumentFileShare);
}

void TFluxShareButton::DoPrintAction()
{
    if (FFileArrived)
        TShareButton::DoPrintAction();
    else
        RequestFile(cCmdDocumentFilePrint);
}

bool TFluxShareButton::SaveToFile(const QString& APath)
{
    // Reached only after an answer has arrived; the bytes come from memory, so the result is
    // always true.
    QuenorAssert(FFileArrived, "TFluxShareButton.SaveToFile", "no file has arrived");
    WriteFileData(APath, FStream);
    return true;
}

QString TFluxShareButton::GetFileDesc()
{
    return FFileDesc;
}

QString TFluxShareButton::GetFileName()
{
    return FFileName;
}

QString TFluxShareButton::GetDocumentTitle()
{
    // Built from the description and the received extension, since FFileName is only the carrier
    // name or the print copy's path.
    return FileNameWithoutExt(DisplayFileName(FFileDesc, FileExtension(FFileName)));
}

void TFluxShareButton::WipePrintCopy()
{
    if (FPrintFileName.isEmpty())
        return;
    DiscardFile(FPrintFileName);
    FPrintFileName.clear();
}

void TFluxShareButton::EndAction()
{
    WipePrintCopy();
    FBoldID.clear();
    // All state is cleared so that the next click sends a fresh request.
    FRequestedType = 0;
    FFileArrived = false;
    FFileDesc.clear();
    FFileName.clear();
    FStream.clear();
}
