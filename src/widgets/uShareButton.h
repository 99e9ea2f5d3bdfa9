#pragma once

#include "uPrinterSupport.h"
#include <QByteArray>
#include <QString>

#include <QToolButton>

#include <cstdint>
#include <functional>
#include <memory>

class IDesktopOpener;
class QAction;
class THamburgerMenu;
class TRequestTracker;
class TStoreChangedEvent;
class TdmMain;

/// A toolbar button whose menu "Datei..." opens a file with the desktop's program for its type, saves a
/// copy into the file system or prints it. Where the file comes from is up to the subclass.
///
/// Copies for opening and printing lie owner-only in the per-user temporary folder and are wiped (zeros,
/// then deleted) by the next action of the button, when its menu is closed and when it is destroyed.
class TShareButton : public QToolButton
{
    Q_OBJECT

public:
    /// The save dialog starts in the folder the dispatcher remembers for this run (the documents folder at
    /// first) and leaves there the folder saved into.
    /// ADesktop opens the copies; both outlive the button.
    TShareButton(TdmMain& ADispatcher, IDesktopOpener& ADesktop, QWidget* AOwner);
    ~TShareButton() override;

    /// Closes the menu when it is open and wipes the temporary copy.
    void ClosePopup();

    [[nodiscard]] QAction* actOpen() const { return FActOpen; }
    [[nodiscard]] QAction* actSave() const { return FActSave; }
    [[nodiscard]] QAction* actPrint() const { return FActPrint; }
    /// The copy written by the last open action; empty when there is none.
    [[nodiscard]] const QString& TempFileName() const { return FTempFileName; }
    /// The menu, once the button has been clicked.
    [[nodiscard]] THamburgerMenu* ShareMenu() const { return FListViewShareMenu; }

    /// Test seam: while set, this button's save dialog is not shown; the procedure gets the proposed path and
    /// the filter and yields the chosen path (empty: cancelled).
    using TSaveFileNameProc = std::function<QString(const QString& AProposedPath, const QString& AFilter)>;
    void SetSaveFileNameProc(TSaveFileNameProc AProc) { FSaveFileNameProc = std::move(AProc); }
    /// Test seam: while set, this button's print dialog is not shown; the procedure sets up the printer as a user
    /// would in the dialog and yields whether it was confirmed.
    void SetPrintDialogProc(TPrinterSupport::TPrintDialogProc AProc) { FPrintDialogProc = std::move(AProc); }

protected:
    /// Writes the file to the path, which exists (reserved empty for this write). False: there is no file.
    virtual bool SaveToFile(const QString& APath) = 0;
    /// Description of the file; becomes its display name.
    virtual QString GetFileDesc() = 0;
    /// Name of the source file; its extension is the file type.
    virtual QString GetFileName() = 0;
    /// Runs first in every action; false stops it. Wipes the previous temporary copy.
    virtual bool BeginAction();
    /// Runs last in every action, also after an error.
    virtual void EndAction();
    virtual void DoOpenAction();
    virtual void DoSaveAction();
    virtual void DoShareAction();
    virtual void DoPrintAction();
    /// The print job's title for a PDF without title: the file name without extension.
    virtual QString GetDocumentTitle();

    /// Runs the action's operation; a failure is shown as an error box.
    void ActionExecute(QAction* AAction);

    /// The description made fit for a file name (DisplayFileName), with the extension of GetFileName.
    [[nodiscard]] QString GetDisplayFileName();
    void DeleteTempFile();

private:
    [[nodiscard]] const TSaveFileNameProc& SaveFileNameProc() const { return FSaveFileNameProc; }

    TdmMain& FDispatcher;
    TSaveFileNameProc FSaveFileNameProc;
    TPrinterSupport::TPrintDialogProc FPrintDialogProc;
    void ShowShareMenu();
    void OpenCopy();
    void SaveCopy();
    void PrintFile(const QString& AFileName);

    IDesktopOpener& FDesktop;
    QAction* FActOpen;
    QAction* FActSave;
    QAction* FActPrint;
    QString FTempFileName;
    THamburgerMenu* FListViewShareMenu = nullptr;
};

/// Works on a file that already lies on the device; the owner names it for each action.
class TFileShareButton : public TShareButton
{
    Q_OBJECT

public:
    /// Asked once per action for the full path, the description and whether to remove the file afterwards.
    using TRequestFileInfoProc =
        std::function<void(QString& AFullName, QString& AFileDesc, bool& ADeleteSourceAfterAction)>;

    TFileShareButton(TdmMain& ADispatcher, IDesktopOpener& ADesktop, QWidget* AOwner,
                     TRequestFileInfoProc AOnRequestFileInfo);

protected:
    bool SaveToFile(const QString& APath) override;
    QString GetFileDesc() override;
    QString GetFileName() override;
    bool BeginAction() override;
    void EndAction() override;

private:
    void RequestFileInfo();

    bool FFileInfoRequested = false;
    QString FFileDesc;
    QString FFileName;
    bool FDeleteFileAfterAction = false;
    TRequestFileInfoProc FOnRequestFileInfo;
};

/// Fetches the file from the server: a click asks for the file of the Bold_ID its owner names, and the answer
/// to that request, which reaches this button only, runs the action.
class TFluxShareButton : public TShareButton
{
    Q_OBJECT

public:
    /// Yields the Bold_ID (decimal text) of the object whose file is wanted.
    using TRequestInfoProc = std::function<QString()>;

    TFluxShareButton(TdmMain& ADispatcher, IDesktopOpener& ADesktop, QWidget* AOwner, TRequestInfoProc AOnRequestInfo);
    ~TFluxShareButton() override;

    /// The Bold_ID of the request in flight; empty while the button waits for no answer.
    [[nodiscard]] const QString& BoldID() const { return FBoldID; }
    /// The answer of commands 36 (save), 37 (open), 38 (print) or 39 (share) runs the action asked for. The
    /// button's own request hands it its answer; tests hand it files of their own.
    void TakeFile(const TStoreChangedEvent& AAnswer);

protected:
    bool SaveToFile(const QString& APath) override;
    QString GetFileDesc() override;
    QString GetFileName() override;
    QString GetDocumentTitle() override;
    void EndAction() override;
    void DoOpenAction() override;
    void DoSaveAction() override;
    void DoShareAction() override;
    void DoPrintAction() override;

private:
    void RequestFile(int32_t AActionType);
    void SaveAction();
    void OpenAction();
    void PrintAction();
    void ShareAction();
    /// The request failed: the button waits no longer.
    void RequestFailed();
    void WipePrintCopy();

    std::unique_ptr<TRequestTracker> FRequests;

    QString FBoldID;
    int32_t FRequestedType = 0;
    bool FFileArrived = false;
    QString FFileDesc;
    QString FFileName;
    QString FPrintFileName;
    QByteArray FStream;
    TRequestInfoProc FOnRequestInfo;
};
