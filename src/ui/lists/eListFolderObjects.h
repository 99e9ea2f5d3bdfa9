/*
 * Declares the folder objects list frame, which fills its items and opens the selected object for
 * editing.
 */
#pragma once

#include "eListBase.h"

class TfamListFolderObjects : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListFolderObjects(const TWindowServices& AServices, QWidget* AParent = nullptr);
    void EditCurrentObject() override;

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;
};
