/*
 * Declares the list frame for a follow-up's objects, which fills its items and opens the selected
 * object by its Typ.
 */
#pragma once

#include "eListBase.h"

class TfamListFollowupObjects : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListFollowupObjects(const TWindowServices& AServices, QWidget* AParent = nullptr);
    void EditCurrentObject() override;

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;
};
