/*
 * Builds the contacts navigation. It has a search item with its edit and button, fixed items for
 * favourites, recently used contacts, contacts without category and address-book synchronisation,
 * and a categories item whose button picks a category. The contact items show FListContacts and
 * dispatch a server command for it through ContactsHandler or EntryHandler. Remembered searches
 * and categories are reloaded as sub-items at construction, and Search and SelectCategory add new
 * ones and run them at once. Synchronisation shows FListContactsSync, learns the client version
 * (with an extra request if none is cached) and lets DecideSync either dispatch the sync command
 * or warn.
 */
#include "fContextContact.h"

#include "app/dMain.h"
#include "app/uRequestTracker.h"
#include "app/uStoreEvents.h"
#include "app/uUiStateStore.h"
#include "core/uAppComServerCmdConsts.h"
#include "device/uAddressBookUtils.h"
#include "ui/lists/eListContacts.h"
#include "ui/lists/eListContactsSync.h"
#include "ui/lists/uBoldObjects.h"
#include "widgets/dResources.h"
#include "widgets/uMessageDialogs.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>

// The lists are added after the navigation items. That works because the handlers read
// FListContacts and FListContactsSync only when they are invoked. The remembered sub-items are
// loaded last, once both lists exist.
TfrmContextContact::TfrmContextContact(const TWindowServices& AServices, QWidget* AParent)
    : TfrmContextBase(AServices, AParent)
{
    setObjectName(QStringLiteral("frmContextContact"));
    FLbiSearch = AddNavigationItem(QStringLiteral("lbiSearch"), QStringLiteral("Suche"), 14);
    FEditSearch = CreateSearchEdit();
    connect(FEditSearch, &QLineEdit::returnPressed, this, &TfrmContextContact::Search);
    QToolButton* btnSearch = CreateItemButton(QStringLiteral("btnSearch"), QStringLiteral("searcheditbutton"),
                                              TdmResources::Icon(14), QStringLiteral("Suchen"));
    connect(btnSearch, &QToolButton::clicked, this, &TfrmContextContact::Search);
    SetItemControls(FLbiSearch, {FEditSearch, btnSearch}, true);

    AddNavigationItem(QStringLiteral("lbiFavorites"), QStringLiteral("Favoriten"), 8,
                      ContactsHandler(cCmdContactsFavorites));
    AddNavigationItem(QStringLiteral("lbiLastRecentlyUsed"), QStringLiteral("Zuletzt verwendet"), 7,
                      ContactsHandler(cCmdContactsRecent));
    FLbiCategories = AddNavigationItem(QStringLiteral("lbiCategories"), QStringLiteral("Kategorien"), 23);
    FBtnSelectCategory =
        CreateItemButton(QStringLiteral("btnSelectCategory"), QStringLiteral("addtoolbutton"),
                         TdmResources::GlyphIcon(QStringLiteral("add")), QStringLiteral("Kategorie auswählen"));
    connect(FBtnSelectCategory, &QToolButton::clicked, this, &TfrmContextContact::SelectCategory);
    SetItemControls(FLbiCategories, {FBtnSelectCategory}, false);
    // Sends the same category command that a chosen category sends, but with the key "0" where a
    // chosen category sends its id.
    AddNavigationItem(QStringLiteral("lbiNoCategories"), QStringLiteral("Ohne Kategorie"), 23,
                      ContactsHandler(cCmdContactsOfCategory, QStringLiteral("0")));
    QListWidgetItem* sync =
        AddNavigationItem(QStringLiteral("lbiSyncAddressbook"), QStringLiteral("Adressbuch-Synchronisierung"), 7,
                          [this](QListWidgetItem*) { SyncAddressBook(); });

    FListContactsSync = AddList<TfamListContactsSync>(QStringLiteral("famListContactsSync"));
    FListContactsSync->SetConsentStore(&AServices.UiState);
    FListContacts = AddList<TfamListContacts>(QStringLiteral("famListContacts"));
    // The contacts list is the one visible when the view first appears.
    ShowList(FListContacts);
    // The sync item is still created on a device without address-book support, but it stays hidden
    // there.
    sync->setHidden(!IsAddressBookSupported());
    // Each remembered search becomes a sub-item whose stored key is dispatched with
    // cCmdContactsSearch, up to cMaxSearches of them. Remembered categories do the same with their
    // ids, up to cMaxCategories.
    LoadSubMenuItems(FLbiSearch, cSearchGroup, EntryHandler(cCmdContactsSearch), cMaxSearches, true);
    LoadSubMenuItems(FLbiCategories, cCategoryGroup, EntryHandler(cCmdContactsOfCategory), cMaxCategories, false);
}

// Returns a handler that ignores the clicked item. It switches to the contacts list and dispatches
// ACmd with the fixed expression AExpr, which is empty by default, under that list.
TfrmContextBase::TClickHandler TfrmContextContact::ContactsHandler(int32_t ACmd, const QString& AExpr)
{
    return [this, ACmd, AExpr](QListWidgetItem*) {
        ShowList(FListContacts);
        DispatchForList(FListContacts, ACmd, AExpr);
    };
}

// The handler takes its expression from the clicked sub-item's cSubMenuKeyRole data. For a search
// that is the search text; for a category it is the category's id as text.
TfrmContextBase::TClickHandler TfrmContextContact::EntryHandler(int32_t ACmd)
{
    return [this, ACmd](QListWidgetItem* AItem) {
        ShowList(FListContacts);
        const QString key = AItem->data(cSubMenuKeyRole).toString();
        // A category holds its contacts in its subcategories, often enough, that the empty list says so.
        DispatchForList(FListContacts, ACmd, key,
                        ACmd == cCmdContactsSearch
                            ? NoHitsText(key)
                            : QStringLiteral("Diese Kategorie enthält keine Kontakte – die Kontakte stehen in ihren "
                                             "Unterkategorien"));
    };
}

// Text made only of whitespace is refused. Any other text is kept untrimmed as both caption and
// key, so "  Meier " searches with its spaces.
void TfrmContextContact::Search()
{
    const QString text = FEditSearch->text();
    if (text.trimmed().isEmpty()) {
        TMessageDialogs::Warn(QStringLiteral("Bitte einen Suchbegriff eingeben!"));
        return;
    }
    // Running the new item right away sends the search along the same path as a later click on the
    // remembered entry.
    RunItem(AddSubMenuItem(FLbiSearch, text, EntryHandler(cCmdContactsSearch), cMaxSearches, text, cSearchGroup));
}

void TfrmContextContact::SelectCategory()
{
    // The dialog answers through a callback. If this view is deleted before the answer arrives,
    // the QPointer turns null and the callback does nothing.
    const QPointer<TfrmContextContact> self(this);
    Openers().ShowCategorySelection(
        window(), QStringLiteral("Kategorie auswählen"), [self](int AModalResult, const TCategory& ACategory) {
            // A cancelled dialog, a result other than mrOk, or a category with id -1 adds no
            // entry.
            if (!self || AModalResult != mrOk || ACategory.Bold_ID() == -1)
                return;
            // The caption is the category name and the key is its id as decimal text. For example,
            // id 42 gives "42", which EntryHandler later sends with cCmdContactsOfCategory.
            self->RunItem(self->AddSubMenuItem(self->FLbiCategories, ACategory.Name(),
                                               self->EntryHandler(cCmdContactsOfCategory), cMaxCategories,
                                               QString::number(ACategory.Bold_ID()), cCategoryGroup));
        });
}

void TfrmContextContact::SyncAddressBook()
{
    // The sync list is shown first, so the isHidden check in DecideSync lets this request through
    // unless the user switches away in the meantime.
    ShowList(FListContactsSync);
    // The value -1 means no version is cached yet.
    const int32_t version = Requests().Dispatcher().CachedClientVersion();
    if (version != -1) {
        DecideSync(version);
        return;
    }
    // Not logged in yet: any request logs in and so learns the version; the decision waits for its answer.
    // The top categories are a small answer that no list of this view renders. It is asked under the sync
    // list's slot, so a second click supersedes it.
    Requests().Ask(FListContactsSync->objectName(), cCmdCategories, QStringLiteral("0"),
                   [this](const TStoreChangedEvent&) {
                       // The version is read again in the answer. If it is still -1, nothing is
                       // decided and no warning appears.
                       const int32_t learnt = Requests().Dispatcher().CachedClientVersion();
                       if (learnt != -1)
                           DecideSync(learnt);
                   });
}

void TfrmContextContact::DecideSync(int32_t AClientVersion)
{
    // The user may have moved on to another list while the version was being learnt.
    if (FListContactsSync->isHidden())
        return;
    // A version equal to cSyncClientVersion already qualifies; one below it gets the warning.
    if (AClientVersion >= cSyncClientVersion) {
        DispatchForList(FListContactsSync, cCmdAddressBookSync, {});
        return;
    }
    // The warning names the required version number after "R".
    TMessageDialogs::Warn(QStringLiteral("Diese Funktion steht erst ab Client R") +
                          QString::number(cSyncClientVersion) + QStringLiteral(" zur Verfügung!"));
}
