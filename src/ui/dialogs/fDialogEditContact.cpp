/*
 * Builds the shared person and company dialog and its two subclasses. The TfrmDialogEditContact
 * constructor takes the meta tab icon from the definition and adds an "Adressen" tab with an
 * address list. It also adds two toolbar buttons whose actions open the e-mail or telephone
 * selection, using the kinds the definition names. RequestTabData sends the definition's meta
 * command for the first tab, or whenever it is forced, and the addresses command when "Adressen"
 * is shown. The person and company constructors pass their definition to the base and then add
 * only their own meta items.
 */
#include "fDialogEditContact.h"

#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "ui/lists/eListAddresses.h"
#include "widgets/dResources.h"

#include <QAction>
#include <QBoxLayout>
#include <QLayout>
#include <QToolButton>

namespace {
constexpr int cIconCall = 86;
constexpr int cIconMail = 87;
} // namespace

TfrmDialogEditContact::TfrmDialogEditContact(const TWindowServices& AServices, QWidget* AOwner, TEditContactDef ADef)
    : TfrmDialogEditBase(AServices, AOwner)
    , FDef(ADef)
{
    // FDef is initialized before the constructor body runs, so its icon and commands are already
    // usable here.
    SetMetaTabIcon(FDef.MetaIcon);
    FTabAddresses = AddTab(QStringLiteral("tabAddresses"), QStringLiteral("Adressen"), 0);
    auto* layAddresses = new QWidget(FTabAddresses);
    layAddresses->setObjectName(QStringLiteral("layAddresses"));
    FTabAddresses->layout()->addWidget(layAddresses);
    auto* box = new QVBoxLayout(layAddresses);
    box->setContentsMargins(0, 0, 0, 0);
    FListAddresses = new TfamListAddresses(Services(), layAddresses);
    FListAddresses->setObjectName(QStringLiteral("FListAddresses"));
    box->addWidget(FListAddresses);

    auto* actSendMail = new QAction(QStringLiteral("E-Mail senden"), this);
    actSendMail->setObjectName(QStringLiteral("actSendMail"));
    actSendMail->setIcon(TdmResources::Icon(TdmResources::ImageIndex(cIconMail)));
    // ContextBoldId is read when the action fires, not when it is connected. After a navigation
    // step, the selection therefore opens for the object shown at that moment.
    connect(actSendMail, &QAction::triggered, this, [this] {
        Openers().OpenEmailTelephoneSelection(Services().Desktop, this, QStringLiteral("E-Mail wählen"), FDef.EMailType, ContextBoldId());
    });
    auto* actCallPhoneNumber = new QAction(QStringLiteral("Telefonnummer anrufen"), this);
    actCallPhoneNumber->setObjectName(QStringLiteral("actCallPhoneNumber"));
    actCallPhoneNumber->setIcon(TdmResources::Icon(TdmResources::ImageIndex(cIconCall)));
    connect(actCallPhoneNumber, &QAction::triggered, this, [this] {
        Openers().OpenEmailTelephoneSelection(Services().Desktop, this, QStringLiteral("Telefonnummer wählen"), FDef.TelephoneType,
                                              ContextBoldId());
    });
    AddToolbarButton(QStringLiteral("btnSendEmail"), actSendMail);
    AddToolbarButton(QStringLiteral("btnCallNumber"), actCallPhoneNumber);
}

// Builds an icon-only, auto-raise 40×40 button driven by the action. The default action keeps the
// button's icon and enabled state in step with the action. The tooltip is copied from the action's
// text once.
QToolButton* TfrmDialogEditContact::AddToolbarButton(const QString& AName, QAction* AAction)
{
    auto* button = new QToolButton(Toolbar());
    button->setObjectName(AName);
    button->setDefaultAction(AAction);
    button->setToolTip(AAction->text());
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    button->setAutoRaise(true);
    button->setProperty("styleLookup", QStringLiteral("detailstoolbutton"));
    // The insert below needs the toolbar's layout to be a QBoxLayout. For any other layout,
    // qobject_cast gives nullptr.
    auto* toolbar = qobject_cast<QBoxLayout*>(Toolbar()->layout());
    // Right-aligned, before the navigation.
    toolbar->insertWidget(toolbar->count() - 1, button);
    return button;
}

void TfrmDialogEditContact::RequestTabData(QWidget* ATab, bool AForce)
{
    // Widget 0 is the meta tab. AForce adds the meta request to the request for any other tab, as
    // a navigation step needs it.
    if (AForce || ATab == TabControl()->widget(0))
        RequestMeta(FDef.MetaCommand);
    // The addresses request carries only the context expression, and its answer goes to the
    // address list.
    if (ATab == FTabAddresses)
        DispatchRequest(cCmdAddresses, {}, [this](const TStoreChangedEvent& AAnswer) {
            FListAddresses->Render(AAnswer.Data(), AAnswer.Guid());
        });
}

// The braced list fills TEditContactDef in declaration order: meta command, meta icon, e-mail
// kind, telephone kind.
TfrmDialogEditPerson::TfrmDialogEditPerson(const TWindowServices& AServices, QWidget* AOwner)
    : TfrmDialogEditContact(
          AServices, AOwner,
          {cCmdPersonMeta, 80, TEmailTelephoneType::PersonEMail, TEmailTelephoneType::PersonTelephone})
{
    setObjectName(QStringLiteral("frmDialogEditPerson"));
    AddMetaHeader(QStringLiteral("Meta-Daten"));
    // NameEdit binds the Surname column, so the window title becomes the surname. Items without a
    // detail line pass an empty QString.
    AddMetaItem(QStringLiteral("Nachname"), QString(), {NameEdit(QStringLiteral("Surname"))});
    AddMetaItem(QStringLiteral("Vorname"), QString(),
                {MetaEdit(QStringLiteral("editForename"), QStringLiteral("Forename"))});
    AddMetaItem(QStringLiteral("Anrede"), QString(),
                {MetaEdit(QStringLiteral("editSalutationType"), QStringLiteral("SalutationType"))});
    AddMetaItem(QStringLiteral("Titel"), QString(), {MetaEdit(QStringLiteral("editTitle"), QStringLiteral("Title"))});
    AddMetaItem(QStringLiteral("Funktion"), QString(),
                {MetaEdit(QStringLiteral("editFunctionname"), QStringLiteral("FunctionName"))});
    AddMetaItem(QStringLiteral("Geburtsdatum"), QString(),
                {MetaDate(QStringLiteral("DateEditDateOfBirth"), QStringLiteral("DateOfBirth"))});
}

// The company definition differs from the person's only in its meta command, icon and the company
// kinds of e-mail and telephone.
TfrmDialogEditCompany::TfrmDialogEditCompany(const TWindowServices& AServices, QWidget* AOwner)
    : TfrmDialogEditContact(
          AServices, AOwner,
          {cCmdCompanyMeta, 77, TEmailTelephoneType::CompanyEMail, TEmailTelephoneType::CompanyTelephone})
{
    setObjectName(QStringLiteral("frmDialogEditCompany"));
    AddMetaHeader(QStringLiteral("Meta-Daten"));
    // The title comes from column Name. The items "Name 2" and "Name 3" show columns Name1 and
    // Name2.
    AddMetaItem(QStringLiteral("Name 1"), QStringLiteral("Name 1 des Objekts"), {NameEdit(QStringLiteral("Name"))});
    AddMetaItem(QStringLiteral("Name 2"), QStringLiteral("Name 2 des Objekts"),
                {MetaEdit(QStringLiteral("editName1"), QStringLiteral("Name1"))});
    AddMetaItem(QStringLiteral("Name 3"), QStringLiteral("Name 3 des Objekts"),
                {MetaEdit(QStringLiteral("editName2"), QStringLiteral("Name2"))});
}
