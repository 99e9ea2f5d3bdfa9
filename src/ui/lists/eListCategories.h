/*
 * Declares the category list frame, which fills each item from its Name column.
 */
#pragma once

#include "eListBase.h"

class TfamListCategories : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListCategories(const TWindowServices& AServices, QWidget* AParent = nullptr);

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;
};
