/*
 * Hands URLs to an external program and turns its failure into a German sentence for the user. The
 * file, mail and tel helpers of IDesktopOpener each build a URL and go through OpenUrl;
 * TDesktopOpener starts one QProcess child per URL, parented to itself, with CommandFor choosing
 * program and arguments. A child's failed start or non-zero exit is logged and passed through
 * DesktopOpenFailure to the caller's callback, which is skipped once the given context object is
 * gone. Running counts the children still alive, and the destructor disconnects them so that none
 * reports back afterwards.
 */
#include "uDesktopOpener.h"

#include "core/uSupport.h"
#include "uFileActions.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>

namespace {
// xdg-open's exit statuses that mean the desktop has nothing to open this with.
constexpr int cXdgToolNotFound = 3;
// Also stands for a child that crashed, so a crash reads as the program failing rather than as no
// program being set up.
constexpr int cXdgActionFailed = 4;

// The extension is named only when IsPlainFileExtension accepts it: "Bericht.pdf" gives
// "PDF-Dateien", a name without one or with other characters falls back to "diesen Dateityp".
QString FileTypeName(const QString& AFileName)
{
    const QString ext = FileExtension(QFileInfo(AFileName).fileName());
    return IsPlainFileExtension(ext) ? QStringLiteral("%1-Dateien").arg(ext.mid(1).toUpper())
                                     : QStringLiteral("diesen Dateityp");
}

// The opener for local files may be replaced by the user's own program (documented in the manual page).
QStringList CommandFor(const QUrl& AUrl, const QString& AProgram)
{
    // Only local files honour QUENOR_OPEN_COMMAND; its text is split like a command line without
    // running a shell and the path is appended last, so "viewer --new" gives viewer, --new and the
    // path.
    if (AUrl.isLocalFile()) {
        const QString command = qEnvironmentVariable("QUENOR_OPEN_COMMAND");
        if (!command.isEmpty()) {
            QStringList arguments = QProcess::splitCommand(command);
            arguments << AUrl.toLocalFile();
            return arguments;
        }
        return {AProgram, AUrl.toLocalFile()};
    }
    // The URL is one argument; no shell is involved.
    return {AProgram, AUrl.toString(QUrl::FullyEncoded)};
}
} // namespace

void IDesktopOpener::OpenFile(const QString& AFileName, const QObject* AContext, TFailedProc AOnFailed)
{
    OpenUrl(QUrl::fromLocalFile(AFileName), AContext, std::move(AOnFailed));
}

void IDesktopOpener::OpenMailTo(const QString& AAddress, const QString& ASubject, const QString& ABody,
                                const QObject* AContext, TFailedProc AOnFailed)
{
    OpenUrl(MailToUrl(AAddress, ASubject, ABody), AContext, std::move(AOnFailed));
}

void IDesktopOpener::OpenTel(const QString& ANumber, const QObject* AContext, TFailedProc AOnFailed)
{
    OpenUrl(TelUrl(ANumber), AContext, std::move(AOnFailed));
}

QString DesktopOpenFailure(const QUrl& AUrl, int AExitCode)
{
    // A failed start (-1) and xdg-open's 3 and 4 choose the "no program set up" sentence; any
    // other non-zero code chooses the one about the program failing.
    const bool noProgram = AExitCode < 0 || AExitCode == cXdgToolNotFound || AExitCode == cXdgActionFailed;
    const QString scheme = AUrl.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        // For mailto and tel the path is the address or number itself, so the user can use it by
        // hand.
        const QString address = AUrl.path();
        return noProgram ? QStringLiteral("Für E-Mails ist kein Programm eingerichtet. Schreiben Sie an %1 mit Ihrem "
                                          "E-Mail-Programm.")
                               .arg(address)
                         : QStringLiteral("Das E-Mail-Programm konnte nicht gestartet werden. Schreiben Sie an %1 "
                                          "mit Ihrem E-Mail-Programm.")
                               .arg(address);
    }
    if (scheme == QLatin1String("tel")) {
        const QString number = AUrl.path();
        return noProgram ? QStringLiteral("Für Telefonnummern ist kein Programm eingerichtet. Wählen Sie die Nummer "
                                          "%1 selbst.")
                               .arg(number)
                         : QStringLiteral("Das Programm für Anrufe konnte nicht gestartet werden. Wählen Sie die "
                                          "Nummer %1 selbst.")
                               .arg(number);
    }
    // The path of the copy is ours, not the user's business: the message names the file type only.
    const QString type = FileTypeName(AUrl.isLocalFile() ? AUrl.toLocalFile() : AUrl.path());
    return noProgram ? QStringLiteral("Für %1 ist kein Programm eingerichtet. Speichern Sie die Datei und öffnen Sie "
                                      "sie selbst.")
                           .arg(type)
                     : QStringLiteral("Das Programm für %1 konnte die Datei nicht öffnen. Speichern Sie die Datei und "
                                      "öffnen Sie sie selbst.")
                           .arg(type);
}

TDesktopOpener::TDesktopOpener(QString AProgram, QObject* AParent)
    : QObject(AParent)
    , FProgram(std::move(AProgram))
{}

TDesktopOpener::~TDesktopOpener()
{
    // An opener still running is ended here (the program it started stays); nobody is told any more.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
        process->disconnect(this);
}

void TDesktopOpener::OpenUrl(const QUrl& AUrl, const QObject* AContext, TFailedProc AOnFailed)
{
    QStringList command = CommandFor(AUrl, FProgram);
    // Every branch of CommandFor returns at least one entry, so the list is never empty and
    // takeFirst leaves only the arguments.
    const QString program = command.takeFirst();
    auto* process = new QProcess(this);
    // The child writes to and reads from this program's own channels instead of pipes that nobody
    // would read.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    // The QPointer turns a destroyed context into null; hasContext separates "no context given",
    // which always reports, from "context gone", which stays silent.
    const QPointer<const QObject> context(AContext);
    const bool hasContext = AContext != nullptr;
    auto report = [AUrl, context, hasContext, onFailed = std::move(AOnFailed)](int AExitCode) {
        LogFmt("OpenUrl: the opener for a %s URL failed with %d", qUtf8Printable(AUrl.scheme()), AExitCode);
        if (onFailed && (!hasContext || context))
            onFailed(DesktopOpenFailure(AUrl, AExitCode));
    };
    // Exit 0 reports nothing; a crash is reported as cXdgActionFailed and any other code as it
    // stands.
    connect(process, &QProcess::finished, this, [process, report](int AExitCode, QProcess::ExitStatus AStatus) {
        process->deleteLater();
        if (AStatus != QProcess::NormalExit)
            report(cXdgActionFailed);
        else if (AExitCode != 0)
            report(AExitCode);
    });
    // Only a failed start is handled here, reported as -1; since such a child never emits
    // finished, it is deleted here instead.
    connect(process, &QProcess::errorOccurred, this, [this, process, report](QProcess::ProcessError AError) {
        // A program that ran and then crashed is reported by finished.
        if (AError != QProcess::FailedToStart)
            return;
        process->deleteLater();
        // start() reports this at once; the asker hears of it after its own click, as of any other outcome.
        QMetaObject::invokeMethod(
            this, [report] { report(-1); }, Qt::QueuedConnection);
    });
    process->start(program, command);
}

int TDesktopOpener::Running() const
{
    int running = 0;
    // Ended children are deleted later, so one may still be listed here; the state check keeps it
    // out of the count.
    for (const QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
        if (process->state() != QProcess::NotRunning)
            ++running;
    return running;
}
