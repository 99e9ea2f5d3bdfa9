#pragma once

#include "fDialogEditBase.h"

class TfamListFollowupObjects;

/// A follow-up: its meta data, and on "Objekte" the objects it refers to.
class TfrmDialogEditFollowup : public TfrmDialogEditBase
{
    Q_OBJECT

public:
    explicit TfrmDialogEditFollowup(const TWindowServices& AServices, QWidget* AOwner);

    [[nodiscard]] TfamListFollowupObjects* ListObjects() const { return FListObjects; }

protected:
    void RequestTabData(QWidget* ATab, bool AForce) override;

private:
    QWidget* FTabObjects = nullptr;
    TfamListFollowupObjects* FListObjects = nullptr;
};
