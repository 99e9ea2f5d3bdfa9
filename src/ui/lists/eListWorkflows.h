/*
 * Declares the workflows list frame, with its own item filling and its own editing of the current
 * record.
 */
#pragma once

#include "eListBase.h"

class TfamListWorkflows : public TfamListBase
{
    Q_OBJECT

public:
    explicit TfamListWorkflows(const TWindowServices& AServices, QWidget* AParent = nullptr);
    void EditCurrentObject() override;

protected:
    void FillItem(int ARow, TListItemContent& AContent) const override;
};
