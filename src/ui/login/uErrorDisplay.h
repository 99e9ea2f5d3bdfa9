#pragma once

#include <QObject>
#include <QStringList>

class TSession;

/// The program's error display for what the dispatcher reports (ReportError): an error box for each error, except while
/// the app is locked, when nothing may appear over the lock window, and except a message whose box is still open:
/// clicking around never stacks identical boxes. An error that comes then (a late answer
/// that a hidden window fails to render) is logged at once and held, and shown after the unlock, each text
/// once. A reset drops what is held: it was about the old data.
class TErrorDisplay : public QObject
{
    Q_OBJECT

public:
    explicit TErrorDisplay(TSession& ASession, QObject* AParent = nullptr);
    ~TErrorDisplay() override;

    void Report(const QString& AMessage);
    /// The errors waiting for the unlock, oldest first.
    [[nodiscard]] const QStringList& Held() const { return FHeld; }

private:
    void ShowHeld();

    TSession& FSession;
    QStringList FHeld;
    /// The messages whose box waits for an answer now.
    QStringList FOpen;
};
