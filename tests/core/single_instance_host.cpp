// A first instance for the single-instance tests: holds the guard, reports activation requests on
// standard output and ends after the first one.
#include "core/uSupportPlatform.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const bool hasWindow = app.arguments().value(1) != QLatin1String("--no-window");
    TSingleInstance instance;
    if (instance.IsAlreadyRunning()) {
        std::puts("ALREADY-RUNNING");
        return 1;
    }
    instance.SetActivationHandler([hasWindow](const QString& AWindowClass) {
        std::printf("ACTIVATE %s\n", qPrintable(AWindowClass));
        std::fflush(stdout);
        if (hasWindow)
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        return hasWindow;
    });
    std::puts("READY");
    std::fflush(stdout);
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return app.exec();
}
