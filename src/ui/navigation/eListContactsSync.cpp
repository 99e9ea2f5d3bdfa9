/*
 * Extends the contacts list with a BoldSync_ID column and two toolbar buttons for the address
 * book. Each row's detail line shows the kind text followed by the sync ID. The buttons are only
 * created here; the header's accessors hand them out so their clicks can be connected.
 */
#include "eListContactsSync.h"

#include <QToolButton>

namespace {
TListFrameDef FrameDef()
{
    // Starts from the contacts definition so every inherited column stays, then appends the sync
    // ID column as a wide string.
    TListFrameDef def = TfamListContacts::ContactsDef(QStringLiteral("famListContactsSync"));
    def.Columns.append({QStringLiteral("BoldSync_ID"), TFieldType::dtWideString, 0, QString(), false});
    return def;
}
} // namespace

TfamListContactsSync::TfamListContactsSync(QWidget* AParent)
    : TfamListContacts(AParent, FrameDef())
{
    FBtnAdrBookClear = AddToolButton(QStringLiteral("btnAdrBookClear"), nullptr, 69);
    FBtnAdrBookClear->setText(QStringLiteral("Addressbuch bereinigen"));
    FBtnAdrBookClear->setToolTip(FBtnAdrBookClear->text());
    FBtnAdrBookSync = AddToolButton(QStringLiteral("btnAdrBookSync"), nullptr, 7);
    FBtnAdrBookSync->setText(QStringLiteral("Im Addressbuch kopieren"));
    FBtnAdrBookSync->setToolTip(FBtnAdrBookSync->text());
}

void TfamListContactsSync::FillItem(int ARow, TListItemContent& AContent) const
{
    // The base fills every other field first and only Detail is overwritten afterwards; calling
    // the base second would put its own Detail back.
    TfamListContacts::FillItem(ARow, AContent);
    SetText(AContent, QStringLiteral("Detail"),
            KindText(ARow) + QStringLiteral(", Sync-ID: ") + FieldText(ARow, QStringLiteral("BoldSync_ID")));
}
