#include "app/dMain.h"
#include "app/uSortOrderStore.h"
#include "core/uSupport.h"
#include "core/uSupportPlatform.h"
#include "secure/dDatabase.h"
#include "secure/uFBCryptPlugIn.h"
#include "ui/navigation/eListBase.h"
#include "ui/navigation/eListContacts.h"
#include "ui/dialogs/uDialogOpeners.h"

#include <QApplication>

#include <cstdio>
#include <memory>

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

    int result = 2;
    {
        // The data modules, in this order; they are released in reverse order at the end of the block.
        auto database = std::make_unique<TdmDatabase>();
        auto main = std::make_unique<TdmMain>();
        dmMain = main.get();
        // What the list frames need from below, handed in rather than looked up by them.
        TDataDBSortOrderStore sortOrders(database.get());
        TfamListBase::SetSortOrderStore(&sortOrders);
        TfamListContacts::SetClientVersionSource([] { return dmMain ? dmMain->CachedClientVersion() : -1; });
        // Every list opens its objects in these dialogs.
        InstallDialogOpeners();
        // The desktop's life-cycle signals stand in for the application-event service of mobile platforms.
        QObject::connect(&app, &QGuiApplication::applicationStateChanged, main.get(), [](Qt::ApplicationState AState) {
            if (!dmMain)
                return;
            switch (AState) {
            case Qt::ApplicationActive:
                dmMain->HandleAppEvent(TApplicationEvent::aeBecameActive);
                break;
            case Qt::ApplicationInactive:
                dmMain->HandleAppEvent(TApplicationEvent::aeWillBecomeInactive);
                break;
            case Qt::ApplicationHidden:
            case Qt::ApplicationSuspended:
                dmMain->HandleAppEvent(TApplicationEvent::aeEnteredBackground);
                break;
            }
        });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, main.get(),
                         [] { dmMain->HandleAppEvent(TApplicationEvent::aeWillTerminate); });

        std::fputs("Quenor: Die Fenster der Anwendung sind in diesem Stand noch nicht enthalten.\n", stderr);

        TfamListContacts::SetClientVersionSource({});
        TfamListBase::SetSortOrderStore(nullptr);
        dmMain = nullptr;
    }
    FinalizeFBCryptPlugIn();
    return result;
}
