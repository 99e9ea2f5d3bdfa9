/*
 * A TfamListBase list frame that fills its own items and opens the current row its own way.
 */
#pragma once

#include "eListBase.h"

class TfamListBriefcaseTabsLinked : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListBriefcaseTabsLinked(const TWindowServices& AServices, QWidget* AParent = nullptr);
    void EditCurrentObject() override;

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;
};
