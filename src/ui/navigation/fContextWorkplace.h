#pragma once

#include "fContextBase.h"

class QLabel;

/// The workplace: no lists of its own yet, so its one navigation item shows what the other contexts hold and
/// where to find it.
class TfrmContextWorkplace : public TfrmContextBase
{
    Q_OBJECT

public:
    explicit TfrmContextWorkplace(const TWindowServices& AServices, QWidget* AParent = nullptr);

    /// The explanation that fills the data area.
    [[nodiscard]] QLabel* Overview() const { return FOverview; }

private:
    QLabel* FOverview;
};
