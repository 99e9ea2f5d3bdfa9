#pragma once

#include "fDialogEditBase.h"
#include "ui/lists/uBoldObjects.h"

class QToolButton;
class TfamListAddresses;

/// What person and company dialogs differ in: their meta command and the kinds of their e-mail and
/// telephone selections.
struct TEditContactDef
{
    int32_t MetaCommand = 0;
    int MetaIcon = 0;
    TEmailTelephoneType EMailType = TEmailTelephoneType::PersonEMail;
    TEmailTelephoneType TelephoneType = TEmailTelephoneType::PersonTelephone;
};

/// The common part of the person and company dialogs: the addresses on "Adressen", and toolbar buttons that
/// start a mail or a call through the e-mail/telephone selection.
class TfrmDialogEditContact : public TfrmDialogEditBase
{
    Q_OBJECT

public:
    TfrmDialogEditContact(const TWindowServices& AServices, QWidget* AOwner, TEditContactDef ADef);

    [[nodiscard]] TfamListAddresses* ListAddresses() const { return FListAddresses; }

protected:
    void RequestTabData(QWidget* ATab, bool AForce) override;

private:
    QToolButton* AddToolbarButton(const QString& AName, QAction* AAction);

    TEditContactDef FDef;
    QWidget* FTabAddresses = nullptr;
    TfamListAddresses* FListAddresses = nullptr;
};

/// A person of the contacts; the window title is the surname.
class TfrmDialogEditPerson : public TfrmDialogEditContact
{
    Q_OBJECT

public:
    explicit TfrmDialogEditPerson(const TWindowServices& AServices, QWidget* AOwner);
};

/// A company of the contacts.
class TfrmDialogEditCompany : public TfrmDialogEditContact
{
    Q_OBJECT

public:
    explicit TfrmDialogEditCompany(const TWindowServices& AServices, QWidget* AOwner);
};
