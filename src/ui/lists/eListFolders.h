/*
 * Declares the folder list frame, which fills each item from the folder's reference, name and
 * description.
 */
#pragma once

#include "eListBase.h"

class TfamListFolders : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListFolders(const TWindowServices& AServices, QWidget* AParent = nullptr);

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;
};
