/*
 * Turns a Firebird status vector into a fault kind and a file name, then into a German message for
 * the user. ClassifyEngineStatus walks the vector once and gathers flags from the engine codes,
 * the first operating-system error number and the first string argument that is an absolute path.
 * It chooses the kind only after the walk, so the order of the codes in the vector does not decide
 * the result. GermanEngineMessage fills the file and its folder into a fixed text, and returns an
 * empty string for Other so the caller keeps the engine's own text.
 */
#include "secure/uFirebirdErrors.h"

#include <QDir>
#include <QFileInfo>

#include <ibase.h>

#include <cerrno>
#include <cstring>

namespace {
// True for engine codes that mean the file's contents cannot be used, as opposed to a failure of
// the file system around the file.
bool IsDamageCode(intptr_t ACode)
{
    switch (ACode) {
    case isc_bad_db_format:
    case isc_db_corrupt:
    case isc_badpage:
    case isc_bad_checksum:
    case isc_io_read_err:
    // The engine's consistency check, which a short or scrambled file sets off.
    case isc_bug_check:
        return true;
    default:
        return false;
    }
}
} // namespace

TEngineFault ClassifyEngineStatus(const intptr_t* AStatus)
{
    TEngineFault fault;
    // A null vector yields the default result: kind Other and no file name.
    if (!AStatus)
        return fault;
    bool damaged = false;
    int error = 0;
    bool readOnlyDatabase = false;
    bool ioError = false;
    bool noPermission = false;
    bool readWrite = false;
    bool reading = false;
    // Each item is a tag followed by its arguments; the loop advances by that width and stops only
    // at isc_arg_end, so the vector must be terminated.
    for (const intptr_t* item = AStatus; *item != isc_arg_end;) {
        switch (*item) {
        case isc_arg_gds:
            // The flags are or-ed, so a code anywhere among chained errors counts; item[1] is the
            // error code that follows isc_arg_gds.
            damaged = damaged || IsDamageCode(item[1]);
            readOnlyDatabase = readOnlyDatabase || item[1] == isc_read_only_database;
            ioError = ioError || item[1] == isc_io_error;
            noPermission = noPermission || item[1] == isc_no_priv;
            item += 2;
            break;
        case isc_arg_string:
            if (item[1] != 0) {
                const char* text = reinterpret_cast<const char*>(item[1]);
                // "read" only counts once an isc_io_error has been seen, because the operation
                // string follows its error code; "read-write" likewise needs isc_no_priv first.
                reading = reading || (ioError && std::strcmp(text, "read") == 0);
                // "no permission for read-write access to database ...": the file or its folder is read-only.
                readWrite = readWrite || (noPermission && std::strcmp(text, "read-write") == 0);
            }
            // The first string argument of an I/O error or a format error is the operation or the file name;
            // the file is the one that names an absolute path.
            if (fault.FileName.isEmpty() && item[1] != 0) {
                // Operation words such as "read" and relative names fail the '/' test and leave
                // FileName empty, so a later string may still fill it.
                const QString text = QString::fromUtf8(reinterpret_cast<const char*>(item[1]));
                if (text.startsWith(QLatin1Char('/')))
                    fault.FileName = text;
            }
            item += 2;
            break;
        case isc_arg_cstring:
            // A counted string carries a length and a pointer, so it takes three slots.
            item += 3;
            break;
        case isc_arg_unix:
            // Only the first error number is kept; one from a later chained error does not replace
            // it.
            if (error == 0)
                error = int(item[1]);
            item += 2;
            break;
        default:
            // Any other tag is stepped over as a tag with one argument.
            item += 2;
            break;
        }
    }
    // Checks run from the most specific down: a full disk wins over a permission error, and both
    // win over damage. Example: isc_io_error with "read" and errno ENOENT gives Missing, not
    // Damaged, because ENOENT is tested first.
    if (error == ENOSPC || error == EDQUOT)
        fault.Kind = TEngineFault::TKind::NoSpace;
    else if (error == EROFS || error == EACCES || error == EPERM || readOnlyDatabase || readWrite)
        fault.Kind = TEngineFault::TKind::ReadOnly;
    else if (error == ENOENT)
        fault.Kind = TEngineFault::TKind::Missing;
    // A read that ends before the file's pages do ("File size is less than expected") reports no error number.
    else if (damaged || reading)
        fault.Kind = TEngineFault::TKind::Damaged;
    return fault;
}

QString GermanEngineMessage(const TEngineFault& AFault)
{
    // Without a file name both placeholders read "(unbekannt)"; otherwise native separators are
    // used and the folder is the absolute path of the file's directory.
    const QString file =
        AFault.FileName.isEmpty() ? QStringLiteral("(unbekannt)") : QDir::toNativeSeparators(AFault.FileName);
    const QString folder = AFault.FileName.isEmpty()
                               ? QStringLiteral("(unbekannt)")
                               : QDir::toNativeSeparators(QFileInfo(AFault.FileName).absolutePath());
    switch (AFault.Kind) {
    case TEngineFault::TKind::ReadOnly:
        return QStringLiteral("Die Datenbank \"%1\" kann nicht geschrieben werden: Der Datenordner \"%2\" oder die "
                              "Datei ist schreibgeschützt. Bitte geben Sie Ihrem Benutzer Schreibrechte auf den Ordner "
                              "und die Datei (oder binden Sie das Laufwerk beschreibbar ein) und starten Sie Quenor "
                              "neu.")
            .arg(file, folder);
    case TEngineFault::TKind::NoSpace:
        // Here %1 is the folder and %2 the file, the reverse of the other texts, because this
        // sentence names the folder first.
        return QStringLiteral("Zu wenig Speicherplatz im Datenordner \"%1\": Die Datenbank \"%2\" kann nicht "
                              "geschrieben werden. Bitte geben Sie Speicherplatz frei und versuchen Sie es erneut.")
            .arg(folder, file);
    case TEngineFault::TKind::Missing:
        return QStringLiteral("Die Datenbank \"%1\" fehlt. Legen Sie sie wieder in den Ordner \"%2\", etwa aus einer "
                              "Datensicherung.")
            .arg(file, folder);
    case TEngineFault::TKind::Damaged:
        // Only the file is named; the text offers the reset in the login window as the way out
        // when there is no backup.
        return QStringLiteral(
                   "Die Datenbank \"%1\" ist beschädigt oder unvollständig (etwa abgeschnitten) und lässt "
                   "sich nicht lesen. Bitte stellen Sie die Datei aus einer Datensicherung wieder her. "
                   "Ohne Sicherung lässt sich mit \"App-Kennwort zurücksetzen / Daten löschen\" im Anmeldefenster neu "
                   "beginnen; dabei werden alle "
                   "heruntergeladenen Daten sowie Zugangsdaten und Einstellungen gelöscht.")
            .arg(file);
    case TEngineFault::TKind::Other:
        break;
    }
    // Other yields an empty string, and so does any value outside the listed kinds.
    return {};
}
