/*
 * Builds the document dialog. It adds meta items and four tabs: an HTML preview, the file shown in
 * an in-program PDF viewer, the briefcase tabs the document is filed in, and its local contacts.
 * The toolbar gets a share button and an offline pin. RequestTabData sends the request of the tab
 * shown, plus the meta request for the first tab or when forced, and each answer is rendered into
 * that tab's control. TPreviewBrowser refuses every resource the preview HTML asks for and records
 * the refused URLs.
 */
#include "fDialogEditDocument.h"

#include "uDialogOpeners.h"
#include "uPdfViewer.h"

#include "app/dMain.h"
#include "app/uOfflinePins.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uHtmlReducer.h"
#include "core/uSupport.h"
#include "ui/lists/eListBriefcaseTabsLinked.h"
#include "ui/lists/eListLocalContacts.h"
#include "widgets/uShareButton.h"

#include <QBoxLayout>
#include <QSignalBlocker>
#include <QStringDecoder>
#include <QTabWidget>
#include <QToolButton>

namespace {
constexpr int cIconDocument = 78;
constexpr int cIconPreview = 13;
constexpr int cIconBriefcase = 75;
constexpr int cIconContact = 80;

// Puts the content into the tab's existing layout with zero margins. The tab must already have a
// layout, as the tabs from AddTab do.
void FillTab(QWidget* ATab, QWidget* AContent)
{
    ATab->layout()->setContentsMargins(0, 0, 0, 0);
    ATab->layout()->addWidget(AContent);
}
} // namespace

TPreviewBrowser::TPreviewBrowser(QWidget* AParent)
    : QTextBrowser(AParent)
{
    // Clicking a link in the preview neither navigates the view nor opens an external program. Qt
    // only emits anchorClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

// Each call returns an empty QVariant, so the preview renders without that resource. The URL is
// appended on every call, repeats included.
QVariant TPreviewBrowser::loadResource(int AType, const QUrl& AName)
{
    Q_UNUSED(AType);
    // The preview is shown from memory; whatever it refers to stays unloaded.
    FRefused.append(AName);
    return {};
}

TfrmDialogEditDocument::TfrmDialogEditDocument(const TWindowServices& AServices, QWidget* AOwner)
    : TfrmDialogEditBase(AServices, AOwner)
{
    setObjectName(QStringLiteral("frmDialogEditDocument"));
    SetMetaTabIcon(cIconDocument);
    AddMetaHeader(QStringLiteral("Meta-Daten"));
    AddMetaItem(QStringLiteral("Name"), QStringLiteral("Name des Objekts"), {NameEdit(QStringLiteral("Name"))});
    AddMetaItem(QStringLiteral("Aktenzeichen"), QStringLiteral("Aktenzeichen"),
                {MetaEdit(QStringLiteral("editAktenzeichen"), QStringLiteral("FolderReference"))});
    AddMetaItem(QStringLiteral("Laufende Nummer"), QStringLiteral("Laufende Nummer"),
                {MetaEdit(QStringLiteral("editUniqueID"), QStringLiteral("UniqueID"))});
    AddMetaItem(QStringLiteral("Bemerkung"), QStringLiteral("Bemerkung"),
                {MetaMemo(QStringLiteral("MemoDescription"), QStringLiteral("Description"))});
    AddMetaItem(QStringLiteral("Erstellt"), QStringLiteral("Erstellt von / am"),
                {MetaEdit(QStringLiteral("editCreationUser"), QStringLiteral("CreationUser")),
                 MetaDate(QStringLiteral("DateEditCreationDate"), QStringLiteral("CreationDate"))});
    AddMetaItem(QStringLiteral("Letzte Änderung"), QStringLiteral("Letzte Änderung von / am"),
                {MetaEdit(QStringLiteral("editLastChangeUser"), QStringLiteral("LastChangeUser")),
                 MetaDate(QStringLiteral("DateEditLastChangeDate"), QStringLiteral("LastChangeDate"))});
    AddMetaItem(QStringLiteral("Letzte Änderung (Inhalt)"), QStringLiteral("Letzte Änderung (Inhalt) von / am"),
                {MetaEdit(QStringLiteral("editLastChangeUserData"), QStringLiteral("DataLastChangeUser")),
                 MetaDate(QStringLiteral("DateEditLastChangeDateData"), QStringLiteral("DataLastChangeDate"))});

    FTabPreview = AddTab(QStringLiteral("tabPreview"), QStringLiteral("Vorschau"), cIconPreview);
    FWebBrowser1 = new TPreviewBrowser(FTabPreview);
    FWebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    FillTab(FTabPreview, FWebBrowser1);

    FTabDocument = AddTab(QStringLiteral("tabDocument"), QStringLiteral("Dokument"), cIconDocument);
    FPdfViewer = new TPdfViewer(FTabDocument);
    FillTab(FTabDocument, FPdfViewer);

    FTabBriefcases = AddTab(QStringLiteral("tabBriefcases"), QStringLiteral("Vorgänge"), cIconBriefcase);
    auto* layBriefcases = new QWidget(FTabBriefcases);
    layBriefcases->setObjectName(QStringLiteral("layBriefcases"));
    FillTab(FTabBriefcases, layBriefcases);
    FListBriefcaseTabs = new TfamListBriefcaseTabsLinked(Services(), layBriefcases);
    FListBriefcaseTabs->setObjectName(QStringLiteral("FListBriefcaseTabs"));
    auto* briefcasesBox = new QVBoxLayout(layBriefcases);
    briefcasesBox->setContentsMargins(0, 0, 0, 0);
    briefcasesBox->addWidget(FListBriefcaseTabs);

    FTabContacts = AddTab(QStringLiteral("tabContacts"), QStringLiteral("Kontakte"), cIconContact);
    auto* layContacts = new QWidget(FTabContacts);
    layContacts->setObjectName(QStringLiteral("layContacts"));
    FillTab(FTabContacts, layContacts);
    FListLocalContacts = new TfamListLocalContacts(Services(), layContacts);
    FListLocalContacts->setObjectName(QStringLiteral("FListLocalContacts"));
    auto* contactsBox = new QVBoxLayout(layContacts);
    contactsBox->setContentsMargins(0, 0, 0, 0);
    contactsBox->addWidget(FListLocalContacts);

    // The file of the document shown at the moment of the click.
    FShareButton = new TFluxShareButton(Services().Dispatcher, Services().Desktop, Toolbar(), [this] { return ContextExpr(); });
    auto* toolbarBox = qobject_cast<QBoxLayout*>(Toolbar()->layout());
    // The share button goes just before the Done button. If the toolbar has no box layout, or Done
    // is not in it, the button is appended at the end instead.
    const int doneIndex = toolbarBox ? toolbarBox->indexOf(ButtonDone()) : -1;
    if (toolbarBox && doneIndex >= 0)
        toolbarBox->insertWidget(doneIndex, FShareButton);
    else
        Toolbar()->layout()->addWidget(FShareButton);
    // The pin is kept under the document kind and follows the navigation to each document shown.
    AddOfflinePinButton(cOfflineKindDocument);

    {
        // The first navigation step then asks for meta data and preview.
        const QSignalBlocker blocker(TabControl());
        // The signal blocker keeps this tab change from sending requests before the dialog has an
        // object to show.
        TabControl()->setCurrentWidget(FTabPreview);
    }
}

TfrmDialogEditDocument::~TfrmDialogEditDocument()
{
    // The share button wipes its copy with itself.
    delete FShareButton;
    FShareButton = nullptr;
}

void TfrmDialogEditDocument::RequestTabData(QWidget* ATab, bool AForce)
{
    // Widget 0 is the meta tab. AForce adds the meta request to whatever tab request follows.
    if (AForce || ATab == TabControl()->widget(0))
        RequestMeta(cCmdDocumentMeta);
    if (ATab == FTabPreview)
        DispatchRequest(cCmdDocumentPreview, {},
                        [this](const TStoreChangedEvent& AAnswer) { RenderPreview(AAnswer.Data()); });
    else if (ATab == FTabDocument) {
        // The message shows at once, before the answer arrives, and ShowFile replaces it when the
        // bytes come.
        FPdfViewer->ShowMessage(QStringLiteral("Die Datei wird geladen …"));
        // The same file command as the share button's "open"; its bytes stay in memory.
        DispatchRequest(cCmdDocumentFileOpen, {}, [this](const TStoreChangedEvent& AAnswer) {
            // Only a share-button answer carries a file extension. Any other kind of answer passes
            // an empty extension to ShowFile.
            const auto* file = dynamic_cast<const TStoreShareButtonChangedEvent*>(&AAnswer);
            FPdfViewer->ShowFile(file ? file->FileExt() : QString(), AAnswer.Data());
        });
    } else if (ATab == FTabBriefcases)
        DispatchRequest(cCmdDocumentBriefcaseTabs, {}, [this](const TStoreChangedEvent& AAnswer) {
            FListBriefcaseTabs->Render(AAnswer.Data(), AAnswer.Guid());
        });
    else if (ATab == FTabContacts)
        DispatchRequest(cCmdDocumentContacts, {}, [this](const TStoreChangedEvent& AAnswer) {
            FListLocalContacts->Render(AAnswer.Data(), AAnswer.Guid());
        });
}

void TfrmDialogEditDocument::RenderPreview(const QByteArray& AStream)
{
    Log(QStringLiteral("TfrmDialogEditDocument.RenderPreview"));
    // The preview is document content: it is shown from memory and never written to disk.
    QStringDecoder decoder(QStringConverter::encodingForHtml(AStream).value_or(QStringConverter::Utf8));
    const TReducedHtml preview = ReduceHtml(decoder.decode(AStream));
    // TextOnly is only logged. The reduced HTML is shown in both cases.
    if (preview.TextOnly)
        Log(QStringLiteral("TfrmDialogEditDocument.RenderPreview: only the text is shown"));
    // setHtml replaces the whole content. Any resource the HTML names passes through loadResource
    // and is refused there.
    FWebBrowser1->setHtml(preview.Html);
}
