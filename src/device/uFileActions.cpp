#include "uFileActions.h"

#include "core/uExceptions.h"
#include "core/uSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <cerrno>

namespace {
constexpr int cMaxDisplayNameLength = 120;
// A Linux file name holds 255 bytes of UTF-8; what is left over takes the extension and the number that
// UniqueFileName inserts.
constexpr int cMaxDisplayNameBytes = 200;
constexpr int cMaxExtensionLength = 10;
constexpr int cMaxReserveAttempts = 1000;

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

QString DisplayFileName(const QString& AFileDesc, const QString& AFileExt)
{
    QString name = CutAtCharacterBoundary(SanitizeFileName(AFileDesc), cMaxDisplayNameLength, cMaxDisplayNameBytes);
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

int OpenFileWithDesktop(const QString& AFileName)
{
    const QString command = qEnvironmentVariable("QUENOR_OPEN_COMMAND");
    if (!command.isEmpty()) {
        QStringList arguments = QProcess::splitCommand(command);
        if (arguments.isEmpty())
            return ENOENT;
        const QString program = arguments.takeFirst();
        return QProcess::startDetached(program, arguments << AFileName) ? 0 : ENOENT;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(AFileName)) ? 0 : ENOENT;
}
