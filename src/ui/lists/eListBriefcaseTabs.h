/*
 * A TfamListBase list frame with its own item filling; opening a row stays the base's.
 */
#pragma once

#include "eListBase.h"

class TfamListBriefcaseTabs : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListBriefcaseTabs(const TWindowServices& AServices, QWidget* AParent = nullptr);

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;
};
