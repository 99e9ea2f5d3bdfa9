#pragma once

#include "core/uSettings.h"
#include "secure/uSecureMemory.h"
#include "uAppInterfaces.h"
#include "uSoapHttp.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <mutex>

inline constexpr auto cSoapServicePath = "/soap/ITavAppWebService";
inline constexpr long cTransportConnectTimeoutMs = 3000;
inline constexpr long cTransportReceiveTimeoutMs = 1000000;
/// However steadily an answer arrives, a request ends after this long.
inline constexpr long cTransportTotalTimeoutMs = 3600000;
/// A logout is short; a server that does not answer it in this time must not hold up what follows.
inline constexpr long cTransportLogoutTimeoutMs = 1500;
inline constexpr int32_t cDefaultClientVersion = 44;
inline constexpr auto cServerErrorPrefix = "Fehler: ";
inline constexpr auto cLostSessionPrefix = "Fehler: Keine Session";
inline constexpr int cRequestAttempts = 2;
/// A login that would send the password in the clear and that the user has not agreed to.
inline constexpr auto cClearTextLoginRefused =
    "Die Anmeldung wurde nicht gesendet, weil das Kennwort unverschlüsselt übertragen würde. Verwenden Sie in den "
    "Einstellungen eine https-Adresse, oder bestätigen Sie dort beim Verbindungstest die unverschlüsselte Anmeldung.";

/// The server session over SOAP with attachments. Logs in lazily with the connection settings copied at
/// creation, re-logs in once when a request meets a lost session, and logs out on request (never on its
/// own, also not when destroyed). Requests from several threads run concurrently, each on its thread's
/// connection; logging in and out are serialised. All requests share one session: a request that meets a
/// lost session forgets it only when it is still the current one, so a session another thread has just
/// made stays, and at most one login follows each lost session.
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
    /// Ends the session on the server when one exists and forgets it; a failure keeps the session. Waits
    /// for a login under way; works also after Abort, with a short time limit.
    void Logout() override;
    void RequestBlob(int32_t ACmd, const QString& AExpr, QByteArray& AData,
                     const std::atomic<bool>* ACancel = nullptr) override;
    /// Logs in first when the version is not known yet.
    [[nodiscard]] int32_t ClientVersion() override;
    [[nodiscard]] int32_t CachedClientVersion() const override { return FClientVersion.load(); }
    void Abort() override;

    /// The address of the web service: server (with scheme) + ":" + port + the service path.
    [[nodiscard]] QString Endpoint() const;
    [[nodiscard]] QObject* Owner() const { return FOwner; }

private:
    /// The current session; logs in first when there is none.
    [[nodiscard]] QString EnsureSession(const std::atomic<bool>* ACancel = nullptr);
    void CheckNotAborted(const std::atomic<bool>* ACancel = nullptr) const;
    [[nodiscard]] TSoapHttpOptions RequestOptions(const std::atomic<bool>* ACancel = nullptr) const;
    [[nodiscard]] QString SessionID() const;
    void SetSessionID(const QString& ASessionID);
    /// Forgets the session only when it is still ASessionID.
    void DropSession(const QString& ASessionID);

    // Without the password: that is kept in FPassword, in locked memory, as UTF-16 code units.
    const TConnectionSettings FConnectSettings;
    const TSecureBytes FPassword;
    QPointer<QObject> FOwner;
    /// Timed, so that a request waiting for another's login still notices its cancel and the abort.
    std::timed_mutex FLoginCS;
    // Guards only the reads and writes of FSessionID, which requests and logins on other threads share.
    mutable std::mutex FSessionLock;
    QString FSessionID;
    std::atomic<int32_t> FClientVersion{-1};
    std::atomic<bool> FAborted{false};
};
