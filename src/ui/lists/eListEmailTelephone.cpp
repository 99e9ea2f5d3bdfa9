/*
 * Defines the list of e-mail addresses and telephone numbers with eight wide-string columns. Each
 * item shows EMailTelefon as its name and Typ as its detail, and whether Organisation is empty
 * picks the icon.
 */
#include "eListEmailTelephone.h"

namespace {
TListFrameDef FrameDef()
{
    TListFrameDef def;
    def.ComponentName = QStringLiteral("famListEmailTelephone");
    def.Columns = {
        {QStringLiteral("Organisation"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("Person"), TFieldType::dtWideString, 510, QString(), true},
        {QStringLiteral("AdresseBezeichnung"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("AdresseStrasse"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("AdressePLZ"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("AdresseOrt"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("EMailTelefon"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("Typ"), TFieldType::dtWideString, 255, QString(), true},
    };
    def.ItemLayout = BaseItemLayout();
    return def;
}
} // namespace

TfamListEmailTelephone::TfamListEmailTelephone(const TWindowServices& AServices, QWidget* AParent)
    : TfamListBase(AServices, AParent, FrameDef())
{}

void TfamListEmailTelephone::FillItem(int ARow, TListItemContent& AContent) const
{
    SetText(AContent, QStringLiteral("Name"), FieldText(ARow, QStringLiteral("EMailTelefon")));
    SetText(AContent, QStringLiteral("Detail"), FieldText(ARow, QStringLiteral("Typ")));
    // Rows with an empty Organisation get one icon index and rows with an organisation get the
    // other.
    AContent.Icon = FieldText(ARow, QStringLiteral("Organisation")).isEmpty() ? 77 : 80;
}
