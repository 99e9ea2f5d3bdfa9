#pragma once

#include "fContextBase.h"

/// The workplace: one navigation item, no lists yet.
class TfrmContextWorkplace : public TfrmContextBase
{
    Q_OBJECT

public:
    explicit TfrmContextWorkplace(const TWindowServices& AServices, QWidget* AParent = nullptr);
};
