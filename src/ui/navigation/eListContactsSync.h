#pragma once

#include "eListContacts.h"

class QToolButton;

/// The contacts to copy into the device's address book. Its two address book buttons are wired by the
/// address book synchronisation.
class TfamListContactsSync : public TfamListContacts
{
    Q_OBJECT

public:
    explicit TfamListContactsSync(QWidget* AParent = nullptr);

    [[nodiscard]] QToolButton* AdrBookClearButton() const { return FBtnAdrBookClear; }
    [[nodiscard]] QToolButton* AdrBookSyncButton() const { return FBtnAdrBookSync; }

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;

private:
    QToolButton* FBtnAdrBookClear = nullptr;
    QToolButton* FBtnAdrBookSync = nullptr;
};
