/*
 * Declares the document list frame, which fills its items and opens the selected document for
 * editing.
 */
#pragma once

#include "eListBase.h"

class TfamListDocuments : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListDocuments(const TWindowServices& AServices, QWidget* AParent = nullptr);
    void EditCurrentObject() override;

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;
};
