// quenor-cli: drives the client's core from the command line, without any window.
//   quenor-cli request --server URL --port N --user NAME [--password-file FILE] [--ssl] CMD [EXPR] [--expr2 TEXT]
//   (the server password: --password-file, else QUENOR_PASSWORD, else a prompt on the terminal; --password TEXT
//   still works but shows the password to every user of the machine)
//   quenor-cli dump FILE
#include "core/uExceptions.h"
#include "core/uProcessProtection.h"
#include "core/uSettings.h"
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"
#include "net/uTableTsv.h"
#include "net/uTransportService.h"

#include "uPasswordSource.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <new>

namespace {
constexpr auto cPasswordVariable = "QUENOR_PASSWORD";

/// A failure of the command line itself, reported with the usage hint.
class EUsage : public Exception
{
public:
    using Exception::Exception;
};

void PrintError(const QString& AMessage)
{
    std::fprintf(stderr, "quenor-cli: %s\n", qUtf8Printable(AMessage));
}

int32_t ParseInt(const QString& AText, const QString& AWhat)
{
    bool ok = false;
    const int32_t value = AText.toInt(&ok);
    if (!ok)
        throw EUsage(QStringLiteral("%1 must be a number: %2").arg(AWhat, AText));
    return value;
}

/// Prints a dataset stream as TSV on standard output; a zero-byte answer is a table without rows and prints
/// nothing. A failing load raises and reaches standard error.
void PrintDataset(const QByteArray& AData)
{
    if (AData.isEmpty())
        return;
    TMemTable table;
    LoadDatasetStream(AData, table);
    const QByteArray tsv = FormatTableAsTsv(table);
    std::fwrite(tsv.constData(), 1, static_cast<size_t>(tsv.size()), stdout);
}

/// Loads the dataset stream file and prints it as TSV.
int RunDump(const QStringList& AArguments)
{
    if (AArguments.size() != 2)
        throw EUsage(QStringLiteral("dump needs exactly one FILE"));
    QFile file(AArguments[1]);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("%1: %2").arg(AArguments[1], file.errorString()));
    PrintDataset(file.readAll());
    return 0;
}

/// Logs in with the given settings, runs one command and prints the answer: the preview (15) as it came,
/// every other answer as a TSV table.
int RunRequest(const QStringList& AArguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("server"), QStringLiteral("Server address with scheme."), QStringLiteral("URL"),
         QString::fromLatin1(cDefaultConnectionServer)},
        {QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("N"),
         QString::number(cDefaultConnectionPort)},
        {QStringLiteral("user"), QStringLiteral("User name."), QStringLiteral("NAME")},
        {QStringLiteral("password"),
         QStringLiteral("Password on the command line, where every user of the machine can read it (ps); better "
                        "--password-file, the environment variable %1 or the prompt.")
             .arg(QString::fromLatin1(cPasswordVariable)),
         QStringLiteral("TEXT")},
        {QStringLiteral("password-file"), QStringLiteral("Read the password from the first line of FILE."),
         QStringLiteral("FILE")},
        {QStringLiteral("ssl"), QStringLiteral("Use TLS 1.2 or newer.")},
        {QStringLiteral("expr2"), QStringLiteral("Second expression; sent instead of EXPR (command 18)."),
         QStringLiteral("TEXT")},
    });
    parser.addPositionalArgument(QStringLiteral("CMD"), QStringLiteral("Command number."));
    parser.addPositionalArgument(QStringLiteral("EXPR"), QStringLiteral("Expression (default empty)."));
    if (!parser.parse(AArguments))
        throw EUsage(parser.errorText());
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty() || positional.size() > 2)
        throw EUsage(QStringLiteral("request needs CMD and at most one EXPR"));

    TConnectionSettings settings;
    settings.Server = parser.value(QStringLiteral("server"));
    settings.Port = ParseInt(parser.value(QStringLiteral("port")), QStringLiteral("--port"));
    settings.Username = parser.value(QStringLiteral("user"));
    settings.UseSSL = parser.isSet(QStringLiteral("ssl"));
    if (settings.Username.isEmpty())
        throw EUsage(QStringLiteral("--user is missing"));
    if (parser.isSet(QStringLiteral("password")) && parser.isSet(QStringLiteral("password-file")))
        throw EUsage(QStringLiteral("--password and --password-file exclude each other"));
    TPasswordSources sources;
    sources.CommandLine = parser.isSet(QStringLiteral("password"));
    sources.CommandLineValue = parser.value(QStringLiteral("password"));
    sources.File = parser.value(QStringLiteral("password-file"));
    sources.Variable = QString::fromLatin1(cPasswordVariable);
    settings.Password = ReadServerPassword(sources, [](const QString& AWarning) { PrintError(AWarning); });

    const int32_t cmd = ParseInt(positional[0], QStringLiteral("CMD"));
    const QString expr =
        parser.isSet(QStringLiteral("expr2")) ? parser.value(QStringLiteral("expr2")) : positional.value(1);
    TTransportService transport(settings);
    // Ends the session also when the command failed; a failed logout only leaves a session to expire.
    const auto logout = [&transport] {
        try {
            transport.Logout();
        } catch (const Exception& e) {
            PrintError(e.Message());
        }
    };
    QByteArray answer;
    try {
        transport.RequestBlob(cmd, expr, answer);
    } catch (const Exception&) {
        logout();
        throw;
    }
    logout();
    if (cmd == 15)
        std::fwrite(answer.constData(), 1, static_cast<size_t>(answer.size()), stdout);
    else
        PrintDataset(answer);
    return 0;
}

using TSubcommand = std::function<int(const QStringList&)>;

const std::map<QString, TSubcommand>& Subcommands()
{
    static const std::map<QString, TSubcommand> subcommands{
        {QStringLiteral("request"), RunRequest},
        {QStringLiteral("dump"), RunDump},
    };
    return subcommands;
}

void PrintUsage()
{
    std::fprintf(stderr,
                 "usage: quenor-cli request --server URL --port N --user NAME [--password-file FILE] [--ssl] CMD "
                 "[EXPR] [--expr2 TEXT]\n"
                 "       quenor-cli dump FILE\n"
                 "       (the password comes from --password-file, else the environment variable %s, else a prompt\n"
                 "       on the terminal; --password TEXT still works but shows it to every user of the machine)\n",
                 cPasswordVariable);
}
} // namespace

int main(int argc, char** argv)
{
    // It holds the server password and the answers while it runs, as the program does.
    ProtectProcess();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quenor-cli"));
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2 || arguments[1] == QLatin1String("--help") || arguments[1] == QLatin1String("-h")) {
        PrintUsage();
        return arguments.size() < 2 ? 2 : 0;
    }
    const auto subcommand = Subcommands().find(arguments[1]);
    if (subcommand == Subcommands().end()) {
        PrintError(QStringLiteral("unknown command %1").arg(arguments[1]));
        PrintUsage();
        return 2;
    }
    // The subcommand parses the rest as if it were the program.
    arguments.removeAt(1);
    try {
        return subcommand->second(arguments);
    } catch (const EUsage& e) {
        PrintError(e.Message());
        PrintUsage();
        return 2;
    } catch (const Exception& e) {
        PrintError(e.Message());
        return 1;
    } catch (const std::bad_alloc&) {
        PrintError(QStringLiteral("Nicht genug Speicher"));
        return 1;
    } catch (const std::exception& e) {
        PrintError(QString::fromLocal8Bit(e.what()));
        return 1;
    } catch (...) {
        PrintError(QStringLiteral("Unbekannter Fehler"));
        return 1;
    }
}
