/*
 * Builds the contact list from a Typ column and a DisplayName column. When the login reported a
 * server older than client version 45, Render switches the list once to the three name parts
 * before the base class renders the answer. FNameParts records that switch and keeps it from
 * running twice, and FillItem reads it to choose between the parts and DisplayName.
 * EditCurrentObject opens the person or company dialog for the selected contact according to its
 * Typ.
 */
#include "eListContacts.h"

#include "app/dMain.h"
#include "uBoldObjects.h"
#include "uFMXUIListener.h"

namespace {
/// The first client version whose servers send DisplayName.
constexpr int32_t cDisplayNameClientVersion = 45;
} // namespace

// Static, so the sync list's FrameDef can start from this definition and append its own column.
TListFrameDef TfamListContacts::ContactsDef(const QString& AComponentName)
{
    TListFrameDef def;
    def.ComponentName = AComponentName;
    def.Columns = {
        {QStringLiteral("Typ"), TFieldType::dtInt32, 0, QString(), true},
        {QStringLiteral("DisplayName"), TFieldType::dtWideString, 255, QStringLiteral("Anzeigename"), true},
    };
    def.ItemLayout = BaseItemLayout();
    return def;
}

TfamListContacts::TfamListContacts(const TWindowServices& AServices, QWidget* AParent)
    : TfamListContacts(AServices, AParent, ContactsDef(QStringLiteral("famListContacts")))
{}

TfamListContacts::TfamListContacts(const TWindowServices& AServices, QWidget* AParent, TListFrameDef ADef)
    : TfamListBase(AServices, AParent, std::move(ADef))
{}

void TfamListContacts::Render(const QByteArray& AStream, const QString& AGuid)
{
    // Never a server call here (the dispatcher's cached version): the answer being shown came through a login,
    // which told the version. While it is unknown (-1) the list stays as for a current server.
    const int32_t version = Services().Dispatcher.CachedClientVersion();
    // The adaptation is the same for every answer; the columns and the sort list need it only once.
    if (!FNameParts && version >= 0 && version < cDisplayNameClientVersion)
        AdaptToOldServer();
    // The adaptation happens before the base render, so the answer is rendered with the adapted
    // columns and sort list.
    TfamListBase::Render(AStream, AGuid);
}

// Works on a copy of the declared columns. DisplayName is removed, compared case-insensitively,
// and each of Name1, Name2 and Name3 is appended only if it is not already declared, so a
// definition that already has a part gets no duplicate. SetupSortOrder runs after the new columns
// are in place, and FNameParts is set last.
void TfamListContacts::AdaptToOldServer()
{
    QList<TListColumnDef> columns = DeclaredColumns();
    columns.removeIf([](const TListColumnDef& AColumn) {
        return AColumn.Name.compare(QLatin1String("DisplayName"), Qt::CaseInsensitive) == 0;
    });
    // With the base definition of Typ and DisplayName, the result is Typ, Name1, Name2 and Name3,
    // each part a wide string of 255 characters. Other columns, such as the sync list's
    // BoldSync_ID, stay as they are.
    for (const char* name : {"Name1", "Name2", "Name3"}) {
        const QString column = QLatin1String(name);
        const bool present = std::any_of(columns.cbegin(), columns.cend(), [&](const TListColumnDef& AColumn) {
            return AColumn.Name.compare(column, Qt::CaseInsensitive) == 0;
        });
        if (!present)
            columns.append({column, TFieldType::dtWideString, 255, QString(), true});
    }
    SetDeclaredColumns(std::move(columns));
    SetupSortOrder();
    FNameParts = true;
}

// Typ 0 gives "IK" and every other value gives "OK". The sync list reuses this for its detail
// line.
QString TfamListContacts::KindText(int ARow) const
{
    return FieldInteger(ARow, QStringLiteral("Typ")) == 0 ? QStringLiteral("IK") : QStringLiteral("OK");
}

void TfamListContacts::FillItem(int ARow, TListItemContent& AContent) const
{
    // With the name parts shown, Name1 to Name3 are passed to JoinFilled with a single space;
    // otherwise the name is the DisplayName field.
    if (FNameParts)
        SetText(AContent, QStringLiteral("Name"),
                JoinFilled({FieldText(ARow, QStringLiteral("Name1")), FieldText(ARow, QStringLiteral("Name2")),
                            FieldText(ARow, QStringLiteral("Name3"))},
                           QString(QLatin1Char(' '))));
    else
        SetText(AContent, QStringLiteral("Name"), FieldText(ARow, QStringLiteral("DisplayName")));
    SetText(AContent, QStringLiteral("Detail"), KindText(ARow));
    // The icon follows the same split as KindText: Typ 0 gets one index and every other value gets
    // the other.
    AContent.Icon = FieldInteger(ARow, QStringLiteral("Typ")) == 0 ? 80 : 77;
}

// Reads the selected row of the memory table into a TContact and asks GetBoldIdList for the list
// belonging to that contact's Typ. It opens the person dialog for Typ 0 or the company dialog for
// Typ 1, passing the contact's Bold ID and that list; any other Typ opens nothing.
void TfamListContacts::EditCurrentObject()
{
    TContact contact;
    GetSelectedObject(*MemTable(), &contact);
    QList<int32_t> list;
    GetBoldIdList(&list, contact.Typ());
    switch (contact.Typ()) {
    case 0:
        Openers().OpenPersonDialog(nullptr, contact.Bold_ID(), list);
        break;
    case 1:
        Openers().OpenCompanyDialog(nullptr, contact.Bold_ID(), list);
        break;
    default:
        break;
    }
}
