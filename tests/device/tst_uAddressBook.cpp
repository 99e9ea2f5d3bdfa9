/*
 * Tests the vCard text helpers and the sync of contact rows into a folder of vCard files.
 * SyncTable builds an in-memory sync answer from rows made with Person, Company and With. The
 * fixture's Sync clears what an earlier sync wrote and then syncs the answer into FFolder. Results
 * are read back from the files with CardsIn, CardsOfKind, GroupNamed and FilesIn, and compared
 * byte for byte where nothing may change. DateBack and Written tell which files a later sync
 * rewrote. One test reads the folder with khard when that tool is installed.
 */
#include "TestSupport.h"

#include "core/uSupport.h"
#include "device/uAddressBook.h"
#include "device/uAddressBookUtils.h"
#include "device/uVCard.h"
#include "device/uVCardError.h"
#include "net/uMemTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
// Every answer SyncTable builds has these columns in this order; only its AMissing argument leaves
// one out.
const QStringList cSyncColumns = {
    QStringLiteral("BoldSync_ID"), QStringLiteral("Typ"),        QStringLiteral("Category"),
    QStringLiteral("FirstName"),   QStringLiteral("LastName"),   QStringLiteral("APFunction"),
    QStringLiteral("OKName1"),     QStringLiteral("OKName2"),    QStringLiteral("AdrStreet"),
    QStringLiteral("AdrZip"),      QStringLiteral("AdrCity"),    QStringLiteral("AdrCountry"),
    QStringLiteral("AdrPhone1"),   QStringLiteral("AdrPhone2"),  QStringLiteral("AdrFax1"),
    QStringLiteral("AdrFax2"),     QStringLiteral("AdrMobile1"), QStringLiteral("AdrMobile2"),
    QStringLiteral("AdrEMail1"),   QStringLiteral("AdrEMail2")};

/// One row of the sync answer; columns not named stay empty.
using TRow = QHash<QString, QString>;

/// The sync answer of the rows; AMissing names a column the answer lacks, ABinary one that holds bytes.
std::unique_ptr<TMemTable> SyncTable(const QList<TRow>& ARows, const QString& AMissing = {},
                                     const QString& ABinary = {})
{
    // Each column is a wide string of size 255, except the one named by ABinary, which becomes a
    // blob.
    auto table = std::make_unique<TMemTable>();
    QList<TMemColumn> columns;
    QStringList names;
    for (const QString& name : cSyncColumns) {
        if (name == AMissing)
            continue;
        names.append(name);
        columns.append(TMemColumn{name, name == ABinary ? TFieldType::dtBlob : TFieldType::dtWideString, 255, 0, 0});
    }
    // The columns are set first, with no rows; each row is then appended as values in column
    // order.
    table->Assign(columns, {});
    for (const TRow& row : ARows) {
        QList<QVariant> values;
        // names holds the columns actually present, in table order, so each value lands in its own
        // column even when one is left out.
        for (const QString& name : std::as_const(names)) {
            // A column the row does not name becomes a null QVariant rather than an empty string;
            // a binary column gets the text's UTF-8 bytes.
            if (!row.contains(name))
                values.append(QVariant());
            else if (name == ABinary)
                values.append(row.value(name).toUtf8());
            else
                values.append(row.value(name));
        }
        table->AppendRow(values);
    }
    return table;
}

// Typ "0" marks a person; the category text is optional and empty by default.
TRow Person(const QString& AId, const QString& AFirst, const QString& ALast, const QString& ACategory = {})
{
    return {{QStringLiteral("BoldSync_ID"), AId},
            {QStringLiteral("Typ"), QStringLiteral("0")},
            {QStringLiteral("FirstName"), AFirst},
            {QStringLiteral("LastName"), ALast},
            {QStringLiteral("Category"), ACategory}};
}

// Typ "1" marks a company, always with APFunction "Zentrale". The card cases show that function as
// TITLE only when the row also names a person.
TRow Company(const QString& AId, const QString& AName1, const QString& AName2 = {})
{
    return {{QStringLiteral("BoldSync_ID"), AId},
            {QStringLiteral("Typ"), QStringLiteral("1")},
            {QStringLiteral("OKName1"), AName1},
            {QStringLiteral("OKName2"), AName2},
            {QStringLiteral("APFunction"), QStringLiteral("Zentrale")}};
}

// Takes the row by value, so the caller's row is untouched; a name already present is overwritten.
TRow With(TRow ARow, const QList<std::pair<QString, QString>>& AValues)
{
    for (const auto& [name, value] : AValues)
        ARow.insert(name, value);
    return ARow;
}

/// Every file of the folder (not only cards) with its contents.
QMap<QString, QByteArray> FilesIn(const QString& AFolder)
{
    // Hidden and system files count too, so a stray temporary or lock file left by a sync shows up
    // in the counts and byte comparisons.
    QMap<QString, QByteArray> files;
    const QDir dir(AFolder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        files.insert(name, file.readAll());
    }
    return files;
}

/// Every card in the folder, read back from the files.
QList<TVCard> CardsIn(const QString& AFolder)
{
    // Only *.vcf files are read, and one file may add several cards; a file that cannot be opened
    // is recorded as a test failure.
    QList<TVCard> cards;
    const QDir dir(AFolder);
    for (const QString& name : dir.entryList({QStringLiteral("*.vcf")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        cards += ReadVCards(file.readAll());
    }
    return cards;
}

// Compares the KIND text exactly, e.g. "individual", "org" or "group".
QList<TVCard> CardsOfKind(const QString& AFolder, const QString& AKind)
{
    QList<TVCard> result;
    for (const TVCard& card : CardsIn(AFolder)) {
        if (card.Text(QStringLiteral("KIND")) == AKind)
            result.append(card);
    }
    return result;
}

// The pointer points into AGroups and is valid only while that list lives; nullptr when no card
// has that FN.
const TVCard* GroupNamed(const QList<TVCard>& AGroups, const QString& AName)
{
    for (const TVCard& card : AGroups) {
        if (card.Text(QStringLiteral("FN")) == AName)
            return &card;
    }
    return nullptr;
}

class TAddressBookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // FFolder lies two levels below the temporary folder and is not created here; a test that
        // writes into it before any sync creates it itself.
        FFolder = FDir.filePath(QStringLiteral("contacts/Quenor"));
    }

    // Each call uses a new book over the same folder and clears the synced contacts first, so
    // every Sync replaces what the previous one wrote. The result is compared with the number of
    // distinct contacts, e.g. three rows of id 7 give 1.
    int Sync(const QList<TRow>& ARows)
    {
        TVCardAddressBook book(FFolder);
        ClearSyncedContacts(book, QLatin1String(cAddressBookGroupPrefix));
        return SyncContactsToAddressBook(book, *SyncTable(ARows));
    }

    QTemporaryDir FDir;
    QString FFolder;
};
} // namespace

// vCard text values

struct TEscapeCase
{
    const char* Name;
    QString Plain;
    QString Escaped;
};

class TVCardEscape : public ::testing::TestWithParam<TEscapeCase>
{
};

// The read-back is compared with the plain text with CRLF made LF: "a\r\nb\nc" escapes both breaks
// to "\n" and reads back as "a\nb\nc".
TEST_P(TVCardEscape, EscapesAndReadsBack)
{
    EXPECT_EQ(VCardEscape(GetParam().Plain), GetParam().Escaped);
    EXPECT_EQ(VCardUnescape(GetParam().Escaped),
              QString(GetParam().Plain).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

INSTANTIATE_TEST_SUITE_P(
    Values, TVCardEscape,
    ::testing::Values(TEscapeCase{"Plain", QStringLiteral("Müller"), QStringLiteral("Müller")},
                      TEscapeCase{"Separators", QStringLiteral("a,b;c"), QStringLiteral("a\\,b\\;c")},
                      TEscapeCase{"Backslash", QStringLiteral("C:\\x"), QStringLiteral("C:\\\\x")},
                      TEscapeCase{"LineBreaks", QStringLiteral("a\r\nb\nc"), QStringLiteral("a\\nb\\nc")},
                      TEscapeCase{"HeaderInjection", QStringLiteral("x\nEND:VCARD"), QStringLiteral("x\\nEND:VCARD")}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// 60 ü of two UTF-8 bytes each plus "straße 1" make a value of well over 75 octets, so the writer
// has to fold it, and a fold could fall inside a two-byte character.
TEST(TVCard, LongLinesAreFoldedWithoutSplittingCharactersAndReadBack)
{
    TVCard card;
    const QString street = QString(60, QChar(0x00FC)) + QStringLiteral("straße 1");
    card.Properties.append({QStringLiteral("NOTE"), {}, VCardEscape(street)});
    const QByteArray data = WriteVCard(card);
    // Splitting at '\n' leaves each line's CR at its end, hence the 76. A line cut inside a UTF-8
    // sequence would not come back unchanged from fromUtf8 and toUtf8.
    for (const QByteArray& line : data.split('\n')) {
        EXPECT_LE(line.size(), 76) << line.constData(); // 75 octets and the CR
        EXPECT_TRUE(QString::fromUtf8(line).toUtf8() == line) << "a fold split a character";
    }
    const QList<TVCard> cards = ReadVCards(data);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.first().Text(QStringLiteral("NOTE")), street);
}

// One control or line-break character to be put into a card, and what the value must read back as
// in its place.
struct TControlCase
{
    const char* Name;
    QString Character;
    /// What the value reads back as in place of the character.
    QString ReadBack;
};

void PrintTo(const TControlCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TVCardControls : public ::testing::TestWithParam<TControlCase>
{
};

// Any Cc character other than tab, CR and LF counts, U+0085 among them, and so do the line and
// paragraph separators U+2028 and U+2029.
bool HasControlCharacter(const QByteArray& AData)
{
    const QString text = QString::fromUtf8(AData);
    for (const QChar c : text)
        if ((c.category() == QChar::Other_Control && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
             c != QLatin1Char('\n')) ||
            c == QChar(0x2028) || c == QChar(0x2029))
            return true;
    return false;
}

// The character goes into a property value, into a parameter and into the name of a second
// property, each time followed by "END:VCARD". The file must hold none of them, and must still
// read back as one card with both properties. For example "a" + U+2028 + "END:VCARD" reads back as
// the one value "a\nEND:VCARD", not as an END line.
TEST_P(TVCardControls, NeverReachTheFile)
{
    const QString raw = QStringLiteral("a") + GetParam().Character + QStringLiteral("END:VCARD");
    TVCard card;
    // Unescaped on purpose: the writer must hold whatever a caller hands it.
    card.Properties.append({QStringLiteral("NOTE"), {QStringLiteral("X-P=") + GetParam().Character}, raw});
    card.Properties.append({QStringLiteral("X-") + GetParam().Character + QStringLiteral("N"), {}, raw});
    const QByteArray data = WriteVCard(card);
    // On failure the file is shown percent-encoded, except for blanks, the separators and line
    // ends, so the offending byte is visible.
    EXPECT_FALSE(HasControlCharacter(data)) << data.toPercentEncoding(" :;=\r\n").constData();
    const QList<TVCard> cards = ReadVCards(data);
    ASSERT_EQ(cards.size(), 1);
    ASSERT_EQ(cards.first().Properties.size(), 2);
    EXPECT_EQ(cards.first().Text(QStringLiteral("NOTE")), QStringLiteral("a") + GetParam().ReadBack + "END:VCARD");
}

INSTANTIATE_TEST_SUITE_P(
    Characters, TVCardControls,
    ::testing::Values(TControlCase{"Nul", QString(QChar(0)), QString()},
                      TControlCase{"VerticalTab", QStringLiteral("\v"), QString()},
                      TControlCase{"FormFeed", QStringLiteral("\f"), QString()},
                      TControlCase{"Escape", QStringLiteral("\x1B"), QString()},
                      TControlCase{"Delete", QStringLiteral("\x7F"), QString()},
                      TControlCase{"NextLine", QStringLiteral("\u0085"), QStringLiteral("\n")},
                      TControlCase{"LineSeparator", QStringLiteral("\u2028"), QStringLiteral("\n")},
                      TControlCase{"ParagraphSeparator", QStringLiteral("\u2029"), QStringLiteral("\n")},
                      TControlCase{"LoneCarriageReturn", QStringLiteral("\r"), QStringLiteral("\n")},
                      TControlCase{"LineFeed", QStringLiteral("\n"), QStringLiteral("\n")},
                      TControlCase{"TabStays", QStringLiteral("\t"), QStringLiteral("\t")}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// A vCard file with an odd BEGIN or END line, and the property names of the one card it must read
// as.
struct TDelimiterCase
{
    const char* Name;
    QByteArray Data;
    /// Properties of the one card read.
    QStringList Names;
};

void PrintTo(const TDelimiterCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TVCardDelimiters : public ::testing::TestWithParam<TDelimiterCase>
{
};

// The names read must match the expected ones and must survive a write and a second read, so the
// writer never produces a line the reader takes as a card boundary.
TEST_P(TVCardDelimiters, MeanTheSameAfterARoundTrip)
{
    const QList<TVCard> cards = ReadVCards(GetParam().Data);
    ASSERT_EQ(cards.size(), 1);
    QStringList names;
    for (const TVCardProperty& property : cards.first().Properties)
        names << property.Name;
    EXPECT_EQ(names, GetParam().Names);
    const QList<TVCard> again = ReadVCards(WriteVCard(cards.first()));
    ASSERT_EQ(again.size(), 1);
    QStringList namesAgain;
    for (const TVCardProperty& property : again.first().Properties)
        namesAgain << property.Name;
    EXPECT_EQ(namesAgain, names);
}

// The cases expect a control character inside or after END:VCARD to still end the card, leaving
// later lines outside any card. END with a group or a parameter is an ordinary property named END,
// and a stray line before BEGIN is ignored.
INSTANTIATE_TEST_SUITE_P(
    Files, TVCardDelimiters,
    ::testing::Values(TDelimiterCase{"VerticalTabAfterEnd", "BEGIN:VCARD\nEND\v:VCARD\nEND:VCARD", {}},
                      TDelimiterCase{"ControlInEnd", "BEGIN:VCARD\nFN:a\nE\x01ND:VCARD\nNOTE:b\nEND:VCARD", {"FN"}},
                      TDelimiterCase{"ControlAfterTheValue", "BEGIN:VCARD\nEND:VCARD\x0B\nFN:x\nEND:VCARD", {}},
                      TDelimiterCase{"PaddedLowerCase", "Begin:VCard \r\nFN:a\r\nend:vcard\t\r\n", {"FN"}},
                      TDelimiterCase{"EndInAGroupIsAProperty", "BEGIN:VCARD\nx.END:VCARD\nEND:VCARD", {"END"}},
                      TDelimiterCase{"EndWithAParameterIsAProperty", "BEGIN:VCARD\nEND;X=1:VCARD\nEND:VCARD", {"END"}},
                      TDelimiterCase{"QuotedColonBetweenCards", "\"a:b\"\nBEGIN:VCARD\nFN:a\nEND:VCARD", {"FN"}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// A card with no END, or a line with no colon inside a card, throws; text with no BEGIN gives no
// cards and does not throw. The last case shows BEGIN padded with a tab is still taken as BEGIN,
// and inside an open card it throws.
TEST(TVCard, BrokenFilesRaise)
{
    EXPECT_THROW_MSG((void)ReadVCards("BEGIN:VCARD\r\nFN:x\r\n"), EVCardError,
                     QStringLiteral("Ungültige vCard-Datei: END:VCARD fehlt"));
    EXPECT_THROW_MSG((void)ReadVCards("BEGIN:VCARD\r\nno colon here\r\nEND:VCARD\r\n"), EVCardError,
                     QStringLiteral("Ungültige vCard-Datei: Zeile ohne Doppelpunkt"));
    EXPECT_TRUE(ReadVCards("just text\n").isEmpty());
    EXPECT_THROW_MSG((void)ReadVCards("BEGIN:VCARD\r\nFN:x\r\nBEGIN\t:VCARD\r\nEND:VCARD\r\n"), EVCardError,
                     QStringLiteral("Ungültige vCard-Datei: BEGIN:VCARD innerhalb einer Karte"));
}

struct TPaddedEndCase
{
    const char* Name;
    QByteArray Data;
    /// The properties of the one card read.
    QStringList Names;
};

class TVCardPaddedEnd : public ::testing::TestWithParam<TPaddedEndCase>
{
};

// What is read writes back and reads again the same, also where a name is padded with blanks.
TEST_P(TVCardPaddedEnd, ReadsTheCardAsItWritesItBack)
{
    const QList<TVCard> cards = ReadVCards(GetParam().Data);
    ASSERT_EQ(cards.size(), 1);
    QStringList names;
    for (const TVCardProperty& property : cards.first().Properties)
        names.append(property.Name);
    EXPECT_EQ(names, GetParam().Names);
    // The second read must keep as many properties as the first, so padding the reader took as END
    // is not written back as a property.
    const QList<TVCard> again = ReadVCards(WriteVCard(cards.first()));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first().Properties.size(), cards.first().Properties.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cards, TVCardPaddedEnd,
    ::testing::Values(
        TPaddedEndCase{"EndPaddedWithATab", "BEGIN:VCARD\r\nFN:x\r\nEND\t:VCARD\r\n", {QStringLiteral("FN")}},
        TPaddedEndCase{
            "EndPaddedWithAVerticalTab", "BEGIN:VCARD\r\nFN:x\r\nEND\v:VCARD\r\nEND:VCARD\r\n", {QStringLiteral("FN")}},
        TPaddedEndCase{"EndInLowerCasePadded", "BEGIN:VCARD\r\nFN:x\r\nend :vcard \r\n", {QStringLiteral("FN")}},
        // A blank after the colon spoils the value as padding spoils the name: it ends the card, for the reader
        // as for the writer.
        TPaddedEndCase{"BlankAfterTheColonEndsTheCard", "BEGIN:VCARD\r\nEND: VCARD\r\nEND:VCARD\r\n", {}},
        TPaddedEndCase{
            "GroupedEndIsAProperty", "BEGIN:VCARD\r\nitem1.END:VCARD\r\nEND:VCARD\r\n", {QStringLiteral("END")}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Splitting the category text

struct TSplitCase
{
    const char* Name;
    QString Text;
    QStringList Expected;
};

class TSplitDelimited : public ::testing::TestWithParam<TSplitCase>
{
};

// The list starts with a stale entry to show the call clears it first; the return value must equal
// the number of entries it leaves.
TEST_P(TSplitDelimited, SplitsAtUnquotedDelimiters)
{
    QStringList list{QStringLiteral("stale")};
    EXPECT_EQ(SplitDelimitedText(GetParam().Text, list, QLatin1Char(';'), true, QLatin1Char('"')),
              GetParam().Expected.size());
    EXPECT_EQ(list, GetParam().Expected);
}

// The cases expect blanks trimmed, empty entries dropped, a ';' kept inside quotes, and a doubled
// quote inside quotes read as one quote.
INSTANTIATE_TEST_SUITE_P(
    Texts, TSplitDelimited,
    ::testing::Values(
        TSplitCase{"Empty", QString(), {}},
        TSplitCase{"TwoEntries",
                   QStringLiteral("1=Kunden;2=Lieferanten"),
                   {QStringLiteral("1=Kunden"), QStringLiteral("2=Lieferanten")}},
        TSplitCase{"EmptyEntriesDropped", QStringLiteral(";1=A;;"), {QStringLiteral("1=A")}},
        TSplitCase{"BlanksTrimmed", QStringLiteral(" 1=A ; 2=B"), {QStringLiteral("1=A"), QStringLiteral("2=B")}},
        TSplitCase{
            "QuotedDelimiter", QStringLiteral("\"1=A;B\";2=C"), {QStringLiteral("1=A;B"), QStringLiteral("2=C")}},
        TSplitCase{"DoubledQuote", QStringLiteral("\"1=Der \"\"Club\"\"\""), {QStringLiteral("1=Der \"Club\"")}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The sync into the vCard folder

TEST_F(TAddressBookTest, RowsOfOneContactMakeOneContactWithEveryAddress)
{
    // All three rows carry id 7 and so make one contact. Its names come from the first row; the
    // second row's "ignored" names must not appear.
    TRow first = Person(QStringLiteral("7"), QStringLiteral("Anna"), QStringLiteral("Berg"));
    first.insert(QStringLiteral("AdrStreet"), QStringLiteral("Hauptstraße 1"));
    first.insert(QStringLiteral("AdrCity"), QStringLiteral("Hannover"));
    first.insert(QStringLiteral("AdrZip"), QStringLiteral("30159"));
    first.insert(QStringLiteral("AdrPhone1"), QStringLiteral("0511 123"));
    first.insert(QStringLiteral("AdrFax1"), QStringLiteral("0511 124"));
    first.insert(QStringLiteral("AdrEMail1"), QStringLiteral("anna@example.org"));
    TRow second = Person(QStringLiteral("7"), QStringLiteral("ignored"), QStringLiteral("ignored"));
    second.insert(QStringLiteral("AdrCity"), QStringLiteral("Zwickau"));
    second.insert(QStringLiteral("AdrMobile2"), QStringLiteral("0170 1"));
    // A row without an address gives no empty one.
    const TRow third = Person(QStringLiteral("7"), QString(), QString());

    // Three rows but one contact, hence 1.
    EXPECT_EQ(Sync({first, second, third}), 1);

    const QList<TVCard> contacts = CardsOfKind(FFolder, QStringLiteral("individual"));
    ASSERT_EQ(contacts.size(), 1);
    const TVCard& card = contacts.first();
    EXPECT_EQ(card.Text(QStringLiteral("FN")), QStringLiteral("Anna Berg"));
    EXPECT_EQ(card.Find(QStringLiteral("N"))->Value, QStringLiteral("Berg;Anna;;;"));
    const QList<const TVCardProperty*> addresses = card.All(QStringLiteral("ADR"));
    ASSERT_EQ(addresses.size(), 2);
    // ADR follows the vCard order of post box, extended address, street, city, region, postal code
    // and country; one ADR per row that has an address, in row order.
    EXPECT_EQ(addresses.at(0)->Value, QStringLiteral(";;Hauptstraße 1;Hannover;;30159;"));
    EXPECT_EQ(addresses.at(1)->Value, QStringLiteral(";;;Zwickau;;;"));
    // Phones come ordered by kind across all rows: the first row's phone, then the second row's
    // mobile, then the first row's fax.
    const QList<const TVCardProperty*> phones = card.All(QStringLiteral("TEL"));
    ASSERT_EQ(phones.size(), 3);
    EXPECT_EQ(phones.at(0)->Value, QStringLiteral("0511 123"));
    EXPECT_EQ(phones.at(1)->Value, QStringLiteral("0170 1"));
    EXPECT_EQ(phones.at(2)->Value, QStringLiteral("0511 124"));
    EXPECT_EQ(card.Text(QStringLiteral("EMAIL")), QStringLiteral("anna@example.org"));
    // A person's card carries no ORG.
    EXPECT_EQ(card.Find(QStringLiteral("ORG")), nullptr);
}

struct TCardCase
{
    const char* Name;
    TRow Row;
    /// The card's lines as written, UID and REV left out.
    QStringList Lines;
};

// Combines the fixture's folder and Sync with one card case as the parameter.
class TAddressBookCard : public TAddressBookTest, public ::testing::WithParamInterface<TCardCase>
{
};

TEST_P(TAddressBookCard, IsWrittenAsAddressBookProgramsExpectIt)
{
    EXPECT_EQ(Sync({GetParam().Row}), 1);

    // Group cards are removed because every sync also writes at least the group of all contacts.
    QList<TVCard> cards = CardsIn(FFolder);
    cards.removeIf([](const TVCard& ACard) { return ACard.Text(QStringLiteral("KIND")) == QLatin1String("group"); });
    ASSERT_EQ(cards.size(), 1);
    QStringList lines;
    // Each property is rebuilt as NAME;PARAMS:VALUE. UID and REV are skipped because they differ
    // from run to run.
    for (const TVCardProperty& property : cards.first().Properties) {
        if (property.Name == QLatin1String("UID") || property.Name == QLatin1String("REV"))
            continue;
        lines.append((QStringList{property.Name} + property.Params).join(QLatin1Char(';')) + QLatin1Char(':') +
                     property.Value);
    }
    EXPECT_EQ(lines, GetParam().Lines) << lines.join(QLatin1Char('\n')).toStdString();
}

// The expected lines show the order VERSION, PRODID, KIND, FN, N, then ADR, TEL and EMAIL. The
// first number and the first address get PREF=1. A person's entries are TYPE=home and a company's
// TYPE=work, with fax as "home,fax" or "work,fax". A company's FN and ORG join OKName1 and OKName2
// with a blank. A company whose only number is a fax gets PREF=1 on that fax.
INSTANTIATE_TEST_SUITE_P(
    Contacts, TAddressBookCard,
    ::testing::Values(
        TCardCase{"Person",
                  With(Person(QStringLiteral("1"), QStringLiteral("Anna"), QStringLiteral("Berg")),
                       {{QStringLiteral("AdrStreet"), QStringLiteral("Hauptstraße 1")},
                        {QStringLiteral("AdrZip"), QStringLiteral("30159")},
                        {QStringLiteral("AdrCity"), QStringLiteral("Hannover")},
                        {QStringLiteral("AdrCountry"), QStringLiteral("Deutschland")},
                        {QStringLiteral("AdrFax1"), QStringLiteral("0511 124")},
                        {QStringLiteral("AdrMobile1"), QStringLiteral("0170 1")},
                        {QStringLiteral("AdrPhone2"), QStringLiteral("0511 123")},
                        {QStringLiteral("AdrEMail1"), QStringLiteral("anna@example.org")},
                        {QStringLiteral("AdrEMail2"), QStringLiteral("a.berg@example.org")}}),
                  {QStringLiteral("VERSION:4.0"), QStringLiteral("PRODID:-//Quenor//Adressbuch//DE"),
                   QStringLiteral("KIND:individual"), QStringLiteral("FN:Anna Berg"), QStringLiteral("N:Berg;Anna;;;"),
                   QStringLiteral("ADR;TYPE=home:;;Hauptstraße 1;Hannover;;30159;Deutschland"),
                   QStringLiteral("TEL;VALUE=text;PREF=1;TYPE=home:0511 123"),
                   QStringLiteral("TEL;VALUE=text;TYPE=cell:0170 1"),
                   QStringLiteral("TEL;VALUE=text;TYPE=home,fax:0511 124"),
                   QStringLiteral("EMAIL;PREF=1;TYPE=home:anna@example.org"),
                   QStringLiteral("EMAIL;TYPE=home:a.berg@example.org")}},
        TCardCase{"Company",
                  With(Company(QStringLiteral("2"), QStringLiteral("Alpha"), QStringLiteral("GmbH")),
                       {{QStringLiteral("AdrStreet"), QStringLiteral("Industrieweg 5")},
                        {QStringLiteral("AdrCity"), QStringLiteral("Köln")},
                        {QStringLiteral("AdrFax1"), QStringLiteral("0221 2")},
                        {QStringLiteral("AdrPhone1"), QStringLiteral("0221 1")},
                        {QStringLiteral("AdrMobile2"), QStringLiteral("0170 2")},
                        {QStringLiteral("AdrEMail2"), QStringLiteral("info@alpha.de")}}),
                  {QStringLiteral("VERSION:4.0"), QStringLiteral("PRODID:-//Quenor//Adressbuch//DE"),
                   QStringLiteral("KIND:org"), QStringLiteral("FN:Alpha GmbH"), QStringLiteral("X-ABSHOWAS:COMPANY"),
                   QStringLiteral("ORG:Alpha GmbH"), QStringLiteral("ADR;TYPE=work:;;Industrieweg 5;Köln;;;"),
                   QStringLiteral("TEL;VALUE=text;PREF=1;TYPE=work:0221 1"),
                   QStringLiteral("TEL;VALUE=text;TYPE=cell:0170 2"),
                   QStringLiteral("TEL;VALUE=text;TYPE=work,fax:0221 2"),
                   QStringLiteral("EMAIL;PREF=1;TYPE=work:info@alpha.de")}},
        TCardCase{"CompanyWithOneNameAndOnlyAFax",
                  With(Company(QStringLiteral("3"), QStringLiteral("Alpha")),
                       {{QStringLiteral("AdrFax2"), QStringLiteral("0221 2")}}),
                  {QStringLiteral("VERSION:4.0"), QStringLiteral("PRODID:-//Quenor//Adressbuch//DE"),
                   QStringLiteral("KIND:org"), QStringLiteral("FN:Alpha"), QStringLiteral("X-ABSHOWAS:COMPANY"),
                   QStringLiteral("ORG:Alpha"), QStringLiteral("TEL;VALUE=text;PREF=1;TYPE=work,fax:0221 2")}},
        TCardCase{"CompanyWithAContactPerson",
                  With(Company(QStringLiteral("4"), QStringLiteral("Beta"), QStringLiteral("AG")),
                       {{QStringLiteral("FirstName"), QStringLiteral("Max")},
                        {QStringLiteral("LastName"), QStringLiteral("Muster")}}),
                  {QStringLiteral("VERSION:4.0"), QStringLiteral("PRODID:-//Quenor//Adressbuch//DE"),
                   QStringLiteral("KIND:org"), QStringLiteral("FN:Beta AG"), QStringLiteral("N:Muster;Max;;;"),
                   QStringLiteral("X-ABSHOWAS:COMPANY"), QStringLiteral("ORG:Beta AG"),
                   QStringLiteral("TITLE:Zentrale")}},
        TCardCase{"PersonWithALastNameOnly",
                  Person(QStringLiteral("5"), QString(), QStringLiteral("Berg")),
                  {QStringLiteral("VERSION:4.0"), QStringLiteral("PRODID:-//Quenor//Adressbuch//DE"),
                   QStringLiteral("KIND:individual"), QStringLiteral("FN:Berg"), QStringLiteral("N:Berg;;;;")}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TAddressBookTest, CategoriesBecomeGroupsMadeOnceAndShared)
{
    // Categories are ';'-separated "id=name" entries; three contacts are synced, so the result is
    // 3.
    EXPECT_EQ(Sync({Person(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("A"),
                           QStringLiteral("1=Kunden;2=Lieferanten")),
                    Person(QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("1=Kunden")),
                    Person(QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("ohne"))}),
              3);

    const QList<TVCard> groups = CardsOfKind(FFolder, QStringLiteral("group"));
    // Four groups: all contacts, Kunden, Lieferanten, and the one for the entry "ohne".
    ASSERT_EQ(groups.size(), 4);
    // Gives -1 for a missing group, so a missing group fails as a wrong count rather than a null
    // dereference.
    const auto members = [&](const QString& AName) {
        const TVCard* group = GroupNamed(groups, AName);
        return group != nullptr ? group->All(QStringLiteral("MEMBER")).size() : -1;
    };
    EXPECT_EQ(members(QStringLiteral("Tav_Alle_Kontakte")), 3);
    EXPECT_EQ(members(QStringLiteral("Tav_Kunden")), 2);
    EXPECT_EQ(members(QStringLiteral("Tav_Lieferanten")), 1);
    EXPECT_EQ(members(QStringLiteral("Tav_")), 1); // an entry without "=" has an empty name
    // Members name contacts by their UID.
    const QString member = GroupNamed(groups, QStringLiteral("Tav_Lieferanten"))->Text(QStringLiteral("MEMBER"));
    const QList<TVCard> contacts = CardsOfKind(FFolder, QStringLiteral("individual"));
    EXPECT_TRUE(std::any_of(contacts.begin(), contacts.end(),
                            [&](const TVCard& AContact) { return AContact.Text(QStringLiteral("UID")) == member; }));
}

TEST_F(TAddressBookTest, ContactDataWithControlCharactersMakesCleanFiles)
{
    // The same string goes into both names, the category, the street and the e-mail. It holds
    // U+2028 and U+0085, which count as line breaks, and \v, NUL and \f, which are dropped.
    const QString hostile = QStringLiteral("Ann\u2028END:VCARD\u0085BEGIN:VCARD\vX") + QChar(0) + QStringLiteral("\f");
    EXPECT_EQ(Sync({With(Person(QStringLiteral("1"), hostile, hostile, QStringLiteral("1=") + hostile),
                         {{QStringLiteral("AdrStreet"), hostile}, {QStringLiteral("AdrEMail1"), hostile}})}),
              1);
    const QMap<QString, QByteArray> files = FilesIn(FFolder);
    // Three files: the contact, the group of all contacts, and the group named after the hostile
    // category.
    ASSERT_EQ(files.size(), 3);
    for (auto it = files.begin(); it != files.end(); ++it)
        EXPECT_FALSE(HasControlCharacter(it.value())) << it.key().toStdString();
    const QList<TVCard> contacts = CardsOfKind(FFolder, QStringLiteral("individual"));
    ASSERT_EQ(contacts.size(), 1);
    // Both line-break characters read back as "\n" inside FN, so the text "END:VCARD" stays part
    // of the value.
    EXPECT_TRUE(contacts.first().Text(QStringLiteral("FN")).contains(QStringLiteral("\nEND:VCARD\nBEGIN:VCARD")));
}

TEST_F(TAddressBookTest, OneSyncMakesABoundedNumberOfGroups)
{
    QStringList categories;
    for (int i = 0; i < 3000; ++i)
        categories << QStringLiteral("%1=Kategorie %1").arg(i);
    // Clears earlier log lines, so the check below sees only this sync's message.
    ClearLoggedLines();
    EXPECT_EQ(
        Sync({Person(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("A"), categories.join(';')),
              Person(QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("1=Kategorie 1"))}),
        2);
    // Two contacts and the groups up to the bound, "Tav_Alle_Kontakte" among them.
    EXPECT_EQ(FilesIn(FFolder).size(), 2 + cMaxSyncGroups);
    const QList<TVCard> groups = CardsOfKind(FFolder, QStringLiteral("group"));
    ASSERT_NE(GroupNamed(groups, QStringLiteral("Tav_Kategorie 1")), nullptr);
    // "Kategorie 1" is among the groups kept, and holds both contacts.
    EXPECT_EQ(GroupNamed(groups, QStringLiteral("Tav_Kategorie 1"))->All(QStringLiteral("MEMBER")).size(), 2);
    EXPECT_TRUE(LoggedLines().contains(
        QStringLiteral("Adressbuch-Synchronisierung: 0 Kontakte und %1 Gruppen über der Grenze von %2 Kontakten und "
                       "%3 Gruppen nicht übernommen")
            .arg(3000 - (cMaxSyncGroups - 1))
            .arg(cMaxSyncContacts)
            .arg(cMaxSyncGroups)))
        << LoggedLines().join('\n').toStdString();
}

TEST_F(TAddressBookTest, SecondSyncReplacesAndEmptyListClears)
{
    const QList<TRow> rows{Person(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("1=K")),
                           Person(QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("B"))};
    // Two contacts synced give 2; a second sync of the same rows must leave as many card files,
    // not add to them.
    EXPECT_EQ(Sync(rows), 2);
    const qsizetype filesAfterFirst = CardsIn(FFolder).size();
    EXPECT_EQ(Sync(rows), 2);
    EXPECT_EQ(CardsIn(FFolder).size(), filesAfterFirst);
    EXPECT_EQ(CardsOfKind(FFolder, QStringLiteral("individual")).size(), 2);

    // An empty answer removes every synced card, the group of all contacts included, and a clear
    // on the now empty folder reports 0.
    EXPECT_EQ(Sync({}), 0);
    EXPECT_TRUE(CardsIn(FFolder).isEmpty());
    TVCardAddressBook book(FFolder);
    EXPECT_EQ(ClearSyncedContacts(book, QLatin1String(cAddressBookGroupPrefix)), 0);
}

TEST_F(TAddressBookTest, UnknownContactTypeChangesNothing)
{
    // This first Sync clears and writes A; the call below skips the fixture and syncs directly,
    // without clearing first.
    EXPECT_EQ(Sync({Person(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("A"))}), 1);
    const QList<TVCard> before = CardsIn(FFolder);

    TRow bad = Person(QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("C"));
    bad.insert(QStringLiteral("Typ"), QStringLiteral("2"));
    TVCardAddressBook book(FFolder);
    // Typ "2" is neither person nor company. The throw must come before anything is written: B,
    // though in a valid row before the bad one, never appears, and A stays.
    EXPECT_THROW_MSG(
        SyncContactsToAddressBook(
            book, *SyncTable({Person(QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("B")), bad})),
        Exception, QStringLiteral("ContactType-Wert unbekannt: 2"));
    EXPECT_EQ(CardsIn(FFolder).size(), before.size());
    EXPECT_EQ(CardsOfKind(FFolder, QStringLiteral("individual")).first().Text(QStringLiteral("FN")),
              QStringLiteral("A A"));
}

TEST_F(TAddressBookTest, ListSyncWithAnUnknownContactTypeClearsNothing)
{
    // Same check for SyncAddressBookFromList, which replaces the synced contacts by itself: the
    // failing list must not clear A either.
    EXPECT_EQ(Sync({Person(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("A"))}), 1);
    const QList<TVCard> before = CardsIn(FFolder);
    TRow bad = Person(QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("C"));
    bad.insert(QStringLiteral("Typ"), QStringLiteral("2"));
    std::unique_ptr<TMemTable> table =
        SyncTable({Person(QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("B")), bad});

    TVCardAddressBook book(FFolder);
    EXPECT_THROW_MSG(SyncAddressBookFromList(book, *table), Exception, QStringLiteral("ContactType-Wert unbekannt: 2"));

    EXPECT_EQ(CardsIn(FFolder).size(), before.size());
    EXPECT_EQ(CardsOfKind(FFolder, QStringLiteral("individual")).first().Text(QStringLiteral("FN")),
              QStringLiteral("A A"));
}

struct TBadAnswerCase
{
    const char* Name;
    QList<TRow> Rows;
    QString MissingColumn;
    QString BinaryColumn;
    QString Message;
};

class TAddressBookBadAnswer : public TAddressBookTest, public ::testing::WithParamInterface<TBadAnswerCase>
{
};

TEST_P(TAddressBookBadAnswer, LeavesTheFolderByteForByteAsItWas)
{
    // Two contacts and the groups of all contacts and of Kunden: four files to compare against
    // afterwards.
    EXPECT_EQ(Sync({Person(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("1=Kunden")),
                    Person(QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("B"))}),
              2);
    const QMap<QString, QByteArray> before = FilesIn(FFolder);
    ASSERT_EQ(before.size(), 4);
    const TBadAnswerCase& c = GetParam();
    const std::unique_ptr<TMemTable> table = SyncTable(c.Rows, c.MissingColumn, c.BinaryColumn);

    TVCardAddressBook book(FFolder);
    // Whichever way the answer is bad, the throw carries its message and FilesIn must equal the
    // earlier map byte for byte: nothing written, nothing removed.
    EXPECT_THROW_MSG(SyncAddressBookFromList(book, *table), Exception, c.Message);

    EXPECT_EQ(FilesIn(FFolder), before);
}

// A missing column or a column of bytes is caught before any row is used. An unknown type in the
// last row is caught after a valid row was already read. Rows count from 1, so the row without
// BoldSync_ID is "Zeile 2".
INSTANTIATE_TEST_SUITE_P(
    Answers, TAddressBookBadAnswer,
    ::testing::Values(TBadAnswerCase{"MissingColumn",
                                     {Person(QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("C"))},
                                     QStringLiteral("AdrFax2"),
                                     {},
                                     QStringLiteral("Feld 'AdrFax2' nicht gefunden")},
                      TBadAnswerCase{"BinaryColumn",
                                     {Person(QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("C"))},
                                     {},
                                     QStringLiteral("FirstName"),
                                     QStringLiteral("Feld 'FirstName' enthält keinen Text")},
                      TBadAnswerCase{"UnknownTypeInTheLastRow",
                                     {Person(QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("C")),
                                      With(Person(QStringLiteral("4"), QStringLiteral("D"), QStringLiteral("D")),
                                           {{QStringLiteral("Typ"), QStringLiteral("2")}})},
                                     {},
                                     {},
                                     QStringLiteral("ContactType-Wert unbekannt: 2")},
                      TBadAnswerCase{"RowWithoutSyncId",
                                     {Person(QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("C")),
                                      Person(QString(), QStringLiteral("D"), QStringLiteral("D"))},
                                     {},
                                     {},
                                     QStringLiteral("Kontakt ohne BoldSync_ID in Zeile 2")}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TAddressBookTest, ListSyncOfAnAnswerWithoutColumnsRemovesTheSyncedContacts)
{
    EXPECT_EQ(Sync({Person(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("A"))}), 1);
    // A table with no columns at all counts as an empty list: it returns 0 and removes the synced
    // cards, unlike an answer missing one column, which throws.
    TMemTable empty;
    TVCardAddressBook book(FFolder);
    EXPECT_EQ(SyncAddressBookFromList(book, empty), 0);
    EXPECT_TRUE(CardsIn(FFolder).isEmpty());
}

TEST_F(TAddressBookTest, ListSyncKeepsTheRowsOfAContactTogetherWhateverTheListsOrder)
{
    TRow first = Person(QStringLiteral("P1"), QStringLiteral("Anna"), QStringLiteral("Berg"));
    first.insert(QStringLiteral("AdrCity"), QStringLiteral("Hannover"));
    TRow second = first;
    second.insert(QStringLiteral("AdrCity"), QStringLiteral("Zwickau"));
    TRow other = Person(QStringLiteral("P2"), QStringLiteral("Bernd"), QStringLiteral("Berg"));
    other.insert(QStringLiteral("AdrCity"), QStringLiteral("Köln"));
    std::unique_ptr<TMemTable> table = SyncTable({first, second, other});
    // The list shows the rows by city: Anna's two addresses are no longer next to each other.
    table->SetIndexFieldNames(QStringLiteral("AdrCity"));
    table->SetRecNo(1);

    TVCardAddressBook book(FFolder);
    EXPECT_EQ(SyncAddressBookFromList(book, *table), 2);

    const QList<TVCard> contacts = CardsOfKind(FFolder, QStringLiteral("individual"));
    ASSERT_EQ(contacts.size(), 2);
    for (const TVCard& card : contacts)
        EXPECT_EQ(card.All(QStringLiteral("ADR")).size(),
                  card.Text(QStringLiteral("FN")) == QLatin1String("Anna Berg") ? 2 : 1);
    // The sync walks the rows itself; the table's index and current record must be left as the
    // caller had them.
    EXPECT_EQ(table->IndexFieldNames(), QStringLiteral("AdrCity"));
    EXPECT_EQ(table->RecNo(), 1);
}

namespace {
// A fixed UTC time; any file whose modification time differs from it was written after DateBack.
const QDateTime cLongAgo(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC);

/// Dates every file of the folder back, so that a later write shows.
void DateBack(const QString& AFolder)
{
    const QDir dir(AFolder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        // The file is opened because QFile::setFileTime needs an open file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(cLongAgo, QFileDevice::FileModificationTime));
    }
}

/// The files written since DateBack.
QStringList Written(const QString& AFolder)
{
    QStringList written;
    const QDir dir(AFolder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (QFileInfo(dir.filePath(name)).lastModified() != cLongAgo)
            written.append(name);
    }
    return written;
}

/// The file name of the card with that FN.
QString FileOf(const QString& AFolder, const QString& AName)
{
    const QDir dir(AFolder);
    for (const QString& name : dir.entryList({QStringLiteral("*.vcf")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<TVCard> cards = ReadVCards(file.readAll());
        if (cards.size() == 1 && cards.first().Text(QStringLiteral("FN")) == AName)
            return name;
    }
    return {};
}
} // namespace

TEST_F(TAddressBookTest, UnchangedCardsAreNotWrittenAgainAndChangedOnesKeepTheirUidAndFile)
{
    // Two persons in Kunden and one company: three cards plus the groups of all contacts and of
    // Kunden, five files in all.
    QList<TRow> rows{
        With(Person(QStringLiteral("P1"), QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("1=Kunden")),
             {{QStringLiteral("AdrPhone1"), QStringLiteral("0511 1")}}),
        Person(QStringLiteral("P2"), QStringLiteral("Bernd"), QStringLiteral("Berg"), QStringLiteral("1=Kunden")),
        Company(QStringLiteral("F1"), QStringLiteral("Alpha"), QStringLiteral("GmbH"))};
    {
        TVCardAddressBook book(FFolder);
        ASSERT_EQ(SyncAddressBookFromList(book, *SyncTable(rows)), 3);
    }
    const QMap<QString, QByteArray> first = FilesIn(FFolder);
    ASSERT_EQ(first.size(), 5);
    const QString anna = FileOf(FFolder, QStringLiteral("Anna Berg"));
    const QString bernd = FileOf(FFolder, QStringLiteral("Bernd Berg"));
    const QString all = FileOf(FFolder, QStringLiteral("Tav_Alle_Kontakte"));
    const QString customers = FileOf(FFolder, QStringLiteral("Tav_Kunden"));
    ASSERT_FALSE(anna.isEmpty() || bernd.isEmpty() || all.isEmpty() || customers.isEmpty());
    const QString annasUid = ReadVCards(first.value(anna)).first().Text(QStringLiteral("UID"));
    DateBack(FFolder);

    // The same contacts, sent in another order, by a book of a new run of the program.
    {
        TVCardAddressBook book(FFolder);
        ASSERT_EQ(SyncAddressBookFromList(book, *SyncTable({rows.at(2), rows.at(1), rows.at(0)})), 3);
    }
    // The same data in another order must give the same bytes, REV included, and must not touch
    // any file.
    EXPECT_EQ(FilesIn(FFolder), first);
    EXPECT_EQ(Written(FFolder), QStringList());

    // A new number: Anna's card alone is written again, in its own file under its own UID.
    rows[0].insert(QStringLiteral("AdrPhone1"), QStringLiteral("0511 2"));
    {
        TVCardAddressBook book(FFolder);
        ASSERT_EQ(SyncAddressBookFromList(book, *SyncTable(rows)), 3);
    }
    EXPECT_EQ(Written(FFolder), QStringList{anna});
    // Same file names as before: the changed card is rewritten in place, not added under a new
    // name.
    EXPECT_EQ(FilesIn(FFolder).keys(), first.keys());
    const QList<TVCard> cards = ReadVCards(FilesIn(FFolder).value(anna));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.first().Text(QStringLiteral("TEL")), QStringLiteral("0511 2"));
    EXPECT_EQ(cards.first().Text(QStringLiteral("UID")), annasUid);
    DateBack(FFolder);

    // Bernd has gone: his card goes, and the groups he was in are written without him.
    rows.removeAt(1);
    {
        TVCardAddressBook book(FFolder);
        ASSERT_EQ(SyncAddressBookFromList(book, *SyncTable(rows)), 2);
    }
    // Written lists names in directory order, sorted by name, so the expected names are sorted
    // too.
    QStringList expected{all, customers};
    expected.sort();
    EXPECT_EQ(Written(FFolder), expected);
    EXPECT_FALSE(FilesIn(FFolder).contains(bernd));
    // Anna, Alpha and the two groups remain.
    EXPECT_EQ(FilesIn(FFolder).size(), 4);
}

TEST_F(TAddressBookTest, ASyncDecidedBeforeAClearDoesNotBringTheContactsBack)
{
    const std::unique_ptr<TMemTable> table =
        SyncTable({Person(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("A"))});
    TVCardAddressBook book(FFolder);
    ASSERT_EQ(SyncAddressBookFromList(book, *table), 1);
    // The clear count taken when the sync was decided; a clear made afterwards must win over that
    // sync.
    const uint64_t decided = AddressBookClearCount();

    EXPECT_EQ(ClearAddressBook(book), 1);
    // -1 tells the caller the sync was dropped because a clear came after it was decided.
    EXPECT_EQ(SyncAddressBookFromListUnlessCleared(book, *table, decided), -1);
    EXPECT_TRUE(FilesIn(FFolder).isEmpty());

    // One decided after the clear runs.
    EXPECT_EQ(SyncAddressBookFromListUnlessCleared(book, *table, AddressBookClearCount()), 1);
    EXPECT_EQ(CardsOfKind(FFolder, QStringLiteral("individual")).size(), 1);
}

TEST_F(TAddressBookTest, EmptyPrefixIsRefused)
{
    TVCardAddressBook book(FFolder);
    // An empty prefix throws instead of clearing.
    EXPECT_THROW_MSG(ClearSyncedContacts(book, QString()), Exception, QStringLiteral("Keine Gruppenprefix angegeben"));
}

TEST_F(TAddressBookTest, CardsOfOthersSurviveSyncAndClear)
{
    ASSERT_TRUE(QDir().mkpath(FFolder));
    // The user's own contact, in a group that happens to carry the prefix, and a group card of another program.
    const QByteArray own = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:own\r\nFN:Eigener Kontakt\r\nEND:VCARD\r\n";
    const QByteArray group = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:grp\r\nKIND:group\r\nFN:Tav_Kunden\r\n"
                             "MEMBER:urn:uuid:own\r\nEND:VCARD\r\n";
    for (const auto& [name, data] : {std::pair{"own.vcf", own}, std::pair{"group.vcf", group}}) {
        QFile file(QDir(FFolder).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    EXPECT_EQ(Sync({Person(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("1=Kunden"))}),
              1);
    TVCardAddressBook book(FFolder);
    // Only the one synced contact is counted as cleared; both foreign cards must come back byte
    // for byte, and be the only files left.
    EXPECT_EQ(ClearAddressBook(book), 1);

    for (const auto& [name, data] : {std::pair{"own.vcf", own}, std::pair{"group.vcf", group}}) {
        QFile file(QDir(FFolder).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(file.readAll(), data) << name;
    }
    EXPECT_EQ(QDir(FFolder).entryList(QDir::Files).size(), 2);
}

TEST_F(TAddressBookTest, FilesAreOwnerOnly)
{
    EXPECT_EQ(Sync({Person(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("A"))}), 1);
    const QDir dir(FFolder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        // No file may be readable or writable by group or others.
        EXPECT_EQ(QFile::permissions(dir.filePath(name)) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                            QFileDevice::WriteGroup | QFileDevice::WriteOther),
                  QFileDevice::Permissions())
            << name.toStdString();
    }
}

TEST_F(TAddressBookTest, KhardListsTheSyncedContactsAsPeopleAndCompanies)
{
    const QString khard = QStandardPaths::findExecutable(QStringLiteral("khard"));
    // Skips rather than fails where khard is not installed.
    if (khard.isEmpty())
        GTEST_SKIP() << "khard is not installed (scripts/install-deps.sh installs it)";

    const TRow anna =
        With(Person(QStringLiteral("1"), QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("1=Kunden")),
             {{QStringLiteral("AdrFax1"), QStringLiteral("0511 654321")},
              {QStringLiteral("AdrPhone1"), QStringLiteral("0511 123456")},
              {QStringLiteral("AdrEMail1"), QStringLiteral("anna.berg@example.org")}});
    // The fax and the mobile number come first in the row; the company's main number is still its phone.
    const TRow alpha = With(Company(QStringLiteral("2"), QStringLiteral("Alpha"), QStringLiteral("GmbH")),
                            {{QStringLiteral("AdrFax1"), QStringLiteral("089 2")},
                             {QStringLiteral("AdrMobile1"), QStringLiteral("0170 999")},
                             {QStringLiteral("AdrPhone2"), QStringLiteral("089 1")},
                             {QStringLiteral("AdrEMail1"), QStringLiteral("info@alpha.de")}});
    EXPECT_EQ(Sync({anna, alpha}), 2);

    // A khard configuration pointing only at the synced folder; /bin/true as editor keeps khard
    // from opening an editor.
    const QString config = FDir.filePath(QStringLiteral("khard.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[addressbooks]\n[[quenor]]\npath = %1\n[general]\ndebug = no\ndefault_action = list\n"
                              "editor = /bin/true\nmerge_editor = /bin/true\n")
                   .arg(FFolder)
                   .toUtf8());
    file.close();

    // HOME is the temporary folder, so khard reads no configuration or cache from the user running
    // the tests.
    const auto run = [&](const QStringList& AArguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), FDir.path());
        process.setProcessEnvironment(env);
        process.start(khard, QStringList{QStringLiteral("-c"), config} + AArguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    };
    // Name, kind, main phone, main e-mail and organisation of each contact.
    const QStringList list = run({QStringLiteral("list"), QStringLiteral("--parsable"), QStringLiteral("--fields"),
                                  QStringLiteral("name,kind,phone,email,organisations")});
    // Finds the line that starts with the name and a tab, and splits it into its fields; empty
    // when there is none.
    const auto row = [&](const QString& AName) {
        for (const QString& line : list)
            if (line.startsWith(AName + QLatin1Char('\t')))
                return line.split(QLatin1Char('\t'));
        return QStringList();
    };
    const QStringList annaRow = row(QStringLiteral("Anna Berg"));
    ASSERT_EQ(annaRow.size(), 5) << list.join(u'|').toStdString();
    // Fields 1 to 3 are kind, main phone and main e-mail; a person's organisation field must be
    // empty.
    EXPECT_EQ(annaRow.mid(1, 3), (QStringList{QStringLiteral("individual"), QStringLiteral("home, pref=1: 0511 123456"),
                                              QStringLiteral("home, pref=1: anna.berg@example.org")}));
    EXPECT_TRUE(annaRow.at(4).isEmpty()) << annaRow.at(4).toStdString();
    const QStringList alphaRow = row(QStringLiteral("Alpha GmbH"));
    ASSERT_EQ(alphaRow.size(), 5) << list.join(u'|').toStdString();
    EXPECT_EQ(alphaRow.mid(1, 3), (QStringList{QStringLiteral("organisation"), QStringLiteral("work, pref=1: 089 1"),
                                               QStringLiteral("work, pref=1: info@alpha.de")}));
    EXPECT_TRUE(alphaRow.at(4).contains(QStringLiteral("Alpha GmbH"))) << alphaRow.at(4).toStdString();

    // Every number with its type.
    const QStringList phones = run({QStringLiteral("phone"), QStringLiteral("--parsable")});
    // khard must list every number with its type, the faxes and the company's mobile included.
    for (const char* expected :
         {"0511 123456\tAnna Berg\thome, pref=1", "0511 654321\tAnna Berg\thome, fax",
          "089 1\tAlpha GmbH\twork, pref=1", "0170 999\tAlpha GmbH\tcell", "089 2\tAlpha GmbH\twork, fax"})
        EXPECT_TRUE(phones.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                  << phones.join(u'\n').toStdString();
    const QStringList emails = run({QStringLiteral("email"), QStringLiteral("--parsable")});
    EXPECT_TRUE(emails.contains(QStringLiteral("anna.berg@example.org\tAnna Berg\thome, pref=1")))
        << emails.join(u'\n').toStdString();
    EXPECT_TRUE(emails.contains(QStringLiteral("info@alpha.de\tAlpha GmbH\twork, pref=1")))
        << emails.join(u'\n').toStdString();
}
