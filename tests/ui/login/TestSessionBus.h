#pragma once

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

/// A session bus of the test's own, in place before anything connects to the session bus. Address stays empty
/// where no dbus-daemon can be started.
class TPrivateSessionBus : public testing::Environment
{
public:
    void SetUp() override
    {
        FDaemon.setProgram(QStringLiteral("dbus-daemon"));
        FDaemon.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        FDaemon.start();
        if (!FDaemon.waitForStarted(5000))
            return;
        while (!FDaemon.canReadLine() && FDaemon.waitForReadyRead(5000)) {
        }
        Address = QString::fromUtf8(FDaemon.readLine().trimmed());
        if (!Address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", Address.toUtf8());
    }
    void TearDown() override
    {
        FDaemon.terminate();
        FDaemon.waitForFinished(5000);
    }

    static inline QString Address;

private:
    QProcess FDaemon;
};
