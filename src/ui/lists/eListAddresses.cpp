/*
 * The address list frame. Its definition names fifteen columns, each with a field type, a size and
 * a caption, and takes the base item layout. FillItem builds the single line of each row from name
 * and street, then postal code and city, with the same icon for every row. Editing opens the
 * address dialog for the selected object and passes along the ids of the list.
 */
#include "eListAddresses.h"

#include "uFMXUIListener.h"

namespace {
TListFrameDef FrameDef()
{
    TListFrameDef def;
    def.ComponentName = QStringLiteral("famListAddresses");
    // Each entry gives a field name, a type, a size (Zip takes 7, Name and the e-mails 255), a
    // caption, and a flag that is true for every column; Name and IsPostAddress have an empty
    // caption.
    def.Columns = {
        {QStringLiteral("Name"), TFieldType::dtWideString, 255, QString(), true},
        {QStringLiteral("Street"), TFieldType::dtWideString, 50, QStringLiteral("Straße"), true},
        {QStringLiteral("Zip"), TFieldType::dtWideString, 7, QStringLiteral("PLZ"), true},
        {QStringLiteral("City"), TFieldType::dtWideString, 50, QStringLiteral("Ort"), true},
        {QStringLiteral("District"), TFieldType::dtWideString, 50, QStringLiteral("Ortsteil"), true},
        {QStringLiteral("Country"), TFieldType::dtWideString, 50, QStringLiteral("Land"), true},
        {QStringLiteral("Phone1"), TFieldType::dtWideString, 30, QStringLiteral("Telefon-Nr. 1"), true},
        {QStringLiteral("Phone2"), TFieldType::dtWideString, 30, QStringLiteral("Telefon-Nr. 2"), true},
        {QStringLiteral("Fax1"), TFieldType::dtWideString, 30, QStringLiteral("Fax-Nr. 1"), true},
        {QStringLiteral("Fax2"), TFieldType::dtWideString, 30, QStringLiteral("Fax-Nr. 2"), true},
        {QStringLiteral("Mobile1"), TFieldType::dtWideString, 30, QStringLiteral("Mobil-Nr. 1"), true},
        {QStringLiteral("Mobile2"), TFieldType::dtWideString, 30, QStringLiteral("Mobil-Nr. 2"), true},
        {QStringLiteral("Email1"), TFieldType::dtWideString, 255, QStringLiteral("E-Mail 1"), true},
        {QStringLiteral("Email2"), TFieldType::dtWideString, 255, QStringLiteral("E-Mail 2"), true},
        {QStringLiteral("IsPostAddress"), TFieldType::dtBoolean, 0, QString(), true},
    };
    def.ItemLayout = BaseItemLayout();
    return def;
}
} // namespace

TfamListAddresses::TfamListAddresses(const TWindowServices& AServices, QWidget* AParent)
    : TfamListBase(AServices, AParent, FrameDef())
{}

void TfamListAddresses::FillItem(int ARow, TListItemContent& AContent) const
{
    const QString space(QLatin1Char(' '));
    // With every part filled, Name "Meyer", Street "Hauptstr. 1", Zip "12345" and City "Berlin"
    // give "Meyer Hauptstr. 1, 12345 Berlin".
    const QString street =
        JoinFilled({FieldText(ARow, QStringLiteral("Name")), FieldText(ARow, QStringLiteral("Street"))}, space);
    const QString city =
        JoinFilled({FieldText(ARow, QStringLiteral("Zip")), FieldText(ARow, QStringLiteral("City"))}, space);
    SetText(AContent, QStringLiteral("Name"), JoinFilled({street, city}, QStringLiteral(", ")));
    // Every row shows icon 0.
    AContent.Icon = 0;
}

void TfamListAddresses::EditCurrentObject()
{
    QList<int32_t> list;
    // The ids of the list go to the dialog along with the selected one.
    GetBoldIdList(&list, -1);
    Openers().OpenAddressDialog(nullptr, GetSelectedBoldId(), list);
}
