#pragma once

#include "fDialogEditBase.h"

/// A workflow task: subject, type, description, dates, sender, receivers and earlier comments.
class TfrmDialogEditWorkflow : public TfrmDialogEditBase
{
    Q_OBJECT

public:
    explicit TfrmDialogEditWorkflow(const TWindowServices& AServices, QWidget* AOwner);

protected:
    void RequestTabData(QWidget* ATab, bool AForce) override;
};
