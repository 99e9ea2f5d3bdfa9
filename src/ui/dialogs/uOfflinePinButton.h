#pragma once

#include "app/uOfflinePins.h"

#include <QToolButton>

#include <cstdint>
#include <functional>

class TdmMain;

/// "Offline verfügbar": a check button that keeps the object shown in the dialog for offline use, or gives it
/// up again. It asks the dialog for the object's Bold_ID and title at the moment it is used.
class TOfflinePinButton : public QToolButton
{
    Q_OBJECT

public:
    using TObjectProc = std::function<int32_t()>;
    using TTitleProc = std::function<QString()>;

    TOfflinePinButton(TdmMain& ADispatcher, int32_t AKind, QWidget* AParent, TObjectProc AObject, TTitleProc ATitle);

    /// Shows whether the current object is kept; call it when the dialog moves to another object.
    void Refresh();
    /// How the last keeping ended, for the tool tip and tests; empty while it runs.
    [[nodiscard]] const QString& LastOutcome() const { return FLastOutcome; }

signals:
    /// Keeping the object has ended (complete or not).
    void KeepFinished(bool AComplete);

private:
    void Toggled(bool AChecked);

    TOfflinePins FPins;
    int32_t FKind;
    TObjectProc FObject;
    TTitleProc FTitle;
    QString FLastOutcome;
};
