#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

/// The only component that talks to the server. It owns the session: logs in lazily, re-logs in once
/// after a lost session, and logs out. Shared between the dispatcher's jobs; each request runs on the
/// calling thread.
class ITransportService
{
public:
    virtual ~ITransportService() = default;

    virtual void Login() = 0;
    /// Ends the session; waits for a login under way, so that no session is left behind. Also works
    /// after Abort, and then ends soon whatever the server does.
    virtual void Logout() = 0;
    /// Runs command ACmd with expression AExpr and replaces AData with the answer's bytes. When ACancel turns
    /// true, this request alone (and a login it waits for) fails soon with "Die Anfrage wurde abgebrochen.".
    virtual void RequestBlob(int32_t ACmd, const QString& AExpr, QByteArray& AData,
                             const std::atomic<bool>* ACancel = nullptr) = 0;
    /// The client release the server serves, known after the first login; logs in first when unknown.
    [[nodiscard]] virtual int32_t ClientVersion() = 0;
    /// The client release as far as known, -1 before the first login. Never touches the network, so
    /// windows may ask it on the GUI thread.
    [[nodiscard]] virtual int32_t CachedClientVersion() const = 0;
    /// Aborts the requests and the login under way (they fail soon with "Die Anfrage wurde abgebrochen.")
    /// and refuses every later request and login. Returns at once; safe from any thread. For a service
    /// that is being dropped (shutdown, disconnect, new connection settings): Abort first, then Logout on
    /// a worker thread.
    virtual void Abort() = 0;
};

using ITransportServicePtr = std::shared_ptr<ITransportService>;
