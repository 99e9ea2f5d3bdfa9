/*
 * Builds the local-contacts list frame. FrameDef describes the in-memory table's columns and
 * extends the base item layout to a 175-pixel item with four extra text rows. The constructor adds
 * call and mail actions that open a selection for the record selected at trigger time. FillItem
 * turns each row's fields into the item's texts and icon. Both actions are enabled only while the
 * table has rows, and this is rechecked on every model reset.
 */
#include "eListLocalContacts.h"

#include "uFMXUIListener.h"

#include <QToolButton>

namespace {
// Builds the definition handed to the base class. The column names here are the ones FillItem
// later reads with FieldText and FieldInteger, so renaming a column means renaming its reads too.
TListFrameDef FrameDef()
{
    TListFrameDef def;
    def.ComponentName = QStringLiteral("famListLocalContacts");
    def.Columns = {
        {QStringLiteral("Name1"), TFieldType::dtWideString, 30, QString(), true},
        {QStringLiteral("Name2"), TFieldType::dtWideString, 80, QString(), true},
        {QStringLiteral("Name3"), TFieldType::dtWideString, 80, QString(), true},
        {QStringLiteral("GenuineKind"), TFieldType::dtInt32, 0, QStringLiteral("Typ"), true},
        {QStringLiteral("Salutation"), TFieldType::dtWideString, 80, QString(), false},
        {QStringLiteral("Title"), TFieldType::dtWideString, 80, QString(), false},
        {QStringLiteral("Street"), TFieldType::dtWideString, 50, QString(), false},
        {QStringLiteral("Zip"), TFieldType::dtWideString, 7, QString(), false},
        {QStringLiteral("City"), TFieldType::dtWideString, 50, QStringLiteral("Stadt"), true},
        {QStringLiteral("Email1"), TFieldType::dtWideString, 255, QString(), false},
        {QStringLiteral("Email2"), TFieldType::dtWideString, 255, QString(), false},
        {QStringLiteral("SaveAs"), TFieldType::dtWideString, 255, QString(), false},
        {QStringLiteral("Phone1"), TFieldType::dtWideString, 80, QString(), false},
        {QStringLiteral("Phone2"), TFieldType::dtWideString, 80, QString(), false},
        {QStringLiteral("Mobile1"), TFieldType::dtWideString, 80, QString(), false},
        {QStringLiteral("Mobile2"), TFieldType::dtWideString, 80, QString(), false},
    };
    def.ItemLayout = BaseItemLayout();
    // The item grows to 175. The four extra texts are added at 50, 75, 100 and 125, and Detail
    // moves from its base place to 150, below them.
    def.ItemLayout.ItemHeight = 175;
    def.ItemLayout.Texts[static_cast<size_t>(def.ItemLayout.IndexOf(QStringLiteral("Detail")))].Top = 150;
    def.ItemLayout.Texts.push_back(ExtraItemText(QStringLiteral("Address"), 50));
    def.ItemLayout.Texts.push_back(ExtraItemText(QStringLiteral("Phone"), 75));
    def.ItemLayout.Texts.push_back(ExtraItemText(QStringLiteral("Mobile"), 100));
    def.ItemLayout.Texts.push_back(ExtraItemText(QStringLiteral("Emails"), 125));
    return def;
}
} // namespace

TfamListLocalContacts::TfamListLocalContacts(const TWindowServices& AServices, QWidget* AParent)
    : TfamListBase(AServices, AParent, FrameDef())
{
    // This frame shows no edit button. Calling and mailing are its actions.
    ShowEditButton(false);
    FActCallPhoneNumber = new QAction(QStringLiteral("Telefonnummer anrufen"), this);
    FActCallPhoneNumber->setObjectName(QStringLiteral("actCallPhoneNumber"));
    FActCallPhoneNumber->setToolTip(FActCallPhoneNumber->text());
    FActSendMail = new QAction(QStringLiteral("E-Mail senden"), this);
    FActSendMail->setObjectName(QStringLiteral("actSendMail"));
    FActSendMail->setToolTip(FActSendMail->text());
    AddToolButton(QStringLiteral("btnCallNumber"), FActCallPhoneNumber, 86);
    AddToolButton(QStringLiteral("btnSendEmail"), FActSendMail, 87);
    // The selected record is read by GetSelectedBoldId when the action fires, not when it is
    // connected. The call runs inside RunUserAction, like the mail action below.
    connect(FActCallPhoneNumber, &QAction::triggered, this, [this] {
        RunUserAction([this] {
            Openers().OpenEmailTelephoneSelection(Services().Desktop, this, QStringLiteral("Telefonnummer wählen"),
                                                  TEmailTelephoneType::LocalContactTelephone, GetSelectedBoldId());
        });
    });
    connect(FActSendMail, &QAction::triggered, this, [this] {
        RunUserAction([this] {
            Openers().OpenEmailTelephoneSelection(Services().Desktop, this, QStringLiteral("E-Mail wählen"),
                                                  TEmailTelephoneType::LocalContactEMail, GetSelectedBoldId());
        });
    });
    // A model reset can change the row count, so the enabled state is recomputed after each one.
    // The direct call sets it for the table as it is at construction.
    connect(MemTable(), &QAbstractItemModel::modelReset, this, &TfamListLocalContacts::UpdateContactActions);
    UpdateContactActions();
}

// Enables both actions only when the table has at least one row. An empty table disables both.
void TfamListLocalContacts::UpdateContactActions()
{
    const bool hasItems = MemTable()->rowCount() > 0;
    FActCallPhoneNumber->setEnabled(hasItems);
    FActSendMail->setEnabled(hasItems);
}

// Fills the texts by their layout names (Name, Detail, Address, Emails, Phone, Mobile) and picks
// the icon by GenuineKind.
void TfamListLocalContacts::FillItem(int ARow, TListItemContent& AContent) const
{
    const auto field = [&](const char* AColumn) { return FieldText(ARow, QLatin1String(AColumn)); };
    const QString space(QLatin1Char(' '));
    const QString semicolon(QStringLiteral("; "));
    // Name joins Name1, Name2 and Name3 through JoinFilled with a single space.
    SetText(AContent, QStringLiteral("Name"), JoinFilled({field("Name1"), field("Name2"), field("Name3")}, space));
    const int32_t kind = FieldInteger(ARow, QStringLiteral("GenuineKind"));
    // Kind 1 gets icon 80. Every other value, unknown ones included, gets icon 77.
    AContent.Icon = kind == 1 ? 80 : 77;
    QString detail;
    // Kinds 1, 2 and 3 map to the short codes IK, OK and AP. Any other value, 0 included, shows
    // Unbekannt.
    switch (kind) {
    case 1:
        detail = QStringLiteral("IK");
        break;
    case 2:
        detail = QStringLiteral("OK");
        break;
    case 3:
        detail = QStringLiteral("AP");
        break;
    default:
        detail = QStringLiteral("Unbekannt");
        break;
    }
    SetText(AContent, QStringLiteral("Detail"), detail);
    SetText(AContent, QStringLiteral("Address"), JoinFilled({field("Street"), field("Zip"), field("City")}, space));
    // E-mail, telephone and mobile each join their two columns with "; " through JoinFilled, and
    // Labelled then adds the caption.
    SetText(AContent, QStringLiteral("Emails"),
            Labelled(QStringLiteral("E-Mail: "), JoinFilled({field("Email1"), field("Email2")}, semicolon)));
    SetText(AContent, QStringLiteral("Phone"),
            Labelled(QStringLiteral("Telefon: "), JoinFilled({field("Phone1"), field("Phone2")}, semicolon)));
    SetText(AContent, QStringLiteral("Mobile"),
            Labelled(QStringLiteral("Mobil: "), JoinFilled({field("Mobile1"), field("Mobile2")}, semicolon)));
}
