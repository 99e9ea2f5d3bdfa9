/*
 * Builds the briefcase dialog. The constructor adds meta items bound to columns of the meta
 * answer, and a "Dokumente" tab split into the briefcase's register tabs on the left and their
 * documents on the right. RequestTabData sends the meta request for the first tab, or whenever it
 * is forced, and the tabs request when "Dokumente" is shown. RenderTabs fills the tab list and
 * then requests the documents of the list's current row. Clicking or choosing a tab sends that
 * documents request again, so the right pane follows the chosen tab.
 */
#include "fDialogEditBriefcase.h"

#include "app/uOfflinePins.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "ui/lists/eListBriefcaseTabs.h"
#include "ui/lists/eListDocuments.h"
#include "ui/lists/uBoldObjects.h"

#include <QLayout>
#include <QListWidget>
#include <QSplitter>

TfrmDialogEditBriefcase::TfrmDialogEditBriefcase(const TWindowServices& AServices, QWidget* AOwner)
    : TfrmDialogEditBase(AServices, AOwner)
{
    setObjectName(QStringLiteral("frmDialogEditBriefcase"));
    SetMetaTabIcon(75);
    AddMetaHeader(QStringLiteral("Meta-Daten"));
    // NameEdit binds column Name to the editName control, and Render takes that name as the window
    // title.
    AddMetaItem(QStringLiteral("Name"), QStringLiteral("Name des Vorgangs"), {NameEdit(QStringLiteral("Name"))});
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

    // The documents tab holds a horizontal splitter: the tab list goes into Layout1 and the
    // documents into Layout2.
    FTabDocuments = AddTab(QStringLiteral("tabDocuments"), QStringLiteral("Dokumente"), 78);
    auto* splitter = new QSplitter(Qt::Horizontal, FTabDocuments);
    splitter->setObjectName(QStringLiteral("splitter1"));
    splitter->setHandleWidth(5);
    auto* layout1 = new QWidget(splitter);
    layout1->setObjectName(QStringLiteral("Layout1"));
    layout1->setMinimumWidth(20);
    auto* layout2 = new QWidget(splitter);
    layout2->setObjectName(QStringLiteral("Layout2"));
    layout2->setMinimumWidth(20);
    splitter->addWidget(layout1);
    splitter->addWidget(layout2);
    // Stretch factor 1 on the second pane gives any extra width from resizing to the documents.
    // setSizes starts the panes near a 200:800 ratio, scaled to the splitter's real width.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 800});
    FTabDocuments->layout()->addWidget(splitter);

    FListTabs = new TfamListBriefcaseTabs(Services(), layout1);
    FListTabs->setObjectName(QStringLiteral("FListTabs"));
    auto* box1 = new QVBoxLayout(layout1);
    box1->setContentsMargins(0, 0, 0, 0);
    box1->addWidget(FListTabs);
    // The tabs are the documents' navigation: choosing one shows its documents, as the navigation pane does.
    FListTabs->SetItemClickHandler([this] { RequestDocuments(); });
    connect(FListTabs, &TfamListBase::CurrentRowChosen, this, [this] { RequestDocuments(); });
    FListDocuments = new TfamListDocuments(Services(), layout2);
    FListDocuments->setObjectName(QStringLiteral("FListDocuments"));
    auto* box2 = new QVBoxLayout(layout2);
    box2->setContentsMargins(0, 0, 0, 0);
    box2->addWidget(FListDocuments);
    // The pin is kept under the briefcase kind and follows the navigation to each object shown.
    AddOfflinePinButton(cOfflineKindBriefcase);
}

void TfrmDialogEditBriefcase::RequestTabData(QWidget* ATab, bool AForce)
{
    // Widget 0 is the meta tab "Allgemein". AForce sends the meta request even while another tab
    // is shown, because a navigation step needs the meta data whatever tab is current.
    if (AForce || ATab == TabControl()->widget(0))
        RequestMeta(cCmdBriefcaseMeta);
    // The tabs request carries only the context expression. Its answer goes to RenderTabs, which
    // then sends the documents request.
    if (ATab == FTabDocuments)
        DispatchRequest(cCmdBriefcaseTabs, {},
                        [this](const TStoreChangedEvent& AAnswer) { RenderTabs(AAnswer.Data(), AAnswer.Guid()); });
}

void TfrmDialogEditBriefcase::RenderTabs(const QByteArray& AStream, const QString& AGuid)
{
    // The tab list is rendered first, so that its current row exists before RequestDocuments reads
    // it.
    FListTabs->Render(AStream, AGuid);
    RequestDocuments();
}

void TfrmDialogEditBriefcase::RequestDocuments()
{
    TBriefcaseTab tab;
    // Without tabs there is no row to copy, and an answer without any table leaves even the ID untouched:
    // a briefcase without tabs asks for tab 0.
    tab.SetBold_ID(0);
    // The current row of the tab list's table is copied into tab, and its Bold_ID becomes the
    // second expression of the documents request. For example, a chosen tab with Bold_ID 42 sends
    // Expr2 "42".
    TfamListBase::GetSelectedObject(*FListTabs->MemTable(), &tab);
    // A newer request for another tab supersedes this one, so only the chosen tab's documents are shown.
    DispatchRequest(
        cCmdBriefcaseTabDocuments, QString::number(tab.Bold_ID()),
        [this](const TStoreChangedEvent& AAnswer) { FListDocuments->Render(AAnswer.Data(), AAnswer.Guid()); });
}
