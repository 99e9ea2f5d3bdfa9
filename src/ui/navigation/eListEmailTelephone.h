/*
 * A TfamListBase subclass whose only own behaviour is how FillItem fills each row.
 */
#pragma once

#include "eListBase.h"

class TfamListEmailTelephone : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListEmailTelephone(QWidget* AParent = nullptr);

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;
};
