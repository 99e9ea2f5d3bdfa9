#pragma once

#include "fDialogEditBase.h"

class QLineEdit;
class QToolButton;

/// An address with its telephone, fax, mobile and e-mail entries; the buttons beside them start a call or a
/// mail directly.
class TfrmDialogEditAddress : public TfrmDialogEditBase
{
    Q_OBJECT

public:
    explicit TfrmDialogEditAddress(const TWindowServices& AServices, QWidget* AOwner);

protected:
    void RequestTabData(QWidget* ATab, bool AForce) override;

private:
    QToolButton* ContactButton(const QString& AName, QLineEdit* AEdit, bool AMail);
};
