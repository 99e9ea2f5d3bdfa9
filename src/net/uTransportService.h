#pragma once

#include "core/uSettings.h"
#include "net/uAppInterfaces.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <mutex>

inline constexpr auto cSoapServicePath = "/soap/ITavAppWebService";
inline constexpr long cTransportConnectTimeoutMs = 3000;
inline constexpr long cTransportReceiveTimeoutMs = 1000000;
inline constexpr int32_t cDefaultClientVersion = 44;
inline constexpr auto cServerErrorPrefix = "Fehler: ";
inline constexpr auto cLostSessionPrefix = "Fehler: Keine Session";
inline constexpr int cRequestAttempts = 2;

/// The server session over SOAP with attachments. Logs in lazily with the connection settings copied at
/// creation, re-logs in once when a request meets a lost session, and logs out on request (never on its
/// own, also not when destroyed). Requests from several threads run concurrently, each on its own
/// connection; only logging in is serialised.
class TTransportService final : public ITransportService
{
public:
    /// No network traffic. AOwner is the creating data module, kept for reference only.
    explicit TTransportService(const TConnectionSettings& AConnectSettings, QObject* AOwner = nullptr);
    ~TTransportService() override = default;
    TTransportService(const TTransportService&) = delete;
    TTransportService& operator=(const TTransportService&) = delete;

    /// Logs in unless a session exists. The login answer gives the client version: empty means 44, a text
    /// beginning with "Fehler: " is raised as it is, anything else must be a decimal integer.
    void Login() override;
    /// Ends the session on the server when one exists and forgets it; a failure keeps the session.
    void Logout() override;
    void RequestBlob(int32_t ACmd, const QString& AExpr, QByteArray& AData) override;
    /// Logs in first when the version is not known yet.
    [[nodiscard]] int32_t ClientVersion() override;
    [[nodiscard]] int32_t CachedClientVersion() const override { return FClientVersion.load(); }
    void Abort() override;

    /// The address of the web service: server (with scheme) + ":" + port + the service path.
    [[nodiscard]] QString Endpoint() const;
    [[nodiscard]] QObject* Owner() const { return FOwner; }

private:
    void EnsureSession();
    void CheckNotAborted() const;
    [[nodiscard]] QString SessionID() const;
    void SetSessionID(const QString& ASessionID);
    void ClearSession();

    const TConnectionSettings FConnectSettings;
    QPointer<QObject> FOwner;
    std::mutex FLoginCS;
    // Guards only the reads and writes of FSessionID, which requests and logins on other threads share.
    mutable std::mutex FSessionLock;
    QString FSessionID;
    std::atomic<int32_t> FClientVersion{-1};
    std::atomic<bool> FAborted{false};
};
