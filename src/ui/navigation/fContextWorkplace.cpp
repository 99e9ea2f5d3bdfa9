#include "fContextWorkplace.h"

TfrmContextWorkplace::TfrmContextWorkplace(const TWindowServices& AServices, QWidget* AParent)
    : TfrmContextBase(AServices, AParent)
{
    setObjectName(QStringLiteral("frmContextWorkplace"));
    AddNavigationItem(QStringLiteral("lbiCustomize"), QStringLiteral("Ansicht anpassen"), 1);
}
