#include "uFileActions.h"

#include "core/uExceptions.h"
#include "core/uSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int cMaxDisplayNameLength = 120;
// A Linux file name holds 255 bytes of UTF-8; what is left over takes the extension and the number that
// UniqueFileName inserts.
constexpr int cMaxDisplayNameBytes = 200;
constexpr int cMaxExtensionLength = 10;
constexpr int cMaxReserveAttempts = 1000;
// Our own copies lie flat in the temporary folder; anything deeper is removed without descending further.
constexpr int cMaxTempDepth = 16;

// Documents that viewers show without running anything of them. Office formats that can hold macros (.docm,
// .xlsm, the old binary .doc and .xls) are not among them.
const QStringList& OpenableTypes()
{
    static const QStringList types = {
        QStringLiteral(".pdf"),  QStringLiteral(".txt"),  QStringLiteral(".csv"),  QStringLiteral(".png"),
        QStringLiteral(".jpg"),  QStringLiteral(".jpeg"), QStringLiteral(".gif"),  QStringLiteral(".bmp"),
        QStringLiteral(".tif"),  QStringLiteral(".tiff"), QStringLiteral(".webp"), QStringLiteral(".docx"),
        QStringLiteral(".xlsx"), QStringLiteral(".pptx"), QStringLiteral(".odt"),  QStringLiteral(".ods"),
        QStringLiteral(".odp"),  QStringLiteral(".rtf"),
    };
    return types;
}

// Control and format characters: invisible, and the format ones turn the text around that follows them.
QString WithoutInvisibleCharacters(const QString& AText)
{
    QString result;
    result.reserve(AText.size());
    for (const char32_t c : AText.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category != QChar::Other_Format && category != QChar::Other_Control)
            result.append(QString::fromUcs4(&c, 1));
    }
    return result;
}

QString WithoutLeadingDotsAndBlanks(const QString& AText)
{
    qsizetype start = 0;
    while (start < AText.size() && (AText.at(start) == QLatin1Char('.') || AText.at(start).isSpace()))
        ++start;
    return AText.mid(start);
}

bool IsExistingFolder(const QString& APath)
{
    return !APath.isEmpty() && QFileInfo(APath).isDir();
}

int DiscardEntries(const QString& AFolder, int ADepth)
{
    int left = 0;
    const QFileInfoList entries =
        QDir(AFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        const QByteArray native = QFile::encodeName(path);
        struct stat st
        {
        };
        // lstat: a link is removed itself, never what it points to.
        if (::lstat(native.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (ADepth < cMaxTempDepth)
                left += DiscardEntries(path, ADepth + 1);
            else if (!QDir(path).removeRecursively())
                ++left;
            if (::rmdir(native.constData()) != 0 && QFileInfo::exists(path))
                ++left;
        } else if (S_ISREG(st.st_mode)) {
            if (!DiscardFile(path))
                ++left;
        } else if (::unlink(native.constData()) != 0) {
            LogFmt("DiscardTempData: \"%s\" could not be removed", qUtf8Printable(path));
            ++left;
        }
    }
    return left;
}

// Types that desktops and their shells run instead of showing.
const QStringList& ExecutableTypes()
{
    static const QStringList types = {
        QStringLiteral(".desktop"),     QStringLiteral(".sh"),       QStringLiteral(".bash"),
        QStringLiteral(".zsh"),         QStringLiteral(".csh"),      QStringLiteral(".ksh"),
        QStringLiteral(".fish"),        QStringLiteral(".run"),      QStringLiteral(".bin"),
        QStringLiteral(".out"),         QStringLiteral(".appimage"), QStringLiteral(".flatpak"),
        QStringLiteral(".flatpakref"),  QStringLiteral(".snap"),     QStringLiteral(".deb"),
        QStringLiteral(".rpm"),         QStringLiteral(".jar"),      QStringLiteral(".jnlp"),
        QStringLiteral(".py"),          QStringLiteral(".pyw"),      QStringLiteral(".pl"),
        QStringLiteral(".rb"),          QStringLiteral(".php"),      QStringLiteral(".js"),
        QStringLiteral(".mjs"),         QStringLiteral(".exe"),      QStringLiteral(".com"),
        QStringLiteral(".bat"),         QStringLiteral(".cmd"),      QStringLiteral(".msi"),
        QStringLiteral(".msp"),         QStringLiteral(".scr"),      QStringLiteral(".pif"),
        QStringLiteral(".lnk"),         QStringLiteral(".url"),      QStringLiteral(".hta"),
        QStringLiteral(".vbs"),         QStringLiteral(".vbe"),      QStringLiteral(".jse"),
        QStringLiteral(".wsf"),         QStringLiteral(".wsh"),      QStringLiteral(".ps1"),
        QStringLiteral(".psm1"),        QStringLiteral(".reg"),      QStringLiteral(".cpl"),
        QStringLiteral(".application"), QStringLiteral(".apk"),      QStringLiteral(".dmg"),
        QStringLiteral(".pkg"),         QStringLiteral(".command"),  QStringLiteral(".app"),
        QStringLiteral(".so"),          QStringLiteral(".dll"),      QStringLiteral(".elf"),
        QStringLiteral(".x86_64"),
    };
    return types;
}

// The longest start of the text within both limits that ends between two user-perceived characters: never
// inside a surrogate pair, never between a letter and its combining marks.
QString CutAtCharacterBoundary(const QString& AText, qsizetype AMaxLength, qsizetype AMaxUtf8Bytes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, AText);
    qsizetype cut = 0;
    qsizetype bytes = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        bytes += QStringView(AText).sliced(cut, next - cut).toUtf8().size();
        if (next > AMaxLength || bytes > AMaxUtf8Bytes)
            break;
        cut = next;
    }
    return AText.left(cut);
}
} // namespace

QString FileExtension(const QString& AFileName)
{
    const QString name = QFileInfo(AFileName).fileName();
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot) : QString();
}

bool IsPlainFileExtension(const QString& AFileExt)
{
    if (AFileExt.size() < 2 || AFileExt.size() > cMaxExtensionLength + 1 || AFileExt[0] != QLatin1Char('.'))
        return false;
    for (qsizetype i = 1; i < AFileExt.size(); ++i) {
        const char16_t c = AFileExt[i].unicode();
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!plain)
            return false;
    }
    return true;
}

bool IsExecutableFileType(const QString& AFileExt)
{
    return ExecutableTypes().contains(AFileExt.toLower());
}

bool IsOpenableFileType(const QString& AFileExt)
{
    return OpenableTypes().contains(AFileExt.toLower());
}

QString ProposedSaveFolder(const QString& ALastFolder)
{
    if (IsExistingFolder(ALastFolder))
        return ALastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (IsExistingFolder(documents))
        return documents;
    return QDir::homePath();
}

bool CreateSaveTarget(const QString& APath)
{
    // O_EXCL also refuses a dangling link; the mode passes through the umask.
    const int handle = ::open(QFile::encodeName(APath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (handle < 0)
        return false;
    ::close(handle);
    return true;
}

int DiscardTempData(const QString& AFolder) noexcept
{
    try {
        const QString folder = AFolder.isEmpty() ? GetTempDataPath() : AFolder;
        const int left = DiscardEntries(folder, 0);
        if (left > 0)
            LogFmt("DiscardTempData: %d entries stay in \"%s\"", left, qUtf8Printable(folder));
        return left;
    } catch (const Exception& e) {
        LogFmt("DiscardTempData: %s", qUtf8Printable(e.Message()));
    } catch (...) {
        // Out of memory while listing: the next start tries again.
    }
    return -1;
}

QString DisplayFileName(const QString& AFileDesc, const QString& AFileExt)
{
    const QString visible = WithoutLeadingDotsAndBlanks(WithoutInvisibleCharacters(SanitizeFileName(AFileDesc)));
    QString name = CutAtCharacterBoundary(visible, cMaxDisplayNameLength, cMaxDisplayNameBytes);
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("Dokument");
    return IsPlainFileExtension(AFileExt) ? name + AFileExt : name;
}

QString ReserveOwnerOnlyFile(const QString& AFolder, const QString& AFileName)
{
    const QString folder = AFolder.endsWith(QLatin1Char('/')) ? AFolder : AFolder + QLatin1Char('/');
    for (int attempt = 0; attempt < cMaxReserveAttempts; ++attempt) {
        const QString path = UniqueFileName(folder + AFileName);
        QFile file(path);
        // NewOnly fails when the name was taken since UniqueFileName looked: then try the next free one.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return path;
        if (!QFileInfo::exists(path))
            break;
    }
    throw EOSError(QStringLiteral("Die Datei \"%1\" konnte nicht angelegt werden.").arg(folder + AFileName));
}

bool DiscardFile(const QString& AFileName) noexcept
{
    try {
        if (AFileName.isEmpty())
            return true;
        try {
            SecureDeleteFile(AFileName);
        } catch (const std::exception& e) {
            LogFmt("DiscardFile: \"%s\" could not be wiped: %s", qUtf8Printable(AFileName), e.what());
            // Removed unwiped is still better than left lying with its content.
            QFile::remove(AFileName);
        }
        if (!QFileInfo::exists(AFileName))
            return true;
        LogFmt("DiscardFile: \"%s\" could not be removed", qUtf8Printable(AFileName));
    } catch (...) {
        // Out of memory while logging: nothing else can be done here.
    }
    return false;
}

void WriteFileData(const QString& AFileName, const QByteArray& AData)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(AData) != AData.size() || !file.flush())
        throw EOSError(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(AFileName));
}
