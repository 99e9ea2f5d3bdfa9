/*
 * Builds the filing-plan navigation: search with an edit and button, favourites, recently used
 * objects, objects available offline, and a file-reference item whose button picks a folder. Every
 * item feeds the one list FListFolderObjects. The fixed items dispatch a server command under it,
 * and the offline item fills it from the device instead. Searching and picking a folder go through
 * QActions that the edit's Return key and the item buttons share. Each adds a remembered sub-item
 * and runs it, and the remembered entries are reloaded at construction.
 */
#include "fContextReference.h"

#include "app/uRequestTracker.h"
#include "core/uAppComServerCmdConsts.h"
#include "ui/lists/eListFolderObjects.h"
#include "ui/lists/uBoldObjects.h"
#include "ui/lists/uOfflineObjects.h"
#include "widgets/dResources.h"
#include "widgets/uMessageDialogs.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>

TfrmContextReference::TfrmContextReference(const TWindowServices& AServices, QWidget* AParent)
    : TfrmContextBase(AServices, AParent)
{
    setObjectName(QStringLiteral("frmContextReference"));
    // Both actions are children of this view. Their triggered signal is the single path into
    // Search and SelectFolder.
    FActSearch = new QAction(TdmResources::Icon(14), QStringLiteral("Suchen"), this);
    FActSearch->setObjectName(QStringLiteral("actSearch"));
    FActSearch->setToolTip(QStringLiteral("Suchen"));
    connect(FActSearch, &QAction::triggered, this, &TfrmContextReference::Search);
    FActSelectFolder =
        new QAction(TdmResources::GlyphIcon(QStringLiteral("add")), QStringLiteral("Aktenzeichen auswählen"), this);
    FActSelectFolder->setObjectName(QStringLiteral("actSelectFolder"));
    FActSelectFolder->setToolTip(QStringLiteral("Aktenzeichen auswählen"));
    connect(FActSelectFolder, &QAction::triggered, this, &TfrmContextReference::SelectFolder);

    FLbiSearch = AddNavigationItem(QStringLiteral("lbiSearch"), QStringLiteral("Suche"), 14);
    FEditSearch = CreateSearchEdit();
    // Return triggers the same action as the button, so both go through Search.
    connect(FEditSearch, &QLineEdit::returnPressed, FActSearch, &QAction::trigger);
    QToolButton* btnSearch = CreateItemButton(QStringLiteral("btnSearch"), QStringLiteral("searcheditbutton"),
                                              FActSearch->icon(), FActSearch->toolTip());
    // With the default action set, a click triggers FActSearch and the button takes over the
    // action's text and icon. The icon-only style below keeps that text from showing.
    btnSearch->setDefaultAction(FActSearch);
    btnSearch->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SetItemControls(FLbiSearch, {FEditSearch, btnSearch}, true);

    // There is no ShowList call before these dispatches, because this view adds only the one list.
    AddNavigationItem(QStringLiteral("lbiFavorites"), QStringLiteral("Favoriten"), 8, [this](QListWidgetItem*) {
        DispatchForList(FListFolderObjects, cCmdFolderObjectsFavorites, {});
    });
    AddNavigationItem(QStringLiteral("lbiLastRecentlyUsed"), QStringLiteral("Zuletzt verwendet"), 7,
                      [this](QListWidgetItem*) { DispatchForList(FListFolderObjects, cCmdFolderObjectsRecent, {}); });
    AddNavigationItem(QStringLiteral("lbiOffline"), QStringLiteral("Offline verfügbar"), 78, [this](QListWidgetItem*) {
        // Read from this device only: an answer still coming for the list must not replace it.
        Requests().Forget(FListFolderObjects->objectName());
        ShowOfflineObjects(*FListFolderObjects, Services().Dispatcher);
    });
    // This item has no click handler of its own. It carries the folder button and, as sub-items,
    // the chosen file references.
    FLbiReferences = AddNavigationItem(QStringLiteral("lbiReferences"), QStringLiteral("Aktenzeichen"), 23, {}, false);
    QToolButton* btnSelectFolder = CreateItemButton(QStringLiteral("btnSelectFolder"), QStringLiteral("addtoolbutton"),
                                                    FActSelectFolder->icon(), FActSelectFolder->toolTip());
    btnSelectFolder->setDefaultAction(FActSelectFolder);
    btnSelectFolder->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SetItemControls(FLbiReferences, {btnSelectFolder}, false);

    // The list is added after the items; the handlers read FListFolderObjects only when clicked.
    FListFolderObjects = AddList<TfamListFolderObjects>(QStringLiteral("famListFolderObjects"));
    // Remembered searches come from cSearchGroup, up to cMaxSearches of them, and remembered
    // references from cFolderGroup, up to cMaxFolders.
    LoadSubMenuItems(FLbiSearch, cSearchGroup, SearchEntryHandler(), cMaxSearches, true);
    LoadSubMenuItems(FLbiReferences, cFolderGroup, FolderEntryHandler(), cMaxFolders, false);
}

// The key stored on a search sub-item is its text. It serves both as the search expression and for
// NoHitsText, which supplies the text for an empty result.
TfrmContextBase::TClickHandler TfrmContextReference::SearchEntryHandler()
{
    return [this](QListWidgetItem* AItem) {
        const QString text = AItem->data(cSubMenuKeyRole).toString();
        DispatchForList(FListFolderObjects, cCmdFolderObjectsSearch, text, NoHitsText(text));
    };
}

// The key stored on a folder sub-item is the folder's id as text, sent with
// cCmdFolderObjectsOfFolder.
TfrmContextBase::TClickHandler TfrmContextReference::FolderEntryHandler()
{
    return [this](QListWidgetItem* AItem) {
        DispatchForList(FListFolderObjects, cCmdFolderObjectsOfFolder, AItem->data(cSubMenuKeyRole).toString());
    };
}

void TfrmContextReference::Search()
{
    const QString text = FEditSearch->text();
    // Whitespace-only input only warns. Other text is kept untrimmed as caption and key.
    if (text.trimmed().isEmpty()) {
        TMessageDialogs::Warn(QStringLiteral("Bitte einen Suchbegriff eingeben!"));
        return;
    }
    RunItem(AddSubMenuItem(FLbiSearch, text, SearchEntryHandler(), cMaxSearches, text, cSearchGroup));
}

void TfrmContextReference::SelectFolder()
{
    // The QPointer lets the dialog callback notice that this view was deleted before the answer
    // arrived.
    const QPointer<TfrmContextReference> self(this);
    Openers().ShowFolderSelection(
        window(), QStringLiteral("Aktenzeichen auswählen"), [self](int AModalResult, const TFolder& AFolder) {
            // A cancelled dialog, a non-OK result, or a folder with id -1 adds nothing.
            if (!self || AModalResult != mrOk || AFolder.Bold_ID() == -1)
                return;
            // The caption joins reference and name, so reference "1.2" with name "Post" reads "1.2
            // - Post". The key is the folder id as text.
            self->RunItem(self->AddSubMenuItem(
                self->FLbiReferences, AFolder.Reference() + QStringLiteral(" - ") + AFolder.Name(),
                self->FolderEntryHandler(), cMaxFolders, QString::number(AFolder.Bold_ID()), cFolderGroup));
        });
}
