/*
 * Picks the server password for the command-line tool from the first source that has one, in a
 * fixed order: the command-line value, a file's first line, an environment variable, then a prompt
 * on the controlling terminal with echo turned off. The file and prompt paths both pass their raw
 * bytes through FirstLine and then overwrite the byte buffer with zeros.
 */
#include "uPasswordSource.h"

#include "core/uExceptions.h"

#include <QFile>

#include <cstdio>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// More than any password; a file that holds more is read only this far.
constexpr qint64 cFileLimit = 64 * 1024;

QString FirstLine(const QByteArray& AText)
{
    // Cuts at the first newline, or keeps the whole text when there is none; "abc\r\nxyz" becomes
    // "abc" once the carriage return is dropped below.
    QByteArray line = AText.left(AText.indexOf('\n') >= 0 ? AText.indexOf('\n') : AText.size());
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

/// Asks on the controlling terminal, not on standard input and output, which may carry the command's data.
QString Prompt()
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return {};
    termios saved = {};
    // When the terminal attributes can't be read, the prompt still works, but the typing is echoed
    // and nothing is restored afterwards.
    const bool canHide = ::tcgetattr(tty, &saved) == 0;
    if (canHide) {
        termios hidden = saved;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the newline, so the cursor moves on after the hidden input.
        hidden.c_lflag |= ECHONL;
        (void)::tcsetattr(tty, TCSAFLUSH, &hidden);
    }
    static constexpr char cPrompt[] = "Password: ";
    [[maybe_unused]] const ssize_t shown = ::write(tty, cPrompt, sizeof(cPrompt) - 1);
    QByteArray typed;
    char ch = 0;
    // Reading stops at a newline, end of input, a read error or cFileLimit bytes, whichever comes
    // first.
    while (typed.size() < cFileLimit && ::read(tty, &ch, 1) == 1 && ch != '\n')
        typed.append(ch);
    if (canHide)
        (void)::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    const QString password = FirstLine(typed);
    typed.fill('\0');
    return password;
}
} // namespace

QString ReadServerPassword(const TPasswordSources& ASources, const std::function<void(const QString&)>& AWarn)
{
    if (ASources.CommandLine) {
        AWarn(QStringLiteral("warning: --password puts the password on the command line, where every user of this "
                             "machine can read it (ps, /proc); use --password-file, %1 or the prompt instead")
                  .arg(ASources.Variable));
        return ASources.CommandLineValue;
    }
    if (!ASources.File.isEmpty()) {
        QFile file(ASources.File);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("%1: %2").arg(ASources.File, file.errorString()));
        QByteArray text = file.read(cFileLimit);
        const QString password = FirstLine(text);
        text.fill('\0');
        return password;
    }
    const QByteArray variable = qgetenv(ASources.Variable.toLocal8Bit().constData());
    if (!variable.isEmpty())
        return QString::fromLocal8Bit(variable);
    return Prompt();
}
