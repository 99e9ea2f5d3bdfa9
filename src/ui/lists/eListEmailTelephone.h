/*
 * Declares the e-mail and telephone list frame, which fills its items from the current row.
 */
#pragma once

#include "eListBase.h"

class TfamListEmailTelephone : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListEmailTelephone(const TWindowServices& AServices, QWidget* AParent = nullptr);

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;
};
