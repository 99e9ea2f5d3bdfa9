#include "fContextWorkplace.h"

TfrmContextWorkplace::TfrmContextWorkplace(IUiStateStore& AUiState, QWidget* AParent)
    : TfrmContextBase(AUiState, AParent)
{
    setObjectName(QStringLiteral("frmContextWorkplace"));
    AddNavigationItem(QStringLiteral("lbiCustomize"), QStringLiteral("Ansicht anpassen"), 1);
}
