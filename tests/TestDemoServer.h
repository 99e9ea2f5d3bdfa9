#pragma once

#include "core/uSettings.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

/// The real demo server as a child process on a free loopback port; stopped with SIGTERM when destroyed.
/// AArguments go to the server (a certificate for https, --delay for a slow server, further users, ...).
class TDemoServerProcess
{
public:
    explicit TDemoServerProcess(const QStringList& AArguments = {})
    {
        const qsizetype cert = AArguments.indexOf(QStringLiteral("--tls-cert"));
        FTls = cert >= 0;
        FCaFile = FTls ? AArguments.value(cert + 1) : QString();
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral(QUENOR_DEMO_SERVER),
                       QStringList{QStringLiteral("--port"), QStringLiteral("0")} + AArguments);
        if (!FProcess.waitForStarted(cStartTimeoutMs)) {
            ADD_FAILURE() << "demo server did not start: " << FProcess.errorString().toStdString();
            return;
        }
        while (!FProcess.canReadLine() && FProcess.state() == QProcess::Running)
            FProcess.waitForReadyRead(cStartTimeoutMs);
        const QByteArray output = FProcess.readLine();
        static const QRegularExpression listening(QStringLiteral(R"(listening on https?://[^:]+:(\d+))"));
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (!match.hasMatch()) {
            ADD_FAILURE() << "demo server did not report its port: " << output.toStdString();
            return;
        }
        FPort = match.captured(1).toInt();
    }
    ~TDemoServerProcess()
    {
        if (FProcess.state() != QProcess::NotRunning)
            (void)Stop();
    }
    TDemoServerProcess(const TDemoServerProcess&) = delete;
    TDemoServerProcess& operator=(const TDemoServerProcess&) = delete;

    [[nodiscard]] bool Running() const { return FPort != 0; }
    [[nodiscard]] int Port() const { return FPort; }
    [[nodiscard]] bool Tls() const { return FTls; }
    /// The server's own certificate when it serves https.
    [[nodiscard]] const QString& CaFile() const { return FCaFile; }

    /// Connection settings for the user demo/demo; https when the server was given a certificate.
    [[nodiscard]] TConnectionSettings Settings() const
    {
        TConnectionSettings settings;
        settings.Server = FTls ? QStringLiteral("https://127.0.0.1") : QStringLiteral("http://127.0.0.1");
        settings.Port = FPort;
        settings.Username = QStringLiteral("demo");
        settings.Password = QStringLiteral("demo");
        settings.UseSSL = FTls;
        return settings;
    }

    /// Sends SIGTERM and returns the exit code (-1 when the server did not end normally).
    int Stop()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(cStartTimeoutMs)) {
            FProcess.kill();
            FProcess.waitForFinished(cStartTimeoutMs);
            return -1;
        }
        return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
    }

private:
    static constexpr int cStartTimeoutMs = 30000;

    QProcess FProcess;
    int FPort = 0;
    bool FTls = false;
    QString FCaFile;
};
