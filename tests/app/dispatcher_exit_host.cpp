// A program that runs the dispatcher with requests under way against the server named on its command line
// (port), and ends as soon as a line arrives on standard input. The test times how long ending takes.
#include "app/dMain.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uSupport.h"
#include "net/uTransportService.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The dispatcher creates its data folder; keep it out of the user's.
    QStandardPaths::setTestModeEnabled(true);
    TConnectionSettings settings;
    settings.Server = QStringLiteral("http://127.0.0.1");
    settings.Port = app.arguments().value(1).toInt();
    settings.Username = QStringLiteral("demo");
    settings.Password = QStringLiteral("demo");

    auto* main = new TdmMain();
    main->SetTransportService(std::make_shared<TTransportService>(settings, main));
    for (int i = 0; i < 3; ++i)
        main->Request(std::make_unique<TFluxAction>(NewGuidString(), cCmdWorkflowInbox, QString()), main, {}, {});

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::printf("UNDERWAY %d\n", main->RequestsUnderWay());
    std::fflush(stdout);
    app.exec();
    delete main;
    std::puts("ENDED");
    return 0;
}
