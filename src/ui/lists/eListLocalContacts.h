/*
 * Declares the local-contacts list frame, which exposes its call and mail actions and keeps their
 * enabled state tied to the table's row count.
 */
#pragma once

#include "eListBase.h"

class TfamListLocalContacts : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListLocalContacts(const TWindowServices& AServices, QWidget* AParent = nullptr);

    [[nodiscard]] QAction* CallPhoneNumberAction() const { return FActCallPhoneNumber; }
    [[nodiscard]] QAction* SendMailAction() const { return FActSendMail; }

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;

private:
    void UpdateContactActions();

    QAction* FActCallPhoneNumber = nullptr;
    QAction* FActSendMail = nullptr;
};
