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

#include <sys/stat.h>

namespace {
int PosixMode(const QString& APath)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(APath).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

QString Repeat(const char16_t* AText, int ACount)
{
    return QString::fromUtf16(AText).repeated(ACount);
}

struct TNameCase
{
    const char* Name;
    QString Desc;
    QString Ext;
    QString Expected;
};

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

INSTANTIATE_TEST_SUITE_P(
    Names, DisplayFileNameTest,
    testing::Values(TNameCase{"Plain", QStringLiteral("Rechnung 2024-117"), QStringLiteral(".pdf"),
                              QStringLiteral("Rechnung 2024-117.pdf")},
                    TNameCase{"InvalidCharactersRemoved", QStringLiteral("a/b:c"), QStringLiteral(".pdf"),
                              QStringLiteral("abc.pdf")},
                    TNameCase{"CutTo120BeforeTheExtension", QString(130, QLatin1Char('x')), QStringLiteral(".txt"),
                              QString(120, QLatin1Char('x')) + QStringLiteral(".txt")},
                    TNameCase{"EmptyGivesDokument", QString(), QStringLiteral(".pdf"), QStringLiteral("Dokument.pdf")},
                    TNameCase{"NothingLeftGivesDokument", QStringLiteral("/:*?"), QStringLiteral(".png"),
                              QStringLiteral("Dokument.png")},
                    TNameCase{"DotsGiveDokument", QStringLiteral(".."), QStringLiteral(".pdf"),
                              QStringLiteral("Dokument.pdf")},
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
                    TNameCase{"SurrogatePairNotSplit", QString(119, QLatin1Char('x')) + QStringLiteral("😀"),
                              QStringLiteral(".pdf"), QString(119, QLatin1Char('x')) + QStringLiteral(".pdf")},
                    TNameCase{"AccentStaysWithItsLetter", QString(119, QLatin1Char('x')) + QStringLiteral("e\u0301"),
                              QStringLiteral(".pdf"), QString(119, QLatin1Char('x')) + QStringLiteral(".pdf")},
                    TNameCase{"AccentStaysWithItsLetterAtTheByteLimit", Repeat(u"漢", 66) + QStringLiteral("a\u0308"),
                              QStringLiteral(".pdf"), Repeat(u"漢", 66) + QStringLiteral(".pdf")},
                    TNameCase{"WholeAccentedLettersKept", Repeat(u"a\u0308", 40), QStringLiteral(".pdf"),
                              Repeat(u"a\u0308", 40) + QStringLiteral(".pdf")}),
    [](const testing::TestParamInfo<TNameCase>& AInfo) { return std::string(AInfo.param.Name); });

class LongNameTest : public testing::TestWithParam<TNameCase>
{
};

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

TEST(ReserveOwnerOnlyFile, CreatesOwnerOnlyFilesUnderFreeNames)
{
    QTemporaryDir dir;
    const QString first = ReserveOwnerOnlyFile(dir.path(), QStringLiteral("abc.pdf"));
    const QString second = ReserveOwnerOnlyFile(dir.path(), QStringLiteral("abc.pdf"));
    EXPECT_EQ(first, dir.filePath(QStringLiteral("abc.pdf")));
    EXPECT_EQ(second, dir.filePath(QStringLiteral("abc2.pdf")));
    for (const QString& path : {first, second}) {
        EXPECT_EQ(QFileInfo(path).size(), 0);
        EXPECT_EQ(PosixMode(path), 0600);
    }
    WriteFileData(first, QByteArrayLiteral("Inhalt"));
    EXPECT_EQ(QFileInfo(first).size(), 6);
    EXPECT_EQ(PosixMode(first), 0600);
}

TEST(ReserveOwnerOnlyFile, MissingFolderIsReported)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("fehlt"));
    EXPECT_THROW_MSG((void)ReserveOwnerOnlyFile(folder, QStringLiteral("a.pdf")), EOSError,
                     QStringLiteral("Die Datei \"%1/a.pdf\" konnte nicht angelegt werden.").arg(folder));
}

TEST(OpenFileWithDesktop, HandsTheFileToTheConfiguredOpener)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("geoeffnet.txt"));
    const QString file = dir.filePath(QStringLiteral("Notiz mit Leerzeichen.txt"));
    WriteFileData(file, QByteArrayLiteral("x"));
    const QString opener = dir.filePath(QStringLiteral("opener.sh"));
    WriteFileData(opener, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(log).toUtf8());
    QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("QUENOR_OPEN_COMMAND", opener.toUtf8());
    EXPECT_EQ(OpenFileWithDesktop(file), 0);
    ASSERT_TRUE(QTest::qWaitFor([&log] { return QFileInfo(log).size() > 0; }, 10000));
    QFile opened(log);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(opened.readAll()), file);

    qputenv("QUENOR_OPEN_COMMAND", "/nicht/vorhandenes/programm");
    EXPECT_NE(OpenFileWithDesktop(file), 0);
    qunsetenv("QUENOR_OPEN_COMMAND");
}
} // namespace
