/*
 * Exercises the general helpers: choosing the local data folder from the command line, numbering
 * file names until one is free, making owner-only folders, zeroing and deleting files, cleaning
 * names, GUIDs, regular expressions, mailto and tel URLs, ISO date-times, the in-memory log, the
 * private temporary folder, version data, deferred tasks and launching a file through a verb with
 * a wait. Tests that touch the disk work inside a QTemporaryDir, which removes everything when it
 * goes out of scope. Tests that change PATH, TMPDIR or XDG_RUNTIME_DIR put the old values back so
 * later tests see the original environment.
 */
#include "core/TavSystem.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// An ASSERT in a void helper only leaves the helper; the failure is recorded but the calling test
// goes on. The file is closed when it goes out of scope.
void WriteFile(const QString& APath, const QByteArray& AContent)
{
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AContent);
}

// arguments is the full command line including the program name; currentDirectory tells whether
// the working folder is the expected result.
struct LocalDataCase
{
    const char* name;
    QStringList arguments;
    bool currentDirectory;
};

class LocalDataPath : public ::testing::TestWithParam<LocalDataCase>
{
};

// Both expected paths end in a slash; the fallback is the user's generic data location plus
// "/Tav/Quenor/".
TEST_P(LocalDataPath, FollowsTheFirstArgumentOnly)
{
    const QString path = GetLocalDataPath(GetParam().arguments);
    if (GetParam().currentDirectory) {
        EXPECT_EQ(path, QDir::currentPath() + QLatin1Char('/'));
    } else {
        EXPECT_EQ(path, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/Tav/Quenor/"));
    }
}

// Only the first argument after the program name counts, and only the lower-case word "localdata"
// with no dash or a single one; other casing, a double dash, a longer word or the switch in second
// place all fall back.
INSTANTIATE_TEST_SUITE_P(Support, LocalDataPath,
                         ::testing::Values(LocalDataCase{"dash_switch", {"quenor", "-localdata"}, true},
                                           LocalDataCase{"plain_switch", {"quenor", "localdata"}, true},
                                           LocalDataCase{"other_case", {"quenor", "-LocalData"}, false},
                                           LocalDataCase{"upper_case", {"quenor", "LOCALDATA", "x"}, false},
                                           LocalDataCase{"longer_word", {"quenor", "-localdatax"}, false},
                                           LocalDataCase{"double_dash", {"quenor", "--localdata"}, false},
                                           LocalDataCase{"second_parameter", {"quenor", "x", "-localdata"}, false},
                                           LocalDataCase{"no_parameter", {"quenor"}, false}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// A free name comes back unchanged. With a.pdf and a2.pdf taken, counting starts at 2 and goes on
// to 3, and a name without an extension gets the number at its end.
TEST(Support, UniqueFileNameCountsUpFromTwo)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.pdf"));
    EXPECT_EQ(UniqueFileName(a), a);
    WriteFile(a, "x");
    WriteFile(dir.filePath(QStringLiteral("a2.pdf")), "x");
    EXPECT_EQ(UniqueFileName(a), dir.filePath(QStringLiteral("a3.pdf")));

    const QString plain = dir.filePath(QStringLiteral("Notiz"));
    WriteFile(plain, "x");
    EXPECT_EQ(UniqueFileName(plain), dir.filePath(QStringLiteral("Notiz2")));
}

// Present lists files created in the temporary folder before asking; Asked and Expected are
// relative to it.
struct TUniqueNameCase
{
    const char* Name;
    QStringList Present;
    const char* Asked;
    const char* Expected;
};

class SupportUniqueFileName : public ::testing::TestWithParam<TUniqueNameCase>
{
};

TEST_P(SupportUniqueFileName, NumbersTheStemAndKeepsTheExtension)
{
    const TUniqueNameCase& c = GetParam();
    QTemporaryDir dir;
    for (const QString& present : c.Present)
        WriteFile(dir.filePath(present), "x");
    EXPECT_EQ(UniqueFileName(dir.filePath(QString::fromUtf8(c.Asked))), dir.filePath(QString::fromUtf8(c.Expected)));
}

// A name that is only ".pdf" has an empty stem, so the first free name is "2.pdf". Only the last
// dot starts the extension, so "a.b.txt" becomes "a.b2.txt".
INSTANTIATE_TEST_SUITE_P(
    Support, SupportUniqueFileName,
    ::testing::Values(TUniqueNameCase{"Free", {}, "a.pdf", "a.pdf"},
                      TUniqueNameCase{"Taken", {QStringLiteral("a.pdf")}, "a.pdf", "a2.pdf"},
                      TUniqueNameCase{"OnlyAnExtension", {QStringLiteral(".pdf")}, ".pdf", "2.pdf"},
                      TUniqueNameCase{
                          "OnlyAnExtensionTwice", {QStringLiteral(".pdf"), QStringLiteral("2.pdf")}, ".pdf", "3.pdf"},
                      TUniqueNameCase{"TwoDots", {QStringLiteral("a.b.txt")}, "a.b.txt", "a.b2.txt"}),
    [](const ::testing::TestParamInfo<TUniqueNameCase>& AInfo) { return std::string(AInfo.param.Name); });

// lstat does not follow links, and only the permission bits are returned; if the call fails the
// failure is recorded and the zeroed struct yields 0.
mode_t FolderMode(const QString& APath)
{
    struct stat st = {};
    EXPECT_EQ(::lstat(QFile::encodeName(APath).constData(), &st), 0) << APath.toStdString();
    return st.st_mode & 0777;
}

/// A place for the folder and what is there before.
enum class TFolderBefore
{
    Nothing,
    // A folder already there with mode 0755, open to group and others.
    OpenFolder,
    // The place holds a link to a separate 0755 folder.
    SymbolicLink,
    File,
};

// ModeAfter is only compared when the call succeeds and the place was not a link.
struct TPrivateFolderCase
{
    const char* Name;
    TFolderBefore Before;
    TExistingFolder Existing;
    bool Succeeds;
    mode_t ModeAfter;
};

class SupportPrivateFolder : public ::testing::TestWithParam<TPrivateFolderCase>
{
};

TEST_P(SupportPrivateFolder, CreatesOwnerOnlyAndTreatsWhatIsThereAsAsked)
{
    const TPrivateFolderCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tav/Quenor"));
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    // Only the parent is made here, so the last level is what the case under test puts there, or
    // nothing.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Tav"))));
    switch (c.Before) {
    case TFolderBefore::Nothing:
        break;
    case TFolderBefore::OpenFolder:
        ASSERT_TRUE(QDir().mkpath(path));
        // mkpath's mode depends on the umask, so 0755 is set explicitly to tell keeping an
        // existing folder apart from claiming it.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
        break;
    case TFolderBefore::SymbolicLink:
        ASSERT_TRUE(QDir().mkpath(target));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
        ASSERT_TRUE(QFile::link(target, path));
        break;
    case TFolderBefore::File:
        WriteFile(path, "x");
        break;
    }
    EXPECT_EQ(EnsurePrivateFolder(path, c.Existing), c.Succeeds);
    // For a link the check goes to the target: it must still be 0755, showing that nothing changed
    // the rights through the link.
    if (c.Before == TFolderBefore::SymbolicLink) {
        EXPECT_EQ(FolderMode(target), mode_t(0755)) << "the folder behind the link was changed";
    } else if (c.Succeeds) {
        EXPECT_EQ(FolderMode(path), c.ModeAfter);
    }
}

// efClaim tightens an existing open folder to 0700 while efKeep leaves it at 0755; a new folder is
// 0700 either way. A file in the place is refused under both settings, and a link is refused under
// efClaim.
INSTANTIATE_TEST_SUITE_P(
    Support, SupportPrivateFolder,
    ::testing::Values(
        TPrivateFolderCase{"NewFolderClaimed", TFolderBefore::Nothing, TExistingFolder::efClaim, true, 0700},
        TPrivateFolderCase{"NewFolderKept", TFolderBefore::Nothing, TExistingFolder::efKeep, true, 0700},
        TPrivateFolderCase{"OpenFolderClaimed", TFolderBefore::OpenFolder, TExistingFolder::efClaim, true, 0700},
        TPrivateFolderCase{"OpenFolderKept", TFolderBefore::OpenFolder, TExistingFolder::efKeep, true, 0755},
        TPrivateFolderCase{"LinkRefused", TFolderBefore::SymbolicLink, TExistingFolder::efClaim, false, 0},
        TPrivateFolderCase{"FileRefused", TFolderBefore::File, TExistingFolder::efClaim, false, 0},
        TPrivateFolderCase{"FileRefusedWhenKept", TFolderBefore::File, TExistingFolder::efKeep, false, 0}),
    [](const ::testing::TestParamInfo<TPrivateFolderCase>& AInfo) { return std::string(AInfo.param.Name); });

// The file reads back just as long, all zero bytes, so it is overwritten in place and not
// truncated.
TEST(Support, FillZeroFileKeepsTheLength)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("geheim.txt"));
    const QByteArray content(40000, 'S');
    WriteFile(path, content);
    FillZeroFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(content.size(), '\0'));
}

// A missing file raises EFileNotFoundException, and its message quotes the full path.
TEST(Support, FillZeroFileOnAMissingFileNamesIt)
{
    const QString path = QStringLiteral("/nonexistent/quenor/fehlt.txt");
    EXPECT_THROW_MSG(FillZeroFile(path), EFileNotFoundException,
                     QStringLiteral("Datei \"/nonexistent/quenor/fehlt.txt\" nicht gefunden."));
}

// Both a non-empty and an empty file are removed, and a missing file raises nothing.
TEST(Support, SecureDeleteFileRemovesAndIgnoresMissingFiles)
{
    QTemporaryDir dir;
    const QString full = dir.filePath(QStringLiteral("voll.bin"));
    const QString empty = dir.filePath(QStringLiteral("leer.bin"));
    WriteFile(full, "Kennwort");
    WriteFile(empty, "");
    SecureDeleteFile(full);
    SecureDeleteFile(empty);
    EXPECT_FALSE(QFileInfo::exists(full));
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_NO_THROW(SecureDeleteFile(dir.filePath(QStringLiteral("fehlt.bin"))));
}

// Slashes, colon, asterisk, question mark, quote, angle brackets, bar, backslash and tab are
// dropped while dots and spaces stay. FileNameWithoutExt strips the folder and only the last
// extension, and a bare extension gives an empty string.
TEST(Support, SanitizeAndStem)
{
    EXPECT_EQ(SanitizeFileName(QStringLiteral("Vertrag 2024.pdf")), QStringLiteral("Vertrag 2024.pdf"));
    EXPECT_EQ(SanitizeFileName(QStringLiteral("../a/b:c*?\"<>|\\d\t.pdf")), QStringLiteral("..abcd.pdf"));
    EXPECT_EQ(FileNameWithoutExt(QStringLiteral("/tmp/x/Bericht.final.docx")), QStringLiteral("Bericht.final"));
    EXPECT_EQ(FileNameWithoutExt(QStringLiteral("README")), QStringLiteral("README"));
    EXPECT_EQ(FileNameWithoutExt(QStringLiteral(".pdf")), QString());
    EXPECT_EQ(FileNameWithoutExt(QStringLiteral("/tmp/x/.pdf")), QString());
}

// 36 characters are 32 upper-case hex digits and four hyphens, with no braces; two calls must
// differ.
TEST(Support, GuidIsUpperCaseWithoutBraces)
{
    const QRegularExpression format(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QString a = NewGuidString();
    EXPECT_EQ(a.size(), 36);
    EXPECT_TRUE(format.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, NewGuidString());
}

// The third argument makes the match case-insensitive, and an invalid pattern gives false instead
// of throwing.
TEST(Support, RegexMatch)
{
    EXPECT_TRUE(RegexMatch(QStringLiteral("Hallo Welt"), QStringLiteral("welt$"), true));
    EXPECT_FALSE(RegexMatch(QStringLiteral("Hallo Welt"), QStringLiteral("welt$"), false));
    EXPECT_FALSE(RegexMatch(QStringLiteral("abc"), QStringLiteral("("), true));
}

struct MailCase
{
    const char* name;
    const char* address;
    const char* subject;
    const char* body;
    const char* expected;
};

class MailTo : public ::testing::TestWithParam<MailCase>
{
};

// The URL is compared as encoded bytes, so every percent escape must match exactly.
TEST_P(MailTo, EncodesEveryPart)
{
    const MailCase& c = GetParam();
    const QUrl url = MailToUrl(QString::fromUtf8(c.address), QString::fromUtf8(c.subject), QString::fromUtf8(c.body));
    EXPECT_EQ(url.toEncoded(), QByteArray(c.expected));
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
}

// A question mark, ampersand, slash or comma in the address is escaped, so it stays part of the
// address instead of starting the query or adding recipients. An ampersand or equals sign in the
// body cannot start a new field, umlauts are UTF-8 escapes, and an empty subject and body still
// appear.
INSTANTIATE_TEST_SUITE_P(
    Support, MailTo,
    ::testing::Values(
        MailCase{"plain", "anna.schmidt@example.de", "", "", "mailto:anna.schmidt@example.de?subject=&body="},
        MailCase{"umlauts_and_spaces", "m.mueller@example.de", "Grüße aus Köln", "Zeile 1\nZeile 2",
                 "mailto:m.mueller@example.de?subject=Gr%C3%BC%C3%9Fe%20aus%20K%C3%B6ln&body=Zeile%201%0AZeile%202"},
        MailCase{"address_cannot_add_headers", "a@b.de?cc=evil@x.de&attach=/etc/passwd", "", "",
                 "mailto:a@b.de%3Fcc=evil@x.de%26attach=%2Fetc%2Fpasswd?subject=&body="},
        MailCase{"address_cannot_add_recipients", "a@b.de,evil@x.de", "", "",
                 "mailto:a@b.de%2Cevil@x.de?subject=&body="},
        MailCase{"body_cannot_add_fields", "a@b.de", "Hallo", "x&attach=/home/u/.ssh/id_rsa",
                 "mailto:a@b.de?subject=Hallo&body=x%26attach%3D%2Fhome%2Fu%2F.ssh%2Fid_rsa"}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

// Plus, parentheses and hyphen are kept for dialling, spaces become %20, and semicolon, equals and
// question mark are escaped.
TEST(Support, TelUrlKeepsDialCharactersAndEncodesTheRest)
{
    EXPECT_EQ(TelUrl(QStringLiteral("+49 (221) 123-45")).toEncoded(), QByteArray("tel:+49%20(221)%20123-45"));
    EXPECT_EQ(TelUrl(QStringLiteral("110;x=y?z")).toEncoded(), QByteArray("tel:110%3Bx%3Dy%3Fz"));
}

// 10:30:15.999 local is written with ".000Z" and reads back as 10:30:15 local. A +02:00 offset is
// honoured: 10:30 there is 08:30 UTC, with the .250 dropped as well.
TEST(Support, IsoDateTimeRoundTrip)
{
    const QDateTime local(QDate(2024, 5, 17), QTime(10, 30, 15, 999), Qt::LocalTime);
    const QString text = DateTimeToISO8601UTC(local);
    EXPECT_TRUE(text.endsWith(QStringLiteral(".000Z"))) << text.toStdString();
    EXPECT_EQ(ISO8601ToLocalDateTime(text), QDateTime(QDate(2024, 5, 17), QTime(10, 30, 15), Qt::LocalTime));
    const QDateTime withOffset = ISO8601ToLocalDateTime(QStringLiteral("2024-05-17T10:30:00.250+02:00"));
    EXPECT_EQ(withOffset.toUTC(), QDateTime(QDate(2024, 5, 17), QTime(8, 30, 0), Qt::UTC));
    EXPECT_THROW((void)ISO8601ToLocalDateTime(QStringLiteral("gestern")), EConvertError);
}

// A missing resource gives an empty string and exactly one log line ending in the error text; the
// line's beginning is not checked.
TEST(Support, ResourceFailureIsLoggedNotRaised)
{
    QStringList logged;
    const int observer = AddLogObserver([&logged](const QString& ALine) { logged.append(ALine); });
    const QString text = GetResourceAsString(QStringLiteral("sql/gibt-es-nicht.sql"));
    RemoveLogObserver(observer);
    EXPECT_TRUE(text.isEmpty());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].endsWith(
        QStringLiteral("Fehler bei GetResourceAsString: Ressource \"sql/gibt-es-nicht.sql\" nicht gefunden.")))
        << logged[0].toStdString();
}

// The folder must have mode exactly 0700 and belong to the effective user.
TEST(Support, TempDataPathIsPrivate)
{
    const QString path = GetTempDataPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Quenor/")));
    struct stat st = {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST(Support, TempDataPathNeverFallsBackToAFolderThatOutlivesTheSession)
{
    // isNull separates unset from set-but-empty, so the restore at the end puts back exactly what
    // was there.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temp = qgetenv("TMPDIR");
    // Without a runtime folder, and with none that Qt could make in the temporary folder instead (a file
    // stands where that folder's parent would be).
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("keinOrdner"));
    WriteFile(notAFolder, "x");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/Quenor";
    // Removed first, so the check below shows GetTempDataPath created nothing in the cache
    // location, which outlives the session.
    QDir(cache).removeRecursively();
    // With neither folder usable the call raises EOSError rather than using another place.
    EXPECT_THROW_MSG((void)GetTempDataPath(), EOSError,
                     QStringLiteral("Es gibt keinen sicheren temporären Ordner (XDG_RUNTIME_DIR)."));
    EXPECT_FALSE(QFileInfo::exists(cache));
    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
    if (temp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temp);
}

TEST(Support, VersionAndPlatform)
{
    // Four dot-separated numbers; the architecture text is only checked on x86-64.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d+\.\d+\.\d+\.\d+$)")).match(GetFileVersion()).hasMatch());
    EXPECT_EQ(GetPlatformBits(), static_cast<int>(sizeof(void*) * 8));
#if defined(__x86_64__)
    EXPECT_EQ(GetPlatformArchitecture(), QStringLiteral("Intel x64 (64 Bit)"));
#endif
}

TEST(Support, RunSyncTaskRunsAfterTheCurrentEvent)
{
    bool ran = false;
    // The task is queued, not run at once; qWaitFor keeps handling events for up to 5000 ms until
    // it has run.
    RunSyncTask([&ran] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(QTest::qWaitFor([&ran] { return ran; }, 5000));
}

TEST(Support, TheLogKeepsTheLastLinesOfThisRunAndTellsItsObservers)
{
    // Cleared first so lines from earlier tests do not count.
    ClearLoggedLines();
    QStringList observed;
    const int observer = AddLogObserver([&observed](const QString& ALine) { observed << ALine; });
    // cLogMemoryLines + 50 lines and one more are logged, so the first 51 drop out and "Zeile 51"
    // is the oldest kept.
    for (int i = 0; i < cLogMemoryLines + 50; ++i)
        LogFmt("Zeile %d", i);
    // After removal the observer receives nothing, so it has seen exactly the lines logged while
    // it was registered.
    RemoveLogObserver(observer);
    Log(QStringLiteral("nach dem Abmelden"));

    const QStringList lines = LoggedLines();
    ASSERT_EQ(lines.size(), cLogMemoryLines);
    EXPECT_EQ(lines.front(), QStringLiteral("Zeile 51"));
    EXPECT_EQ(lines.back(), QStringLiteral("nach dem Abmelden"));
    EXPECT_EQ(observed.size(), cLogMemoryLines + 50);
    EXPECT_FALSE(observed.contains(QStringLiteral("nach dem Abmelden")));
    // Each line kept has the time it was logged at, oldest first, beside it.
    const QList<TLoggedLine> timed = LoggedLinesWithTimes();
    ASSERT_EQ(timed.size(), lines.size());
    for (qsizetype i = 0; i < timed.size(); ++i) {
        EXPECT_EQ(timed[i].Text, lines[i]);
        EXPECT_TRUE(timed[i].Time.isValid());
    }
    // One clear empties both the plain and the timed view.
    ClearLoggedLines();
    EXPECT_TRUE(LoggedLines().isEmpty());
    EXPECT_TRUE(LoggedLinesWithTimes().isEmpty());
}

/// A stand-in `lp` on the PATH: a real process whose run time and exit code the test chooses.
class ShellExecute : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FBin.isValid());
        const QString lp = FBin.filePath(QStringLiteral("lp"));
        // The script sleeps QUENOR_TEST_SLEEP seconds (0 when unset) and then exits with 3; the
        // folder goes first on PATH so this lp is found before any other.
        WriteFile(lp, "#!/bin/sh\nsleep \"${QUENOR_TEST_SLEEP:-0}\"\nexit 3\n");
        // The execute bit is needed, or the script could not be started.
        QFile::setPermissions(lp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        FOldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(FBin.path()) + ':' + FOldPath);
    }
    // PATH and the sleep variable are put back so later tests see neither change.
    void TearDown() override
    {
        qputenv("PATH", FOldPath);
        qunsetenv("QUENOR_TEST_SLEEP");
    }

    QTemporaryDir FBin;
    QByteArray FOldPath;
};

// The "print" verb reaches the lp on the PATH; the call returns true and passes on the script's
// exit code 3.
TEST_F(ShellExecute, WaitsForTheExitCode)
{
    int exitCode = 0;
    EXPECT_TRUE(ExecuteFileAndWaitShellExecuteEx(QStringLiteral("/tmp/a.pdf"), QStringLiteral("print"), QString(), 1,
                                                 10000, exitCode));
    EXPECT_EQ(exitCode, 3);
}

// A time-out of 0 returns at once with cStillActive while the script still sleeps.
TEST_F(ShellExecute, TimeOutZeroReturnsAtOnceWithStillActive)
{
    qputenv("QUENOR_TEST_SLEEP", "30");
    int exitCode = 0;
    EXPECT_TRUE(ExecuteFileAndWaitShellExecuteEx(QStringLiteral("/tmp/a.pdf"), QStringLiteral("print"), QString(), 1, 0,
                                                 exitCode));
    EXPECT_EQ(exitCode, cStillActive);
}

// A 100 ms limit against a 30 s sleep raises EExecuteFileWAIT_TIMEOUT; the message names the
// quoted file, the verb and the parameters, with their trailing blank gone.
TEST_F(ShellExecute, TimeOutRaisesWithFileVerbAndParameters)
{
    qputenv("QUENOR_TEST_SLEEP", "30");
    int exitCode = 0;
    EXPECT_THROW_MSG(ExecuteFileAndWaitShellExecuteEx(QStringLiteral("/tmp/a.pdf"), QStringLiteral("print"),
                                                      QStringLiteral("-n 2 "), 1, 100, exitCode),
                     EExecuteFileWAIT_TIMEOUT,
                     QStringLiteral("ExecuteFileAndWaitShellExecuteEx: Wait Timeout \"/tmp/a.pdf\" print -n 2"));
}

// A verb with no handling returns false and leaves a nonzero exit code.
TEST_F(ShellExecute, UnknownVerbFailsWithoutStarting)
{
    int exitCode = 0;
    EXPECT_FALSE(ExecuteFileAndWaitShellExecuteEx(QStringLiteral("/tmp/a.pdf"), QStringLiteral("explore"), QString(), 1,
                                                  1000, exitCode));
    EXPECT_NE(exitCode, 0);
}
} // namespace
