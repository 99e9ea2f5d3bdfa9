#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

/// The real demo server as a child process on a free loopback port, stopped with the object.
class TDemoServerProcess
{
public:
    explicit TDemoServerProcess(const QStringList& AArguments = {})
    {
        FProcess.setProgram(QStringLiteral(QUENOR_DEMO_SERVER));
        FProcess.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + AArguments);
        FProcess.setProcessChannelMode(QProcess::SeparateChannels);
        FProcess.start();
        if (!FProcess.waitForStarted(10000))
            return;
        static const QRegularExpression listening(QStringLiteral(R"(listening on https?://[^:]+:(\d+))"));
        QByteArray output;
        while (FPort == 0 && FProcess.waitForReadyRead(10000)) {
            output += FProcess.readAllStandardOutput();
            const auto match = listening.match(QString::fromUtf8(output));
            if (match.hasMatch())
                FPort = match.captured(1).toInt();
        }
    }
    ~TDemoServerProcess()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    TDemoServerProcess(const TDemoServerProcess&) = delete;
    TDemoServerProcess& operator=(const TDemoServerProcess&) = delete;

    [[nodiscard]] bool Running() const { return FPort != 0; }
    [[nodiscard]] int Port() const { return FPort; }

private:
    QProcess FProcess;
    int FPort = 0;
};
