/*
 * Extends the contact list with a BoldSync_ID column and two toolbar buttons that write the
 * device's address book: one copies the contacts of the last rendered answer, the other clears
 * them. Both clicks go through ConfirmAndWrite, which asks first, then runs the given write inside
 * RunUserAction under a wait cursor and reports the count it returns. Render keeps the raw answer
 * in FAnswer for the copy, and GetAddressBook creates the vCard address book on first use. The
 * consent store, when one is set, records whether the automatic sync may run.
 */
#include "eListContactsSync.h"

#include "app/uAddressBookConsentStore.h"
#include "device/uAddressBook.h"
#include "device/uAddressBookUtils.h"
#include "net/uDatasetStream.h"
#include "widgets/uMessageDialogs.h"

#include <QGuiApplication>
#include <QPointer>
#include <QToolButton>

namespace {
/// The wait cursor while the address book is written on the GUI thread.
class TBusyCursor
{
public:
    // The cursor is set on construction and restored on destruction, so it comes back even when
    // the write throws. Copying is deleted, so each override is restored exactly once.
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

TListFrameDef FrameDef()
{
    TListFrameDef def = TfamListContacts::ContactsDef(QStringLiteral("famListContactsSync"));
    // AdaptToOldServer removes only DisplayName, so this column survives the adaptation to an
    // older server.
    def.Columns.append({QStringLiteral("BoldSync_ID"), TFieldType::dtWideString, 0, QString(), false});
    return def;
}
} // namespace

TfamListContactsSync::TfamListContactsSync(const TWindowServices& AServices, QWidget* AParent)
    : TfamListContacts(AServices, AParent, FrameDef())
{
    FBtnAdrBookClear = AddToolButton(QStringLiteral("btnAdrBookClear"), nullptr, 69);
    FBtnAdrBookClear->setText(QStringLiteral("Addressbuch bereinigen"));
    FBtnAdrBookClear->setToolTip(FBtnAdrBookClear->text());
    FBtnAdrBookSync = AddToolButton(QStringLiteral("btnAdrBookSync"), nullptr, 7);
    FBtnAdrBookSync->setText(QStringLiteral("Im Addressbuch kopieren"));
    FBtnAdrBookSync->setToolTip(FBtnAdrBookSync->text());
    // Connected with this frame as context, so the connections end when the frame is destroyed.
    connect(FBtnAdrBookClear, &QToolButton::clicked, this, &TfamListContactsSync::AdrBookClearClick);
    connect(FBtnAdrBookSync, &QToolButton::clicked, this, &TfamListContactsSync::AdrBookSyncClick);
}

// Defaulted here, where IAddressBook is a complete type, because the header only forward-declares
// it and the unique_ptr must be able to destroy it.
TfamListContactsSync::~TfamListContactsSync() = default;

void TfamListContactsSync::SetConsentStore(IAddressBookConsentStore* AStore)
{
    FConsent = AStore;
}

// Throws before creating anything when IsAddressBookSupported is false. Otherwise the book is
// created once, and later calls return the same instance.
IAddressBook& TfamListContactsSync::GetAddressBook()
{
    if (!IsAddressBookSupported())
        throw Exception(QStringLiteral("Der Addressbuch Service wird auf dieser Plattform nicht unterstützt."));
    // The vCard folder needs no permission beyond the user's own.
    if (!FAdrBook)
        FAdrBook = std::make_unique<TVCardAddressBook>(TVCardAddressBook::DefaultFolder());
    return *FAdrBook;
}

void TfamListContactsSync::Render(const QByteArray& AStream, const QString& AGuid)
{
    // FAnswer is cleared first and set only after the base render returns. If the render throws, a
    // later sync finds no answer instead of one that failed to show.
    FAnswer.clear();
    TfamListContacts::Render(AStream, AGuid);
    FAnswer = AStream;
}

void TfamListContactsSync::AdrBookSyncClick()
{
    ConfirmAndWrite(
        QStringLiteral("Kontakte mit dem Gerät synchronisieren?"), QStringLiteral(" Kontakte synchronisiert"),
        [](TfamListContactsSync& AList) {
            TMemTable rows;
            // Without a rendered answer, the table stays empty and is passed on as it is.
            if (!AList.FAnswer.isEmpty())
                LoadDatasetStream(AList.FAnswer, rows);
            // GetAddressBook can throw here on an unsupported platform. Consent is granted only
            // after the copy has returned, so a failed copy leaves the stored permission
            // unchanged.
            const int count = SyncAddressBookFromList(AList.GetAddressBook(), rows);
            // Copying by hand is what lets the automatic sync keep the contacts up to date.
            if (IAddressBookConsentStore* store = AList.FConsent)
                store->SetAutoSyncAllowed(true);
            return count;
        },
        TDefaultAnswer::daConfirm);
}

void TfamListContactsSync::AdrBookClearClick()
{
    // The contacts are gone from the device for every program that reads the address book: Enter cancels.
    ConfirmAndWrite(
        QStringLiteral("Synchronisierte Kontakte auf dem Gerät entfernen?"), QStringLiteral(" Kontakte entfernt"),
        [](TfamListContactsSync& AList) {
            // Withdrawn first: should the removal fail, the automatic sync still stays away.
            if (IAddressBookConsentStore* store = AList.FConsent)
                store->SetAutoSyncAllowed(false);
            // Consent is withdrawn before GetAddressBook runs, so even an unsupported platform
            // ends with the automatic sync disallowed.
            return ClearAddressBook(AList.GetAddressBook());
        },
        TDefaultAnswer::daSafe);
}

// The answer arrives in a callback, so the frame is held by a QPointer, and the callback does
// nothing if the frame is already gone. AWrite is moved into the outer lambda and copied into the
// action passed to RunUserAction. For example, a write that returns 12, with the text " Kontakte
// entfernt", reports "12 Kontakte entfernt".
void TfamListContactsSync::ConfirmAndWrite(const QString& AQuestion, const QString& ACountText,
                                           std::function<int(TfamListContactsSync&)> AWrite, TDefaultAnswer ADefault)
{
    const QPointer<TfamListContactsSync> self(this);
    TMessageDialogs::ConfirmOkCancel(
        AQuestion, TMsgDlgType::mtConfirmation,
        [self, ACountText, AWrite = std::move(AWrite)] {
            if (!self)
                return;
            self->RunUserAction([self, ACountText, AWrite] {
                int count = 0;
                {
                    // The cursor is scoped to the write alone, so it is restored before the
                    // message with the count appears.
                    const TBusyCursor busy;
                    count = AWrite(*self);
                }
                TMessageDialogs::Info(QString::number(count) + ACountText);
            });
        },
        {}, ADefault);
}

// Reuses the contact item, then replaces its Detail text with the kind followed by the labelled
// sync ID, joined with a comma.
void TfamListContactsSync::FillItem(int ARow, TListItemContent& AContent) const
{
    TfamListContacts::FillItem(ARow, AContent);
    SetText(AContent, QStringLiteral("Detail"),
            JoinFilled(
                {KindText(ARow), Labelled(QStringLiteral("Sync-ID: "), FieldText(ARow, QStringLiteral("BoldSync_ID")))},
                QStringLiteral(", ")));
}
