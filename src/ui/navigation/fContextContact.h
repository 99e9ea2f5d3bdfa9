#pragma once

#include "device/uAddressBookSync.h"
#include "fContextBase.h"

class QLineEdit;
class QToolButton;
class TfamListContacts;
class TfamListContactsSync;

/// Contacts: search, favourites, recently used, chosen categories, contacts without category and the
/// address book synchronisation; remembers the last searches (group 3) and categories (group 4).
class TfrmContextContact : public TfrmContextBase
{
    Q_OBJECT

public:
    static constexpr int cSearchGroup = 3;
    static constexpr int cCategoryGroup = 4;
    static constexpr int cMaxSearches = 3;
    static constexpr int cMaxCategories = 10;
    /// The first client version of the server that synchronises address books.
    static constexpr int cSyncClientVersion = cAddressBookSyncClientVersion;

    explicit TfrmContextContact(const TWindowServices& AServices, QWidget* AParent = nullptr);

    [[nodiscard]] TfamListContacts* ListContacts() const { return FListContacts; }
    [[nodiscard]] TfamListContactsSync* ListContactsSync() const { return FListContactsSync; }

private:
    TfamListContacts* FListContacts = nullptr;
    TfamListContactsSync* FListContactsSync = nullptr;
    QLineEdit* FEditSearch = nullptr;
    QToolButton* FBtnSelectCategory = nullptr;
    QListWidgetItem* FLbiSearch = nullptr;
    QListWidgetItem* FLbiCategories = nullptr;

    TClickHandler ContactsHandler(int32_t ACmd, const QString& AExpr = {});
    TClickHandler EntryHandler(int32_t ACmd);
    void Search();
    void SelectCategory();
    void SyncAddressBook();
    void DecideSync(int32_t AClientVersion);
};
