/*
 * Declares the follow-up list frame, which fills its items and opens the selected follow-up for
 * editing.
 */
#pragma once

#include "eListBase.h"

class TfamListFollowups : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListFollowups(const TWindowServices& AServices, QWidget* AParent = nullptr);
    void EditCurrentObject() override;

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;
};
