// Display names, plain extensions, program types, owner-only temporary files and the desktop opener.
#include "TestSupport.h"

#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "device/uFileActions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>

namespace {
int PosixMode(const QString& APath)
{
    // Zero-initialised; it is read only when stat succeeds.
    struct stat info
    {
    };
    // Masks out the file type and keeps the permission and special bits, so 0600 compares
    // directly. Returns -1 when stat fails.
    return ::stat(QFile::encodeName(APath).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

QString Repeat(const char16_t* AText, int ACount)
{
    // Repeats UTF-16 text, so an emoji adds two code units for each copy.
    return QString::fromUtf16(AText).repeated(ACount);
}

struct TNameCase
{
    const char* Name;
    QString Desc;
    QString Ext;
    QString Expected;
};

// gtest prints a parameter with this function in its messages, so a failure shows the case name
// instead of raw bytes.
void PrintTo(const TNameCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class DisplayFileNameTest : public testing::TestWithParam<TNameCase>
{
};

TEST_P(DisplayFileNameTest, SanitisesCutsAndAddsTheExtension)
{
    EXPECT_EQ(DisplayFileName(GetParam().Desc, GetParam().Ext), GetParam().Expected);
}

// The limits come from the cases themselves. The name is cut to 120 UTF-16 units and to 200 UTF-8
// bytes before the extension: 漢 takes 3 bytes, so 66 × 3 = 198 fits and 67 would need 201. 100 ä
// take exactly 200 bytes, and 50 emoji take 4 × 50 = 200. A cut never splits a surrogate pair or a
// letter from its accent. Leading dots and blanks go, format and control characters go, and an
// extension that is not plain is dropped.
INSTANTIATE_TEST_SUITE_P(
    Names, DisplayFileNameTest,
    testing::Values(
        TNameCase{"Plain", QStringLiteral("Rechnung 2024-117"), QStringLiteral(".pdf"),
                  QStringLiteral("Rechnung 2024-117.pdf")},
        TNameCase{"InvalidCharactersRemoved", QStringLiteral("a/b:c"), QStringLiteral(".pdf"),
                  QStringLiteral("abc.pdf")},
        TNameCase{"CutTo120BeforeTheExtension", QString(130, QLatin1Char('x')), QStringLiteral(".txt"),
                  QString(120, QLatin1Char('x')) + QStringLiteral(".txt")},
        TNameCase{"EmptyGivesDokument", QString(), QStringLiteral(".pdf"), QStringLiteral("Dokument.pdf")},
        TNameCase{"NothingLeftGivesDokument", QStringLiteral("/:*?"), QStringLiteral(".png"),
                  QStringLiteral("Dokument.png")},
        TNameCase{"DotsGiveDokument", QStringLiteral(".."), QStringLiteral(".pdf"), QStringLiteral("Dokument.pdf")},
        TNameCase{"PathInExtensionLeftOff", QStringLiteral("Vertrag"), QStringLiteral(".pdf/../../x"),
                  QStringLiteral("Vertrag")},
        TNameCase{"NoExtension", QStringLiteral("Notiz"), QString(), QStringLiteral("Notiz")},
        TNameCase{"Ascii120Stays", QString(120, QLatin1Char('x')), QStringLiteral(".pdf"),
                  QString(120, QLatin1Char('x')) + QStringLiteral(".pdf")},
        TNameCase{"CjkCutTo200Bytes", Repeat(u"漢", 120), QStringLiteral(".pdf"),
                  Repeat(u"漢", 66) + QStringLiteral(".pdf")},
        TNameCase{"TwoByteLettersExactlyAtTheByteLimit", Repeat(u"ä", 100), QStringLiteral(".txt"),
                  Repeat(u"ä", 100) + QStringLiteral(".txt")},
        TNameCase{"TwoByteLettersOneOverTheByteLimit", Repeat(u"ä", 101), QStringLiteral(".txt"),
                  Repeat(u"ä", 100) + QStringLiteral(".txt")},
        TNameCase{"EmojiCutByBytes", Repeat(u"😀", 60), QStringLiteral(".png"),
                  Repeat(u"😀", 50) + QStringLiteral(".png")},
        TNameCase{"SurrogatePairNotSplit", QString(119, QLatin1Char('x')) + QStringLiteral("😀"), QStringLiteral(".pdf"),
                  QString(119, QLatin1Char('x')) + QStringLiteral(".pdf")},
        TNameCase{"AccentStaysWithItsLetter", QString(119, QLatin1Char('x')) + QStringLiteral("e\u0301"),
                  QStringLiteral(".pdf"), QString(119, QLatin1Char('x')) + QStringLiteral(".pdf")},
        TNameCase{"AccentStaysWithItsLetterAtTheByteLimit", Repeat(u"漢", 66) + QStringLiteral("a\u0308"),
                  QStringLiteral(".pdf"), Repeat(u"漢", 66) + QStringLiteral(".pdf")},
        TNameCase{"WholeAccentedLettersKept", Repeat(u"a\u0308", 40), QStringLiteral(".pdf"),
                  Repeat(u"a\u0308", 40) + QStringLiteral(".pdf")},
        TNameCase{"ShellStartUpFileIsNotHidden", QStringLiteral(".bashrc"), QString(), QStringLiteral("bashrc")},
        TNameCase{"DotsAndBlanksInFrontGo", QStringLiteral(" \t. .profile"), QStringLiteral(".txt"),
                  QStringLiteral("profile.txt")},
        TNameCase{"OnlyDotsAndBlanksGiveDokument", QStringLiteral(" ... "), QStringLiteral(".txt"),
                  QStringLiteral("Dokument.txt")},
        TNameCase{"RightToLeftOverrideGoes", QStringLiteral("Rechnung_\u202Eexe.pdf"), QStringLiteral(".txt"),
                  QStringLiteral("Rechnung_exe.pdf.txt")},
        TNameCase{"InvisibleFormatCharactersGo",
                  QStringLiteral("\u200Ba\u200Db\u2066c\uFEFF") + QString::fromUcs4(U"\U000E0041"),
                  QStringLiteral(".pdf"), QStringLiteral("abc.pdf")},
        TNameCase{"FormatCharacterBeforeADotGoesFirst", QStringLiteral("\u200E.xsessionrc"), QString(),
                  QStringLiteral("xsessionrc")},
        TNameCase{"ControlCharactersGo", QStringLiteral("a\u007Fb\u0085c\u009Bd"), QStringLiteral(".pdf"),
                  QStringLiteral("abcd.pdf")}),
    [](const testing::TestParamInfo<TNameCase>& AInfo) { return std::string(AInfo.param.Name); });

class LongNameTest : public testing::TestWithParam<TNameCase>
{
};

// The extension used is ten characters, the longest the plain rule accepts. Name, extension and
// the added number must fit common file systems' 255-byte name limit; for example, 198 bytes of 漢
// plus "2" plus 11 bytes of extension make 210.
TEST_P(LongNameTest, TwoCopiesFitTheFileSystem)
{
    QTemporaryDir dir;
    const QString name = DisplayFileName(GetParam().Desc, GetParam().Ext);
    // The second copy carries the number that keeps it apart.
    const QString first = ReserveOwnerOnlyFile(dir.path(), name);
    const QString second = ReserveOwnerOnlyFile(dir.path(), name);
    EXPECT_EQ(QFileInfo(first).fileName(), name);
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).isFile());
    EXPECT_TRUE(QFileInfo(second).isFile());
    // The names on disk read back as written: nothing was cut inside a character.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QFileInfo(first).fileName(), QFileInfo(second).fileName()}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, LongNameTest,
    testing::Values(TNameCase{"Cjk", Repeat(u"漢", 120), QStringLiteral(".abcdefghij"), {}},
                    TNameCase{"Emoji", Repeat(u"😀", 120), QStringLiteral(".abcdefghij"), {}},
                    TNameCase{"CombiningAccents", Repeat(u"漢\u0301", 120), QStringLiteral(".abcdefghij"), {}},
                    TNameCase{"Ascii", QString(300, QLatin1Char('x')), QStringLiteral(".abcdefghij"), {}}),
    [](const testing::TestParamInfo<TNameCase>& AInfo) { return std::string(AInfo.param.Name); });

// Per the cases, a plain extension is a dot followed by 1 to 10 ASCII letters or digits, in any
// case.
struct TExtCase
{
    const char* Name;
    QString Ext;
    bool Plain;
    bool Executable;
};

void PrintTo(const TExtCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class FileTypeTest : public testing::TestWithParam<TExtCase>
{
};

TEST_P(FileTypeTest, TellsPlainExtensionsAndProgramTypes)
{
    EXPECT_EQ(IsPlainFileExtension(GetParam().Ext), GetParam().Plain);
    EXPECT_EQ(IsExecutableFileType(GetParam().Ext), GetParam().Executable);
}

INSTANTIATE_TEST_SUITE_P(Types, FileTypeTest,
                         testing::Values(TExtCase{"Pdf", QStringLiteral(".pdf"), true, false},
                                         TExtCase{"UpperCase", QStringLiteral(".PDF"), true, false},
                                         TExtCase{"Digits", QStringLiteral(".mp3"), true, false},
                                         TExtCase{"TenCharacters", QStringLiteral(".abcdefghij"), true, false},
                                         TExtCase{"ElevenCharacters", QStringLiteral(".abcdefghijk"), false, false},
                                         TExtCase{"NoDot", QStringLiteral("pdf"), false, false},
                                         TExtCase{"DotOnly", QStringLiteral("."), false, false},
                                         TExtCase{"Space", QStringLiteral(".p df"), false, false},
                                         TExtCase{"Umlaut", QStringLiteral(".ädf"), false, false},
                                         TExtCase{"Desktop", QStringLiteral(".desktop"), true, true},
                                         TExtCase{"Shell", QStringLiteral(".sh"), true, true},
                                         TExtCase{"Exe", QStringLiteral(".EXE"), true, true},
                                         TExtCase{"Jar", QStringLiteral(".jar"), true, true},
                                         TExtCase{"AppImage", QStringLiteral(".AppImage"), true, true}),
                         [](const testing::TestParamInfo<TExtCase>& AInfo) { return std::string(AInfo.param.Name); });

struct TOpenCase
{
    const char* Name;
    QString Ext;
    bool Openable;
};

void PrintTo(const TOpenCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class OpenableTypeTest : public testing::TestWithParam<TOpenCase>
{
};

TEST_P(OpenableTypeTest, OnlyDocumentTypesAreOpened)
{
    // The cases cover document types only; .desktop is a plain extension and is still refused.
    EXPECT_EQ(IsOpenableFileType(GetParam().Ext), GetParam().Openable);
}

INSTANTIATE_TEST_SUITE_P(
    Types, OpenableTypeTest,
    testing::Values(
        TOpenCase{"Pdf", QStringLiteral(".pdf"), true}, TOpenCase{"UpperCasePdf", QStringLiteral(".PDF"), true},
        TOpenCase{"Png", QStringLiteral(".png"), true}, TOpenCase{"Jpeg", QStringLiteral(".jpeg"), true},
        TOpenCase{"Text", QStringLiteral(".txt"), true}, TOpenCase{"Docx", QStringLiteral(".docx"), true},
        TOpenCase{"Xlsx", QStringLiteral(".xlsx"), true}, TOpenCase{"Odt", QStringLiteral(".odt"), true},
        TOpenCase{"Html", QStringLiteral(".html"), false}, TOpenCase{"Svg", QStringLiteral(".svg"), false},
        TOpenCase{"Tcsh", QStringLiteral(".tcsh"), false}, TOpenCase{"Pyz", QStringLiteral(".pyz"), false},
        TOpenCase{"PostScript", QStringLiteral(".ps"), false}, TOpenCase{"WordMacros", QStringLiteral(".docm"), false},
        TOpenCase{"ExcelMacros", QStringLiteral(".xlsm"), false}, TOpenCase{"OldWord", QStringLiteral(".doc"), false},
        TOpenCase{"Chm", QStringLiteral(".chm"), false}, TOpenCase{"Iso", QStringLiteral(".iso"), false},
        TOpenCase{"KDesktop", QStringLiteral(".kdesktop"), false},
        TOpenCase{"Directory", QStringLiteral(".directory"), false},
        TOpenCase{"Desktop", QStringLiteral(".desktop"), false}, TOpenCase{"None", QString(), false},
        TOpenCase{"PdfInAPath", QStringLiteral(".pdf/x"), false}),
    [](const testing::TestParamInfo<TOpenCase>& AInfo) { return std::string(AInfo.param.Name); });

/// A home folder of the test's own, so that the documents folder can be there or not.
class OwnHome : public testing::Test
{
protected:
    // Points HOME at a fresh folder, so the presence of Documents and of the last folder is under
    // the test's control. Qt derives QDir::homePath from HOME on Unix.
    void SetUp() override
    {
        FHome = qgetenv("HOME");
        qputenv("HOME", FDir.path().toUtf8());
    }
    // Restores the saved HOME so later tests see the real home folder again.
    void TearDown() override { qputenv("HOME", FHome); }

    QTemporaryDir FDir;
    QByteArray FHome;
};

struct TFolderCase
{
    const char* Name;
    bool Documents;
    bool LastExists;
    /// Below the home folder; empty: the home folder itself.
    QString Expected;
};

void PrintTo(const TFolderCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class ProposedSaveFolderTest : public OwnHome, public testing::WithParamInterface<TFolderCase>
{
};

TEST_P(ProposedSaveFolderTest, IsAlwaysAnExistingFolder)
{
    if (GetParam().Documents) {
        ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("Documents")));
    }
    const QString last = FDir.filePath(QStringLiteral("zuletzt"));
    if (GetParam().LastExists) {
        ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("zuletzt")));
    }
    // An empty Expected means home, which by now is the test's folder.
    const QString expected = GetParam().Expected.isEmpty() ? QDir::homePath() : FDir.filePath(GetParam().Expected);
    EXPECT_EQ(ProposedSaveFolder(last), expected);
    EXPECT_TRUE(QFileInfo(ProposedSaveFolder(last)).isDir());
}

// The cases give the order of preference: the last folder while it exists, then Documents, then
// home.
INSTANTIATE_TEST_SUITE_P(
    Folders, ProposedSaveFolderTest,
    testing::Values(TFolderCase{"DocumentsFolderAtFirst", true, false, QStringLiteral("Documents")},
                    TFolderCase{"LastFolderOfTheSessionBeforeDocuments", true, true, QStringLiteral("zuletzt")},
                    TFolderCase{"LastFolderWithoutDocuments", false, true, QStringLiteral("zuletzt")},
                    TFolderCase{"HomeWhenLastIsGone", false, false, QString()}),
    [](const testing::TestParamInfo<TFolderCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(ProposedSaveFolder, EmptyLastFolderIsNoFolder)
{
    // An empty last folder counts as no folder and still yields a directory.
    EXPECT_TRUE(QFileInfo(ProposedSaveFolder(QString())).isDir());
}

struct TUmaskCase
{
    const char* Name;
    mode_t Umask;
    int Mode;
};

void PrintTo(const TUmaskCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class SaveTargetTest : public testing::TestWithParam<TUmaskCase>
{
};

TEST_P(SaveTargetTest, IsOwnerOnlyUnlessTheUmaskAsksForLess)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gespeichert.pdf"));
    // The umask is set only around the call and restored before any assertion, so a failed test
    // cannot leave it changed for the rest of the process.
    const mode_t before = ::umask(GetParam().Umask);
    const bool created = CreateSaveTarget(path);
    ::umask(before);
    ASSERT_TRUE(created);
    EXPECT_EQ(PosixMode(path), GetParam().Mode);
    // The second call must fail because the file already exists.
    EXPECT_FALSE(CreateSaveTarget(path)) << "an existing file is never taken";
    const QString link = dir.filePath(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("ziel.pdf")), link));
    // The link points to a file that does not exist; creating through it would make ziel.pdf, so
    // its absence is checked as well.
    EXPECT_FALSE(CreateSaveTarget(link)) << "a dangling link is never followed";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("ziel.pdf"))));
}

// The results follow 0600 masked by the umask: 022 and 0 both give 0600, so the mode is never
// wider than owner-only, and 0277 clears the write bit to give 0400.
INSTANTIATE_TEST_SUITE_P(Masks, SaveTargetTest,
                         testing::Values(TUmaskCase{"Usual", 022, 0600}, TUmaskCase{"Open", 0, 0600},
                                         TUmaskCase{"Stricter", 0277, 0400}),
                         [](const testing::TestParamInfo<TUmaskCase>& AInfo) { return std::string(AInfo.param.Name); });

/// What a crashed run left in the temporary folder.
enum class TLeftover
{
    Copy,
    Hidden,
    TooLargeToWipe,
    Fifo,
    LinkToAFileElsewhere,
    FolderWithCopies,
};

struct TLeftoverCase
{
    const char* Name;
    TLeftover Kind;
    /// Logged as not wiped, then removed all the same.
    bool WipeFails;
};

void PrintTo(const TLeftoverCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class DiscardTempDataTest : public testing::TestWithParam<TLeftoverCase>
{
};

TEST_P(DiscardTempDataTest, RemovesWhateverTheFolderHolds)
{
    QTemporaryDir runtime;
    // Holds a file outside the data folder whose content must survive the discard untouched.
    QTemporaryDir elsewhere;
    const QString temp = runtime.filePath(QStringLiteral("Quenor"));
    // A nested folder is created in every case, so emptying must also reach subfolders.
    ASSERT_TRUE(QDir().mkpath(temp + QStringLiteral("/Ordner/tiefer")));
    const QString outside = elsewhere.filePath(QStringLiteral("eigene Datei.txt"));
    WriteFileData(outside, QByteArrayLiteral("nicht anfassen"));
    QString entry = temp + QStringLiteral("/Rechnung.pdf");
    switch (GetParam().Kind) {
    case TLeftover::Copy:
        WriteFileData(entry, QByteArrayLiteral("Inhalt"));
        break;
    case TLeftover::Hidden:
        entry = temp + QStringLiteral("/.docpreview.html");
        WriteFileData(entry, QByteArrayLiteral("Inhalt"));
        break;
    case TLeftover::TooLargeToWipe: {
        QFile large(entry);
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        // Sparse: it takes no room on the disk.
        ASSERT_TRUE(large.resize(qint64(1) << 31));
        break;
    }
    case TLeftover::Fifo:
        // A named pipe with owner-only mode.
        ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
        break;
    case TLeftover::LinkToAFileElsewhere:
        // Only the link inside the folder may go; the file it points to is checked after the
        // discard.
        ASSERT_TRUE(QFile::link(outside, entry));
        break;
    case TLeftover::FolderWithCopies:
        entry = temp + QStringLiteral("/Ordner/tiefer/Angebot.pdf");
        WriteFileData(entry, QByteArrayLiteral("Inhalt"));
        break;
    }
    // Clears the log, so only lines written by this discard are examined.
    ClearLoggedLines();

    // A result of 0 is expected in every case, including the one whose wipe fails.
    EXPECT_EQ(DiscardTempData(temp), 0);
    // Hidden and system entries are listed too, so nothing may remain, while the folder itself
    // must stay.
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_TRUE(QFileInfo(temp).isDir());
    QFile kept(outside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArrayLiteral("nicht anfassen"));
    const QStringList lines = LoggedLines();
    // The log line quotes the entry's path, so it is matched by prefix against the path used in
    // this case.
    const QString wipeFailed = QStringLiteral("DiscardFile: \"%1\" could not be wiped: ").arg(entry);
    EXPECT_EQ(
        std::any_of(lines.begin(), lines.end(), [&](const QString& ALine) { return ALine.startsWith(wipeFailed); }),
        GetParam().WipeFails)
        << lines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Leftovers, DiscardTempDataTest,
                         testing::Values(TLeftoverCase{"Copy", TLeftover::Copy, false},
                                         TLeftoverCase{"Hidden", TLeftover::Hidden, false},
                                         TLeftoverCase{"TooLargeToWipe", TLeftover::TooLargeToWipe, true},
                                         TLeftoverCase{"Fifo", TLeftover::Fifo, false},
                                         TLeftoverCase{"LinkToAFileElsewhere", TLeftover::LinkToAFileElsewhere, false},
                                         TLeftoverCase{"FolderWithCopies", TLeftover::FolderWithCopies, false}),
                         [](const testing::TestParamInfo<TLeftoverCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

TEST(DiscardTempData, WithoutAFolderEmptiesTheProgramsTemporaryFolder)
{
    QTemporaryDir runtime;
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    // GetTempDataPath is based on this variable, so the data folder lands inside the temporary
    // folder. The name is appended directly, so the path must end in a separator.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString copy = GetTempDataPath() + QStringLiteral("Rechnung.pdf");
    WriteFileData(copy, QByteArrayLiteral("Inhalt"));
    EXPECT_EQ(DiscardTempData(), 0);
    EXPECT_FALSE(QFileInfo::exists(copy));
    // The variable is restored even when an expectation has failed, because EXPECT does not return
    // early.
    qputenv("XDG_RUNTIME_DIR", before);
}

TEST(ReserveOwnerOnlyFile, CreatesOwnerOnlyFilesUnderFreeNames)
{
    QTemporaryDir dir;
    const QString first = ReserveOwnerOnlyFile(dir.path(), QStringLiteral("abc.pdf"));
    const QString second = ReserveOwnerOnlyFile(dir.path(), QStringLiteral("abc.pdf"));
    EXPECT_EQ(first, dir.filePath(QStringLiteral("abc.pdf")));
    // The number is placed before the extension.
    EXPECT_EQ(second, dir.filePath(QStringLiteral("abc2.pdf")));
    for (const QString& path : {first, second}) {
        EXPECT_EQ(QFileInfo(path).size(), 0);
        EXPECT_EQ(PosixMode(path), 0600);
    }
    // Writing content must leave the owner-only mode unchanged.
    WriteFileData(first, QByteArrayLiteral("Inhalt"));
    EXPECT_EQ(QFileInfo(first).size(), 6);
    EXPECT_EQ(PosixMode(first), 0600);
}

TEST(ReserveOwnerOnlyFile, MissingFolderIsReported)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("fehlt"));
    // The message quotes the full path of the file that could not be created.
    EXPECT_THROW_MSG((void)ReserveOwnerOnlyFile(folder, QStringLiteral("a.pdf")), EOSError,
                     QStringLiteral("Die Datei \"%1/a.pdf\" konnte nicht angelegt werden.").arg(folder));
}
} // namespace
