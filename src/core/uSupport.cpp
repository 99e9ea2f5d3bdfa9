/*
 * Gathers the platform helpers: private folders and data paths, wiping and naming of files, mailto
 * and tel URLs, ISO 8601 conversion and an in-process log. GetTempDataPath relies on
 * EnsurePrivateFolder to create or check an owner-only folder before any plaintext copy goes
 * there. SecureDeleteFile zeroes a file through FillZeroFile before it removes the name. Log keeps
 * the last cLogMemoryLines lines and their times in two parallel lists guarded by gLogMutex, calls
 * the observers under the same lock, and also writes to the file named by QUENOR_LOG when that is
 * set.
 */
#include "uSupport.h"

#include "uExceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTextStream>
#include <QTimeZone>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <utility>
#include <vector>

namespace {
// FillZeroFile writes zeros in blocks of this size; the last block is shorter.
constexpr qint64 cWipeBlockSize = 16384;
} // namespace

// Creates the parent chain with default permissions and the last component with 0700. With efKeep,
// an existing folder, or a link to one (QFileInfo follows links), is accepted as it is. Otherwise
// it must be a real directory owned by the effective user, and its mode is narrowed to 0700. Any
// failure returns false.
bool EnsurePrivateFolder(const QString& APath, TExistingFolder AExisting)
{
    // cleanPath removes a trailing slash, so "/a/b/Quenor/" becomes "/a/b/Quenor" and its parent
    // becomes "/a/b" rather than the folder itself.
    QString path = QDir::cleanPath(APath);
    const QString parent = QFileInfo(path).path();
    if (!QDir().mkpath(parent))
        return false;
    const QByteArray native = QFile::encodeName(path);
    // Made owner-only in the same call that creates it, so it is never open to others in between.
    if (::mkdir(native.constData(), 0700) == 0)
        return true;
    // Any error other than "already exists", such as a missing permission, fails at once.
    if (errno != EEXIST)
        return false;
    struct stat st = {};
    // lstat does not follow a link, so the check below sees a symbolic link as a link and not as
    // its target.
    if (lstat(native.constData(), &st) != 0)
        return false;
    if (AExisting == TExistingFolder::efKeep)
        return S_ISDIR(st.st_mode) || QFileInfo(path).isDir();
    // Refuse a symbolic link or a folder of another user: someone else could read or swap what we put there.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    // Only the permission bits are compared, and chmod runs only when they differ: 0755 becomes
    // 0700.
    return (st.st_mode & 0777) == 0700 || chmod(native.constData(), 0700) == 0;
}

bool IsLocalDataSwitch(const QString& AArgument)
{
    return AArgument == QLatin1String("localdata") || AArgument == QLatin1String("-localdata");
}

QString GetLocalDataPath()
{
    return GetLocalDataPath(QCoreApplication::arguments());
}

// Only the first argument after the program name counts: "quenor localdata" uses the current
// folder, but "quenor x localdata" does not. The result is empty when Qt knows no data location;
// otherwise it ends with a slash.
QString GetLocalDataPath(const QStringList& AArguments)
{
    if (AArguments.size() > 1 && IsLocalDataSwitch(AArguments.at(1)))
        return QDir::currentPath() + QLatin1Char('/');
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/Tav/Quenor/");
}

QString GetTempDataPath()
{
    // The runtime location is per user and owner-only (Qt checks both); the shared /tmp is not. It is also
    // emptied when the user logs out, which a folder below the home folder (the cache) is not: plaintext
    // copies go nowhere else.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        throw EOSError(QStringLiteral("Es gibt keinen sicheren temporären Ordner (XDG_RUNTIME_DIR)."));
    const QString path = base + QStringLiteral("/Quenor/");
    if (!EnsurePrivateFolder(path))
        throw EOSError(QStringLiteral("Der temporäre Ordner \"%1\" ist nicht sicher verwendbar.").arg(path));
    return path;
}

QString GetFileVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(QUENOR_VERSION_MAJOR + 0)
        .arg(QUENOR_VERSION_MINOR + 0)
        .arg(QUENOR_VERSION_PATCH + 0)
        .arg(QUENOR_VERSION_TWEAK + 0);
}

// Returns the trimmed text after the colon of the first line keyed "model name", "Model" or
// "Hardware". The result is empty when the file can't be opened or no such line exists.
QString GetProcessorName()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&cpuinfo);
        for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
            const auto colon = line.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            const QString key = line.left(colon).trimmed();
            if (key == QLatin1String("model name") || key == QLatin1String("Model") || key == QLatin1String("Hardware"))
                return line.mid(colon + 1).trimmed();
        }
    }
    return {};
}

QString GetPlatformArchitecture()
{
    // Any architecture other than these four gives an empty string.
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == QLatin1String("i386"))
        return QStringLiteral("Intel x86 (32 Bit)");
    if (arch == QLatin1String("x86_64"))
        return QStringLiteral("Intel x64 (64 Bit)");
    if (arch == QLatin1String("arm"))
        return QStringLiteral("ARM (32 Bit)");
    if (arch == QLatin1String("arm64"))
        return QStringLiteral("ARM (64 Bit)");
    return {};
}

int GetPlatformBits()
{
    // Pointer width in bits: 8 bytes give 64.
    return static_cast<int>(sizeof(void*) * 8);
}

// The subject and body are encoded with no exceptions, so an "&" in the subject becomes %26 and
// cannot start another field.
QUrl MailToUrl(const QString& AAddress, const QString& ASubject, const QString& ABody)
{
    // Only the characters of a plain mail address stay as they are; "?", "&", ",", "%" and the rest are encoded.
    QByteArray uri = "mailto:" + QUrl::toPercentEncoding(AAddress, "@!$'*+=^`{|}") +
                     "?subject=" + QUrl::toPercentEncoding(ASubject) + "&body=" + QUrl::toPercentEncoding(ABody);
    return QUrl::fromEncoded(uri, QUrl::StrictMode);
}

QUrl TelUrl(const QString& ANumber)
{
    // "+", "(", ")", "*" and "#" stay literal; a space becomes %20.
    return QUrl::fromEncoded("tel:" + QUrl::toPercentEncoding(ANumber, "+()*#"), QUrl::StrictMode);
}

// "x.txt" and ":/x.txt" name the same resource. Errors are logged and turned into an empty string,
// so to the caller a missing resource looks the same as an empty one.
QString GetResourceAsString(const QString& AResourceName)
{
    try {
        const QString path =
            AResourceName.startsWith(QLatin1Char(':')) ? AResourceName : QStringLiteral(":/") + AResourceName;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Ressource \"%1\" nicht gefunden.").arg(AResourceName));
        const QByteArray bytes = file.readAll();
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(bytes);
        // One invalid byte rejects the whole text, so no replacement characters are passed on.
        if (decoder.hasError())
            throw Exception(QStringLiteral("Ressource \"%1\" ist kein gültiger UTF-8-Text.").arg(AResourceName));
        return text;
    } catch (const Exception& e) {
        Log(QStringLiteral("Fehler bei GetResourceAsString: ") + e.Message());
    }
    return {};
}

// Overwrites the file's current length with zeros in place. It throws when the file is missing, is
// not a regular file, cannot be opened, is 2 GiB or larger, or a write falls short.
void FillZeroFile(const QString& AFileName)
{
    QFileInfo info(AFileName);
    if (!info.exists() || !info.isFile())
        throw EFileNotFoundException(QStringLiteral("Datei \"%1\" nicht gefunden.").arg(AFileName));
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadWrite))
        throw EOSError(file.errorString());
    const qint64 size = file.size();
    // 1 << 31 is 2147483648 bytes.
    if (size >= (qint64(1) << 31))
        throw ERangeError(QStringLiteral("Datei \"%1\" ist zu groß zum Überschreiben.").arg(AFileName));
    const QByteArray zeros(cWipeBlockSize, '\0');
    qint64 written = 0;
    while (written < size) {
        // A size of 40000 gives chunks of 16384, 16384 and 7232.
        const qint64 chunk = qMin(cWipeBlockSize, size - written);
        if (file.write(zeros.constData(), chunk) != chunk)
            throw EOSError(file.errorString());
        written += chunk;
    }
    if (!file.flush())
        throw EOSError(file.errorString());
    // The zeros must reach the disk before the name goes away.
    ::fsync(file.handle());
}

// A missing file is no error. An exception from FillZeroFile propagates before remove, so the file
// then stays in place.
void SecureDeleteFile(const QString& AFileName)
{
    if (!QFileInfo::exists(AFileName))
        return;
    FillZeroFile(AFileName);
    QFile::remove(AFileName);
}

// Puts a number, starting at 2, before the extension: "a.pdf" becomes "a2.pdf", then "a3.pdf". The
// first free name is returned, and a name that is free already comes back unchanged.
QString UniqueFileName(const QString& AFileName)
{
    if (!QFileInfo::exists(AFileName))
        return AFileName;
    const QFileInfo info(AFileName);
    // The folder is cut from the given text itself, so a relative or absolute form stays as it was
    // written.
    const QString folder = AFileName.left(AFileName.size() - info.fileName().size());
    const QString name = info.fileName();
    // A name that is only an extension (".pdf", from a description that sanitised to nothing) has an
    // empty stem: the number goes before the extension.
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    // The split is at the last dot: "x.tar.gz" becomes "x.tar2.gz", and ".pdf" becomes "2.pdf".
    const QString stem = dot >= 0 ? name.left(dot) : name;
    const QString ext = dot >= 0 ? name.mid(dot) : QString();
    for (int i = 2;; ++i) {
        const QString candidate = folder + stem + QString::number(i) + ext;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Drops control characters and the listed ones without replacing them: "a/b?" becomes "ab". A name
// made only of such characters becomes empty.
QString SanitizeFileName(const QString& AFileName)
{
    // The characters no common file system accepts in a name, so a copy also works on shared drives.
    static const QString invalid = QStringLiteral("<>:\"/\\|?*");
    QString result;
    result.reserve(AFileName.size());
    for (const QChar c : AFileName)
        if (c.unicode() >= 32 && !invalid.contains(c))
            result.append(c);
    return result;
}

// Only the last extension goes: "dir/y.tar.gz" gives "y.tar".
QString FileNameWithoutExt(const QString& APath)
{
    const QString name = QFileInfo(APath).fileName();
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

QString NewGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// An invalid pattern gives false rather than an error. The match may lie anywhere in the text and
// need not cover all of it.
bool RegexMatch(const QString& AText, const QString& APattern, bool AIgnoreCase)
{
    const QRegularExpression re(APattern, AIgnoreCase ? QRegularExpression::CaseInsensitiveOption
                                                      : QRegularExpression::NoPatternOption);
    return re.isValid() && re.match(AText).hasMatch();
}

// The milliseconds are dropped before the conversion, so ".zzz" is always "000": local
// 10:30:15.789 at UTC+2 gives "…T08:30:15.000Z".
QString DateTimeToISO8601UTC(const QDateTime& ALocal)
{
    QDateTime t = ALocal;
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QDateTime ISO8601ToLocalDateTime(const QString& AText)
{
    QDateTime t = QDateTime::fromString(AText.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        throw EConvertError(QStringLiteral("'%1' ist kein gültiges ISO 8601-Datum").arg(AText));
    // Text without an offset or "Z" is read as UTC, not as local time.
    if (t.timeSpec() == Qt::LocalTime)
        t.setTimeSpec(Qt::UTC);
    QDateTime local = t.toLocalTime();
    // Milliseconds are cut as in the encoder, so an encoded value read back compares equal.
    local.setTime(QTime(local.time().hour(), local.time().minute(), local.time().second()));
    return local;
}

namespace {
// Opened once, on first use. When QUENOR_LOG is unset or the file can't be opened, no log file is
// written for the rest of the run.
QFile* LogSink()
{
    static QFile* sink = [] {
        const QString path = qEnvironmentVariable("QUENOR_LOG");
        if (path.isEmpty())
            return static_cast<QFile*>(nullptr);
        auto* file = new QFile(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            delete file;
            return static_cast<QFile*>(nullptr);
        }
        // Narrowed to the owner also when the file already existed.
        file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return file;
    }();
    return sink;
}
// Guards the line and time lists, the observers and gNextLogObserver.
QMutex gLogMutex;

// What follows is guarded by gLogMutex.
QStringList& LogMemory()
{
    static QStringList lines;
    return lines;
}

QList<QTime>& LogTimes()
{
    static QList<QTime> times;
    return times;
}

std::vector<std::pair<int, TLogObserver>>& LogObservers()
{
    static std::vector<std::pair<int, TLogObserver>> observers;
    return observers;
}

// Handles start at 1 and are never reused, so removing an old handle cannot hit a newer observer.
int gNextLogObserver = 1;
} // namespace

void Log(const QString& ALine)
{
    QFile* sink = LogSink();
    const QMutexLocker lock(&gLogMutex);
    QStringList& memory = LogMemory();
    QList<QTime>& times = LogTimes();
    // Trims so that at most cLogMemoryLines remain after the append: with a limit of 3 and 3
    // lines, one goes.
    if (memory.size() >= cLogMemoryLines) {
        memory.remove(0, memory.size() - cLogMemoryLines + 1);
        times.remove(0, times.size() - cLogMemoryLines + 1);
    }
    memory.append(ALine);
    times.append(QTime::currentTime());
    // Observers run while gLogMutex is held. An observer must not call Log or the observer
    // functions, since the mutex is not recursive.
    for (const auto& [handle, observer] : LogObservers())
        observer(ALine);
    if (sink) {
        // The file is written under the lock too, so lines from different threads don't
        // interleave.
        sink->write(ALine.toUtf8() + '\n');
        sink->flush();
    }
}

// Formats like printf through QString::vasprintf, then passes the line to Log.
void LogFmt(const char* AFormat, ...)
{
    va_list args;
    va_start(args, AFormat);
    const QString line = QString::vasprintf(AFormat, args);
    va_end(args);
    Log(line);
}

QStringList LoggedLines()
{
    const QMutexLocker lock(&gLogMutex);
    // Returns a copy taken under the lock, so later Log calls don't change it.
    return LogMemory();
}

QList<TLoggedLine> LoggedLinesWithTimes()
{
    const QMutexLocker lock(&gLogMutex);
    QList<TLoggedLine> lines;
    lines.reserve(LogMemory().size());
    // Both lists have the same length, because Log and ClearLoggedLines always change them
    // together.
    for (qsizetype i = 0; i < LogMemory().size(); ++i)
        lines.append({LogTimes().at(i), LogMemory().at(i)});
    return lines;
}

void ClearLoggedLines()
{
    const QMutexLocker lock(&gLogMutex);
    LogMemory().clear();
    LogTimes().clear();
}

int AddLogObserver(TLogObserver AObserver)
{
    const QMutexLocker lock(&gLogMutex);
    const int handle = gNextLogObserver++;
    LogObservers().emplace_back(handle, std::move(AObserver));
    return handle;
}

void RemoveLogObserver(int AHandle)
{
    const QMutexLocker lock(&gLogMutex);
    // An unknown handle changes nothing.
    std::erase_if(LogObservers(), [AHandle](const auto& AEntry) { return AEntry.first == AHandle; });
}

void RunSyncTask(std::function<void()> AProc)
{
    // Queued to the main thread: it runs once the current event handler has returned.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(AProc), Qt::QueuedConnection);
}
