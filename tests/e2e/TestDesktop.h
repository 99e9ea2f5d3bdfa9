#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

/// A desktop session of the test's own, as a user's login has one: an X server (Xvfb) and a D-Bus session bus.
/// The test types into the program's windows through the server's XTEST keyboard and ends the session's parts
/// one by one, as a logout does.
class TTestDesktop
{
public:
    TTestDesktop() = default;
    ~TTestDesktop();
    TTestDesktop(const TTestDesktop&) = delete;
    TTestDesktop& operator=(const TTestDesktop&) = delete;

    /// Why this machine cannot hold such a session (a missing program or Qt plugin), empty when it can.
    [[nodiscard]] static QString Unavailable();

    /// Starts the X server and the bus; empty when both run, else what failed.
    [[nodiscard]] QString Start();
    /// ":<number>", for DISPLAY.
    [[nodiscard]] const QString& Display() const { return FDisplay; }
    /// For DBUS_SESSION_BUS_ADDRESS.
    [[nodiscard]] const QString& BusAddress() const { return FBusAddress; }

    /// Waits for a shown top-level window whose title begins with AWindowTitle, gives it the keyboard focus and
    /// types the words: text as it is, "Return" as that key. Empty when typed, else what failed.
    [[nodiscard]] QString Type(const QString& AWindowTitle, const QStringList& AWords);

    /// Ends the bus as the session's end does (SIGTERM) and waits until it is gone.
    void EndBus();
    /// Ends the X server (SIGTERM); its clients lose their connection when it has gone.
    void EndXServer();
    /// Waits until the X server has gone.
    void WaitForXServerEnd();

private:
    QProcess FXServer;
    QProcess FBus;
    QString FDisplay;
    QString FBusAddress;
};
