/*
 * Builds the follow-up dialog. It adds meta items for the name, description, due date and a closed
 * check box, and an "Objekte" tab listing the objects attached to the follow-up. RequestTabData
 * sends the follow-up meta command for the first tab or when forced, and the objects command when
 * "Objekte" is shown.
 */
#include "fDialogEditFollowup.h"

#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "ui/lists/eListFollowupObjects.h"

#include <QCheckBox>
#include <QLayout>

TfrmDialogEditFollowup::TfrmDialogEditFollowup(const TWindowServices& AServices, QWidget* AOwner)
    : TfrmDialogEditBase(AServices, AOwner)
{
    setObjectName(QStringLiteral("frmDialogEditFollowup"));
    SetMetaTabIcon(81);
    AddMetaHeader(QStringLiteral("Meta-Daten"));
    // NameEdit binds column Name, which Render also takes as the window title.
    AddMetaItem(QStringLiteral("Name"), QStringLiteral("Bezeichnung"), {NameEdit(QStringLiteral("Name"))});
    AddMetaItem(QStringLiteral("Beschreibung"), QString(),
                {MetaMemo(QStringLiteral("MemoDescription"), QStringLiteral("Description"))});
    AddMetaItem(QStringLiteral("Termin"), QString(),
                {MetaDate(QStringLiteral("DateEditDueDate"), QStringLiteral("DueDate"))});
    AddMetaItem(QStringLiteral("Abgeschlossen"), QString(),
                {MetaCheck(QStringLiteral("CheckBoxClosed"), QStringLiteral("Closed"))});

    FTabObjects = AddTab(QStringLiteral("tabObjects"), QStringLiteral("Objekte"), 15);
    auto* layObjects = new QWidget(FTabObjects);
    layObjects->setObjectName(QStringLiteral("layObjects"));
    FTabObjects->layout()->addWidget(layObjects);
    auto* box = new QVBoxLayout(layObjects);
    box->setContentsMargins(0, 0, 0, 0);
    FListObjects = new TfamListFollowupObjects(Services(), layObjects);
    FListObjects->setObjectName(QStringLiteral("FListObjects"));
    box->addWidget(FListObjects);
}

void TfrmDialogEditFollowup::RequestTabData(QWidget* ATab, bool AForce)
{
    // Widget 0 is the meta tab. AForce adds the meta request when navigation happens on another
    // tab.
    if (AForce || ATab == TabControl()->widget(0))
        RequestMeta(cCmdFollowUpMeta);
    // The objects request carries only the context expression, and its answer is rendered into the
    // objects list.
    if (ATab == FTabObjects)
        DispatchRequest(cCmdFollowUpObjects, {}, [this](const TStoreChangedEvent& AAnswer) {
            FListObjects->Render(AAnswer.Data(), AAnswer.Guid());
        });
}
