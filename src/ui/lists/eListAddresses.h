/*
 * A TfamListBase list frame that fills its own items and replaces opening the current row.
 */
#pragma once

#include "eListBase.h"

class TfamListAddresses : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListAddresses(const TWindowServices& AServices, QWidget* AParent = nullptr);
    void EditCurrentObject() override;

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;
};
