#include "core/uSupport.h"
#include "core/uSupportPlatform.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tav"));
    QApplication::setApplicationName(QStringLiteral("Quenor"));
    QApplication::setApplicationVersion(GetFileVersion());

    // A second start only brings the running instance forward.
    if (IsAlreadyRunning()) {
        ActivateRunningInstance();
        return 0;
    }

    std::fputs("Quenor: Die Fenster der Anwendung sind in diesem Stand noch nicht enthalten.\n", stderr);
    return 2;
}
