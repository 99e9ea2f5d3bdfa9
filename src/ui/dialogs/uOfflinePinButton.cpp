/*
 * Shows whether the dialog's current object is kept for offline use, and keeps or releases it when
 * the user toggles the button. The object's id and title come from the two callbacks at each use,
 * so the button always follows what the dialog shows. Toggling on calls Keep on the TOfflinePins
 * store built from the dispatcher; its completion callback records the outcome, reads the state
 * again through Refresh and emits KeepFinished. Refresh sets the check mark with signals blocked,
 * so it never starts keeping or releasing by itself.
 */
#include "uOfflinePinButton.h"

#include "app/dMain.h"
#include "core/uExceptions.h"

#include <QSignalBlocker>

namespace {
const QString cKeptTip = QStringLiteral("Offline verfügbar: bleibt ohne Server lesbar");
const QString cNotKeptTip = QStringLiteral("Offline verfügbar machen");
} // namespace

TOfflinePinButton::TOfflinePinButton(TdmMain& ADispatcher, int32_t AKind, QWidget* AParent, TObjectProc AObject,
                                     TTitleProc ATitle)
    : QToolButton(AParent)
    , FPins(ADispatcher)
    , FKind(AKind)
    , FObject(std::move(AObject))
    , FTitle(std::move(ATitle))
{
    setObjectName(QStringLiteral("btnOfflinePin"));
    setText(QStringLiteral("Offline verfügbar"));
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QToolButton::toggled, this, &TOfflinePinButton::Toggled);
    Refresh();
}

void TOfflinePinButton::Refresh()
{
    bool kept = false;
    try {
        // An id of 0 or below means no object is shown, so the store is not asked and the button
        // shows unchecked.
        kept = FObject() > 0 && FPins.IsKept(FKind, FObject());
    } catch (const Exception&) {
        // The store cannot be read now: the button offers to keep, which then reports why it cannot.
    }
    const QSignalBlocker blocker(this);
    setChecked(kept);
    setToolTip(kept ? cKeptTip : cNotKeptTip);
}

void TOfflinePinButton::Toggled(bool AChecked)
{
    const int32_t id = FObject();
    try {
        if (!AChecked) {
            FPins.Release(FKind, id);
            FLastOutcome.clear();
            setToolTip(cNotKeptTip);
            return;
        }
        FLastOutcome.clear();
        setToolTip(QStringLiteral("Wird für die Offline-Nutzung geladen …"));
        FPins.Keep(FKind, id, FTitle(), this, [this](bool AComplete, const QString& AMessage) {
            FLastOutcome = AComplete ? QStringLiteral("vollständig") : AMessage;
            // The dialog may show another object by now; the button follows the one shown.
            Refresh();
            if (!AComplete && isChecked())
                setToolTip(QStringLiteral("Offline verfügbar, aber unvollständig: ") + AMessage);
            emit KeepFinished(AComplete);
        });
    } catch (const Exception& e) {
        // Keeping could not start. Refresh then shows the state the store reports, and the tool
        // tip carries the reason.
        FLastOutcome = e.Message();
        Refresh();
        setToolTip(QStringLiteral("Offline verfügbar nicht möglich: ") + e.Message());
    }
}
