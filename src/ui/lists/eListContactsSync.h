#pragma once

#include "eListContacts.h"

#include <functional>
#include <memory>

class IAddressBook;
class IAddressBookConsentStore;
class QToolButton;
enum class TDefaultAnswer;

/// The contacts to copy into the device's address book. "Im Addressbuch kopieren" replaces the contacts an
/// earlier sync made with the rows of the list and allows the automatic sync from then on, "Addressbuch
/// bereinigen" withdraws that and removes them; both ask first.
class TfamListContactsSync : public TfamListContacts
{
    Q_OBJECT

public:
    explicit TfamListContactsSync(const TWindowServices& AServices, QWidget* AParent = nullptr);
    ~TfamListContactsSync() override;

    /// Where the buttons note whether the automatic sync may run; its view hands it in, and it stays unset
    /// where no automatic sync runs. Not owned.
    void SetConsentStore(IAddressBookConsentStore* AStore);

    [[nodiscard]] QToolButton* AdrBookClearButton() const { return FBtnAdrBookClear; }
    [[nodiscard]] QToolButton* AdrBookSyncButton() const { return FBtnAdrBookSync; }

    /// The address book, created on first use. Raises "Der Addressbuch Service wird auf dieser Plattform nicht
    /// unterstützt." where there is none.
    IAddressBook& GetAddressBook();

    void Render(const QByteArray& AStream, const QString& AGuid) override;

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;

private:
    void AdrBookSyncClick();
    void AdrBookClearClick();
    /// Asks, then writes the address book with a wait cursor and tells how many contacts it wrote.
    void ConfirmAndWrite(const QString& AQuestion, const QString& ACountText,
                         std::function<int(TfamListContactsSync&)> AWrite, TDefaultAnswer ADefault);

    IAddressBookConsentStore* FConsent = nullptr;
    QToolButton* FBtnAdrBookClear = nullptr;
    QToolButton* FBtnAdrBookSync = nullptr;
    std::unique_ptr<IAddressBook> FAdrBook;
    /// The answer shown: the sync copies all of its contacts, also those the list's filter hides.
    QByteArray FAnswer;
};
