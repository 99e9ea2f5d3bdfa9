#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

/// "localdata" or "-localdata", written exactly so: as the first program argument it keeps the data in the
/// current directory.
[[nodiscard]] bool IsLocalDataSwitch(const QString& AArgument);

/// The data folder with a trailing separator: the current directory when the first program argument is the
/// local-data switch, else the per-user data folder + "Tav/Quenor/"; empty when the system names no such
/// folder. The folder is not created here.
[[nodiscard]] QString GetLocalDataPath();
[[nodiscard]] QString GetLocalDataPath(const QStringList& AArguments);

/// What EnsurePrivateFolder does with a folder that already exists.
enum class TExistingFolder
{
    /// Use it only when it is ours and not a symbolic link, and make it owner-only (temporary and lock folders).
    efClaim,
    /// Leave it as it is (the working directory chosen with "localdata").
    efKeep,
};

/// The one way to make a folder for the user's data: missing parents are created, the folder itself is
/// created owner-only at once. False when that fails, when the path is no folder, or (efClaim) when it is a
/// symbolic link or a folder of another user.
[[nodiscard]] bool EnsurePrivateFolder(const QString& APath, TExistingFolder AExisting = TExistingFolder::efClaim);

/// Per-user folder "Quenor/" for opened and printed copies below the runtime folder, owner-only, created on
/// demand. Raises EOSError where the system has no runtime folder or the folder is not ours: copies never go
/// to a folder that outlives the session.
[[nodiscard]] QString GetTempDataPath();

/// The program version compiled in, "major.minor.release.build".
[[nodiscard]] QString GetFileVersion();
/// The processor's model name as the system describes it.
[[nodiscard]] QString GetProcessorName();
/// "Intel x86 (32 Bit)", "Intel x64 (64 Bit)", "ARM (32 Bit)", "ARM (64 Bit)" or empty.
[[nodiscard]] QString GetPlatformArchitecture();
[[nodiscard]] int GetPlatformBits();

/// The URL that starts a mail to the address. Address, subject and body are percent-encoded (RFC 6068), so a
/// text from the server cannot add recipients, header fields or attachments.
[[nodiscard]] QUrl MailToUrl(const QString& AAddress, const QString& ASubject, const QString& ABody);
/// The URL that starts a call through the desktop's "tel:" handler; the number is percent-encoded.
[[nodiscard]] QUrl TelUrl(const QString& ANumber);

/// Reads a Qt resource (":/..." or a name below ":/") as UTF-8. A failure is logged as "Fehler bei
/// GetResourceAsString: ..." and gives an empty text; nothing is raised.
[[nodiscard]] QString GetResourceAsString(const QString& AResourceName);

/// Where an error that no window shows itself goes: the dispatcher's, which the program shows in a box.
using TErrorReporter = std::function<void(const QString&)>;

/// Overwrites the whole file with zero bytes, keeping its length.
/// Raises EFileNotFoundException for a missing file and ERangeError for files of 2^31 bytes or more.
void FillZeroFile(const QString& AFileName);
/// FillZeroFile, then delete; a missing file is left alone.
void SecureDeleteFile(const QString& AFileName);
/// The name itself when free, else the first free folder + stem + "2", "3", ... + extension.
[[nodiscard]] QString UniqueFileName(const QString& AFileName);
/// The name without characters that are not valid in file names.
[[nodiscard]] QString SanitizeFileName(const QString& AFileName);
[[nodiscard]] QString FileNameWithoutExt(const QString& APath);

/// A random GUID, 36 upper-case hexadecimal characters in groups 8-4-4-4-12, no braces.
[[nodiscard]] QString NewGuidString();
[[nodiscard]] bool RegexMatch(const QString& AText, const QString& APattern, bool AIgnoreCase);

/// Local date-time to "YYYY-MM-DDTHH:MM:SS.000Z" (milliseconds dropped first).
[[nodiscard]] QString DateTimeToISO8601UTC(const QDateTime& ALocal);
/// ISO 8601 (UTC unless an offset is given) to local time without milliseconds; raises EConvertError.
[[nodiscard]] QDateTime ISO8601ToLocalDateTime(const QString& AText);

/// The single diagnostic entry point. Keeps the last lines of this run in memory (for the settings
/// dialog's log tab) and appends them to the file QUENOR_LOG names, if any; callers never hand it
/// passwords, keys or key strings. Safe from any thread.
void Log(const QString& ALine);
/// printf-style formatting (pass texts through qUtf8Printable).
void LogFmt(const char* AFormat, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);

/// How many lines the memory of the log keeps; older ones are dropped.
inline constexpr int cLogMemoryLines = 1000;
/// The lines logged in this run that the memory still holds, oldest first.
[[nodiscard]] QStringList LoggedLines();
/// A line of the memory of the log with the wall-clock time it was logged at.
struct TLoggedLine
{
    QTime Time;
    QString Text;
};
/// As LoggedLines, each with its time.
[[nodiscard]] QList<TLoggedLine> LoggedLinesWithTimes();
/// Empties the memory of the log; the file is left as it is.
void ClearLoggedLines();
/// Receives each new line on the thread that logged it, while the log's lock is held: it must not log
/// itself and should only hand the line on (to the GUI thread, for instance).
using TLogObserver = std::function<void(const QString& ALine)>;
/// Returns the handle for RemoveLogObserver; once that has returned, the observer is called no more.
[[nodiscard]] int AddLogObserver(TLogObserver AObserver);
void RemoveLogObserver(int AHandle);

/// Runs the procedure on the main thread after the current event has been handled; returns at once.
void RunSyncTask(std::function<void()> AProc);
