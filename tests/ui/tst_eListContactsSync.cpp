// The address book buttons of the sync list: the demo server's contacts copied into a vCard folder and
// removed again, with their questions and counts, allowing the automatic sync and withdrawing that; removing
// asks with "Abbrechen" as the answer to Enter.
#include "MainWindowFixture.h"
#include "TestMessageBox.h"

#include "app/uAddressBookConsentStore.h"
#include "core/uSupport.h"
#include "device/uVCard.h"
#include "ui/lists/eListContactsSync.h"
#include "ui/navigation/fContextContact.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QSet>

namespace {
const QString cSyncQuestion = QStringLiteral("Kontakte mit dem Gerät synchronisieren?");
const QString cClearQuestion = QStringLiteral("Synchronisierte Kontakte auf dem Gerät entfernen?");
constexpr auto cForeignCard = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:11111111-2222-3333-4444-555555555555\r\n"
                              "FN:Eigener Kontakt\r\nN:Kontakt;Eigener;;;\r\nEND:VCARD\r\n";

/// The main window on the demo server, its address book in a folder of the test's own; errors go to the
/// message boxes as in the program.
class ContactsSyncButtons : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(FBookDir.isValid());
        FBookFolder = FBookDir.filePath(QStringLiteral("contacts/Quenor"));
        qputenv("QUENOR_ADDRESSBOOK_DIR", FBookFolder.toUtf8());
        FConsent = std::make_unique<TDataDBAddressBookConsentStore>(&FModules->Database());
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        qunsetenv("QUENOR_ADDRESSBOOK_DIR");
    }

    /// The contacts view with the sync list holding the demo server's answer.
    TfamListContactsSync* ShowSyncList()
    {
        Meta().SetMetaFieldValue(QStringLiteral("LASTTAB"), "tabContacts");
        TfrmMain& window = ShowWindow();
        ClickItem(QStringLiteral("tabContacts"), QStringLiteral("lbiSyncAddressbook"));
        TfamListContactsSync* list = window.ContextContacts()->ListContactsSync();
        EXPECT_TRUE(WaitForRows(list));
        return list;
    }

    /// Clicks the button with the answer to its question; returns the texts of the boxes shown.
    QStringList Click(const QString& AButton, int AAnswer)
    {
        TMessageDialogs::ResetTestSeam();
        TMessageDialogs::SetNextAnswers({AAnswer});
        ClickButton(AButton);
        return TMessageDialogs::ShownMessages();
    }

    /// The files of the folder with their contents.
    QMap<QString, QByteArray> Files() const
    {
        QMap<QString, QByteArray> files;
        const QDir dir(FBookFolder);
        for (const QString& name : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files.insert(name, file.readAll());
        }
        return files;
    }

    /// The cards of the folder of the kind (individual or group).
    QList<TVCard> Cards(const QString& AKind) const
    {
        QList<TVCard> cards;
        for (const QByteArray& data : Files())
            for (const TVCard& card : ReadVCards(data))
                if (card.Text(QStringLiteral("KIND")) == AKind)
                    cards.append(card);
        return cards;
    }

    QStringList Names(const QString& AKind) const
    {
        QStringList names;
        for (const TVCard& card : Cards(AKind))
            names.append(VCardUnescape(card.Text(QStringLiteral("FN"))));
        return names;
    }

    void WriteForeignCard() const
    {
        ASSERT_TRUE(QDir().mkpath(FBookFolder));
        QFile file(QDir(FBookFolder).filePath(QStringLiteral("foreign.vcf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cForeignCard);
    }

    /// The contacts of the list: its distinct BoldSync_IDs.
    static int ContactsOf(const TfamListContactsSync* AList)
    {
        QSet<QString> ids;
        const TMemTable& table = *AList->MemTable();
        const int column = table.ColumnIndex(QStringLiteral("BoldSync_ID"));
        for (int row = 0; row < table.RecordCount(); ++row)
            ids.insert(table.AsString(row, column));
        return static_cast<int>(ids.size());
    }

    /// People and companies, not the groups.
    int Contacts() const
    {
        return static_cast<int>(Cards(QStringLiteral("individual")).size() + Cards(QStringLiteral("org")).size());
    }

    QTemporaryDir FBookDir;
    QString FBookFolder;
    std::unique_ptr<TDataDBAddressBookConsentStore> FConsent;
};

TEST_F(ContactsSyncButtons, SyncCopiesTheListAndClearRemovesExactlyWhatItMade)
{
    WriteForeignCard();
    TfamListContactsSync* list = ShowSyncList();
    ASSERT_NE(list, nullptr);
    const int contacts = ContactsOf(list);
    // The demo server gives some contacts several rows, one per address. (The foreign card names no KIND.)
    ASSERT_GT(list->MemTable()->RecordCount(), contacts);
    list->MemTable()->SetIndexFieldNames(QStringLiteral("DisplayName:D"));
    list->MemTable()->SetRecNo(2);
    const QString synced = QString::number(contacts) + QStringLiteral(" Kontakte synchronisiert");

    EXPECT_FALSE(FConsent->AutoSyncAllowed());
    EXPECT_EQ(Click(QStringLiteral("btnAdrBookSync"), mrOk), (QStringList{cSyncQuestion, synced}));

    EXPECT_EQ(Contacts(), contacts);
    const QStringList people = Names(QStringLiteral("individual"));
    EXPECT_TRUE(people.contains(QStringLiteral("Max Müller"))) << people.join(u',').toStdString();
    const QStringList companies = Names(QStringLiteral("org"));
    EXPECT_TRUE(companies.contains(QStringLiteral("Bäckerei Sonnenschein GmbH"))) << companies.join(u',').toStdString();
    // Copying by hand is what allows the automatic sync.
    EXPECT_TRUE(FConsent->AutoSyncAllowed());
    const QList<TVCard> groups = Cards(QStringLiteral("group"));
    const auto all = std::find_if(groups.cbegin(), groups.cend(), [](const TVCard& ACard) {
        return ACard.Text(QStringLiteral("FN")) == QLatin1String("Tav_Alle_Kontakte");
    });
    ASSERT_NE(all, groups.cend());
    EXPECT_EQ(all->All(QStringLiteral("MEMBER")).size(), contacts);
    // The list shows its rows as before.
    EXPECT_EQ(list->MemTable()->IndexFieldNames(), QStringLiteral("DisplayName:D"));
    EXPECT_EQ(list->MemTable()->RecNo(), 2);

    // A second sync replaces the contacts instead of adding to them; unchanged, they keep their files as they are.
    const QMap<QString, QByteArray> afterFirst = Files();
    EXPECT_EQ(Click(QStringLiteral("btnAdrBookSync"), mrOk), (QStringList{cSyncQuestion, synced}));
    EXPECT_EQ(Contacts(), contacts);
    EXPECT_EQ(Files(), afterFirst);

    EXPECT_EQ(Click(QStringLiteral("btnAdrBookClear"), mrOk),
              (QStringList{cClearQuestion, QString::number(contacts) + QStringLiteral(" Kontakte entfernt")}));
    EXPECT_FALSE(FConsent->AutoSyncAllowed());
    const QMap<QString, QByteArray> left = Files();
    EXPECT_EQ(left.keys(), QStringList{QStringLiteral("foreign.vcf")});
    EXPECT_EQ(left.value(QStringLiteral("foreign.vcf")), QByteArray(cForeignCard));
}

TEST_F(ContactsSyncButtons, SyncCopiesEveryContactAlsoThoseTheListFilterHides)
{
    TfamListContactsSync* list = ShowSyncList();
    ASSERT_NE(list, nullptr);
    const int contacts = ContactsOf(list);
    auto* filter = list->findChild<QLineEdit*>(QStringLiteral("edtListFilter"));
    ASSERT_NE(filter, nullptr);
    QTest::keyClicks(filter, QStringLiteral("muller"));
    const int shown = list->MemTable()->RecordCount();
    ASSERT_GT(shown, 0);
    ASSERT_LT(ContactsOf(list), contacts);

    EXPECT_EQ(Click(QStringLiteral("btnAdrBookSync"), mrOk),
              (QStringList{cSyncQuestion, QString::number(contacts) + QStringLiteral(" Kontakte synchronisiert")}));
    EXPECT_EQ(Contacts(), contacts);
    // The list still shows what was typed for.
    EXPECT_EQ(list->MemTable()->RecordCount(), shown);
    EXPECT_EQ(filter->text(), QStringLiteral("muller"));
}

struct TCancelCase
{
    const char* Name;
    const char* Button;
    QString Question;
};

class ContactsSyncCancel : public ContactsSyncButtons, public testing::WithParamInterface<TCancelCase>
{
};

TEST_P(ContactsSyncCancel, ChangesNothing)
{
    WriteForeignCard();
    ASSERT_NE(ShowSyncList(), nullptr);
    ASSERT_EQ(Click(QStringLiteral("btnAdrBookSync"), mrOk).size(), 2);
    const QMap<QString, QByteArray> before = Files();

    EXPECT_EQ(Click(QString::fromLatin1(GetParam().Button), mrCancel), QStringList{GetParam().Question});

    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(FConsent->AutoSyncAllowed());
}

INSTANTIATE_TEST_SUITE_P(Buttons, ContactsSyncCancel,
                         testing::Values(TCancelCase{"Sync", "btnAdrBookSync", cSyncQuestion},
                                         TCancelCase{"Clear", "btnAdrBookClear", cClearQuestion}),
                         [](const testing::TestParamInfo<TCancelCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

class ContactsClearRealBox : public ContactsSyncButtons, public testing::WithParamInterface<TBoxAnswer>
{
};

TEST_P(ContactsClearRealBox, CancelsAndRemovesNothing)
{
    ASSERT_NE(ShowSyncList(), nullptr);
    ASSERT_EQ(Click(QStringLiteral("btnAdrBookSync"), mrOk).size(), 2);
    const QMap<QString, QByteArray> before = Files();
    ASSERT_FALSE(before.isEmpty());

    TMessageDialogs::ResetTestSeam();
    TRealBoxAnswerer answerer(GetParam());
    ClickButton(QStringLiteral("btnAdrBookClear"));

    ASSERT_TRUE(answerer.Answered());
    EXPECT_EQ(answerer.Text(), cClearQuestion);
    EXPECT_EQ(answerer.DefaultButton(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(answerer.FocusButton(), QStringLiteral("Abbrechen"));
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty()) << "nothing was removed and counted";
    EXPECT_EQ(Files(), before);
}

INSTANTIATE_TEST_SUITE_P(Answers, ContactsClearRealBox,
                         testing::Values(TBoxAnswer::baEnter, TBoxAnswer::baEscape, TBoxAnswer::baCloseBox),
                         [](const testing::TestParamInfo<TBoxAnswer>& AInfo) {
                             return std::string(BoxAnswerName(AInfo.param));
                         });

TEST_F(ContactsSyncButtons, AFolderThatCannotBeMadeIsReportedInGerman)
{
    // A file where the folder should be.
    QFile blocker(FBookFolder);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(FBookFolder).path()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_NE(ShowSyncList(), nullptr);

    EXPECT_EQ(Click(QStringLiteral("btnAdrBookSync"), mrOk),
              (QStringList{cSyncQuestion,
                           QStringLiteral("Der Adressbuch-Ordner %1 kann nicht angelegt werden.").arg(FBookFolder)}));
    EXPECT_TRUE(QFileInfo(FBookFolder).isFile());
    // Nothing was copied, so the automatic sync stays away.
    EXPECT_FALSE(FConsent->AutoSyncAllowed());
}
} // namespace
