/*
 * Builds the address dialog on the object dialog base. Its constructor fills the meta list with
 * read-only fields bound to dataset columns, grouped under an address header and a contact header.
 * Each phone, mobile and e-mail field gets a button beside it. The button follows its field's
 * text, stays disabled while that text is blank, and hands the trimmed value to the desktop
 * services to dial or to compose a mail. The data comes from one address meta request whenever the
 * base asks for tab data.
 */
#include "fDialogEditAddress.h"

#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "device/uDesktopOpener.h"
#include "widgets/dResources.h"
#include "widgets/uMessageDialogs.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

namespace {
constexpr int cIconCall = 86;
constexpr int cIconMail = 87;
const QString cCallText = QStringLiteral("Telefonnummer anrufen");
const QString cMailText = QStringLiteral("E-Mail senden");
} // namespace

TfrmDialogEditAddress::TfrmDialogEditAddress(const TWindowServices& AServices, QWidget* AOwner)
    : TfrmDialogEditBase(AServices, AOwner)
{
    setObjectName(QStringLiteral("frmDialogEditAddress"));
    // Icon index 0 replaces the icon that the base constructor set on the meta tab.
    SetMetaTabIcon(0);
    // Kept with their texts and icons for other users of the dialog; the buttons start calls and mails
    // themselves.
    auto* actCallPhoneNumber = new QAction(cCallText, this);
    actCallPhoneNumber->setObjectName(QStringLiteral("actCallPhoneNumber"));
    actCallPhoneNumber->setIcon(TdmResources::Icon(TdmResources::ImageIndex(cIconCall)));
    auto* actSendMail = new QAction(cMailText, this);
    actSendMail->setObjectName(QStringLiteral("actSendMail"));
    actSendMail->setIcon(TdmResources::Icon(TdmResources::ImageIndex(cIconMail)));

    // Each call creates a read-only edit bound to the named column; the Latin-1 strings become its
    // object name and its column.
    const auto edit = [this](const char* AName, const char* AColumn) {
        return MetaEdit(QString::fromLatin1(AName), QString::fromLatin1(AColumn));
    };
    AddMetaHeader(QStringLiteral("Anschrift"));
    // NameEdit returns the base's name edit bound to the Name column, so the window title follows
    // this field after loading.
    AddMetaItem(QStringLiteral("Name"), QStringLiteral("Bezeichnung"), {NameEdit(QStringLiteral("Name"))});
    AddMetaItem(QStringLiteral("Straße"), QString(), {edit("EditStreet", "Street")});
    QLineEdit* zip = edit("EditZip", "Zip");
    // Read by the base's LayoutMeta, which fixes the width at the edit's left margin plus 165.
    zip->setProperty("metaWidth", 165);
    QLineEdit* city = edit("EditCity", "City");
    // The 10-pixel margin applies only in a wide list; LayoutMeta ignores it when the list is
    // narrow.
    SetMetaLeftMargin(city, 10);
    AddMetaItem(QStringLiteral("PLZ und Ort"), QString(), {zip, city});
    AddMetaItem(QStringLiteral("Ortsteil"), QString(), {edit("EditDistrict", "District")});
    AddMetaItem(QStringLiteral("Land"), QString(), {edit("EditCountry", "Country")});
    AddMetaHeader(QStringLiteral("Kontaktdaten"));
    QLineEdit* phone1 = edit("EditTelephone1", "Phone1");
    AddMetaItem(QStringLiteral("Telefon-Nr. 1"), QString(),
                {phone1, ContactButton(QStringLiteral("Button1"), phone1, false)});
    QLineEdit* phone2 = edit("EditTelephone2", "Phone2");
    AddMetaItem(QStringLiteral("Telefon-Nr. 2"), QString(),
                {phone2, ContactButton(QStringLiteral("Button2"), phone2, false)});
    AddMetaItem(QStringLiteral("Fax-Nr. 1"), QString(), {edit("EditFax1", "Fax1")});
    AddMetaItem(QStringLiteral("Fax-Nr. 2"), QString(), {edit("EditFax2", "Fax2")});
    QLineEdit* mobile1 = edit("EditMobile1", "Mobile1");
    AddMetaItem(QStringLiteral("Mobil-Nr. 1"), QString(),
                {mobile1, ContactButton(QStringLiteral("Button3"), mobile1, false)});
    QLineEdit* mobile2 = edit("EditMobile2", "Mobile2");
    AddMetaItem(QStringLiteral("Mobil-Nr. 2"), QString(),
                {mobile2, ContactButton(QStringLiteral("Button4"), mobile2, false)});
    QLineEdit* email1 = edit("EditEmail1", "Email1");
    AddMetaItem(QStringLiteral("E-Mail 1"), QString(),
                {email1, ContactButton(QStringLiteral("Button5"), email1, true)});
    QLineEdit* email2 = edit("EditEmail2", "Email2");
    AddMetaItem(QStringLiteral("E-Mail 2"), QString(),
                {email2, ContactButton(QStringLiteral("Button6"), email2, true)});
}

QToolButton* TfrmDialogEditAddress::ContactButton(const QString& AName, QLineEdit* AEdit, bool AMail)
{
    auto* button = new QToolButton(this);
    button->setObjectName(AName);
    button->setText(AMail ? cMailText : cCallText);
    button->setToolTip(button->text());
    button->setIcon(TdmResources::Icon(TdmResources::ImageIndex(AMail ? cIconMail : cIconCall)));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The fixed 40 by 36 size keeps the button compact at the right end of its item, where
    // AddMetaItem places tool buttons.
    button->setFixedSize(40, 36);
    button->setAutoRaise(true);
    button->setProperty("styleLookup", QStringLiteral("detailstoolbutton"));
    // Nothing to call or write to beside an empty field.
    const auto enable = [button](const QString& AText) { button->setEnabled(!AText.trimmed().isEmpty()); };
    // Sets the starting state. Afterwards every text change, including values written by the
    // base's UpdateBindings, re-evaluates it.
    enable(AEdit->text());
    connect(AEdit, &QLineEdit::textChanged, button, enable);
    connect(button, &QToolButton::clicked, this, [this, AEdit, AMail] {
        const QString value = AEdit->text().trimmed();
        if (value.isEmpty())
            return;
        // A failure reported by the desktop services appears as a warning with its message.
        const auto failed = [](const QString& AMessage) { TMessageDialogs::Warn(AMessage); };
        if (AMail)
            Services().Desktop.OpenMailTo(value, QStringLiteral("E-Mail"), QString(), this, failed);
        else
            Services().Desktop.OpenTel(value, this, failed);
    });
    return button;
}

void TfrmDialogEditAddress::RequestTabData(QWidget* ATab, bool AForce)
{
    // The tab and the force flag are ignored. The address has only the meta tab, and every call
    // requests the address metadata again.
    Q_UNUSED(ATab)
    Q_UNUSED(AForce)
    RequestMeta(cCmdAddressMeta);
}
