#include "uErrorDisplay.h"

#include "app/uSession.h"
#include "core/uSupport.h"
#include "widgets/uMessageDialogs.h"

TErrorDisplay::TErrorDisplay(TSession& ASession, QObject* AParent)
    : QObject(AParent)
    , FSession(ASession)
{
    connect(&ASession, &TSession::LockedChanged, this, [this](bool ALocked) {
        // After the unlock has finished and the windows are back, not inside it.
        if (!ALocked && !FHeld.isEmpty())
            QMetaObject::invokeMethod(this, &TErrorDisplay::ShowHeld, Qt::QueuedConnection);
    });
    connect(&ASession, &TSession::DataDropped, this, [this] { FHeld.clear(); });
}

TErrorDisplay::~TErrorDisplay() = default;

void TErrorDisplay::Report(const QString& AMessage)
{
    if (!FSession.IsLocked()) {
        if (FOpen.contains(AMessage)) {
            Log(QStringLiteral("Error shown already: ") + AMessage);
            return;
        }
        FOpen << AMessage;
        TMessageDialogs::Error(AMessage);
        FOpen.removeOne(AMessage);
        return;
    }
    Log(QStringLiteral("Error: ") + AMessage);
    if (!FHeld.contains(AMessage))
        FHeld << AMessage;
}

void TErrorDisplay::ShowHeld()
{
    // A box stays up until the user answers it; the app may lock again meanwhile, and the rest waits then.
    while (!FHeld.isEmpty() && !FSession.IsLocked())
        TMessageDialogs::Error(FHeld.takeFirst());
}
