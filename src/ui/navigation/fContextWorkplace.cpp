#include "fContextWorkplace.h"

TfrmContextWorkplace::TfrmContextWorkplace(QWidget* AParent)
    : TfrmContextBase(AParent)
{
    setObjectName(QStringLiteral("frmContextWorkplace"));
    AddNavigationItem(QStringLiteral("lbiCustomize"), QStringLiteral("Ansicht anpassen"), 1);
}
