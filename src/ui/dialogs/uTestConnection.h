#pragma once

#include "core/uSettings.h"

#include <QThread>

#include <memory>

class TTransportService;

/// Tests connection data on a thread of its own with a transport service of its own: log in, log out.
/// Shares nothing with the window that started it but the result, read after the thread has finished.
class TTestConnectionThread : public QThread
{
    Q_OBJECT

public:
    explicit TTestConnectionThread(const TConnectionSettings& ASettings, QObject* AOwner = nullptr);
    ~TTestConnectionThread() override;

    /// Empty after success, else the error text for the user. Valid once the thread has finished.
    [[nodiscard]] const QString& ResultText() const { return FResultText; }
    /// Makes a test under way fail soon, whatever the server does; safe from any thread.
    void Abort();

protected:
    void run() override;

private:
    const TConnectionSettings FSettings;
    const std::shared_ptr<TTransportService> FService;
    QString FResultText;
};

/// Lets a test go that nobody waits for any more: it is aborted, its result is dropped, and it is released
/// once it has ended.
void DetachTestConnection(TTestConnectionThread* AThread);
/// Waits until the connection tests of closed settings dialogs have ended (they were aborted when their
/// dialog went); false on time-out. Called before the program ends.
[[nodiscard]] bool WaitForConnectionTests(int ATimeoutMs);
