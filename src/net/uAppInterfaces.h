#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

/// The only component that talks to the server. It owns the session: logs in lazily, re-logs in once
/// after a lost session, and logs out. Shared between the dispatcher's jobs; each request runs on the
/// calling thread with its own connection.
class ITransportService
{
public:
    virtual ~ITransportService() = default;

    virtual void Login() = 0;
    virtual void Logout() = 0;
    /// Runs command ACmd with expression AExpr and replaces AData with the answer's bytes.
    virtual void RequestBlob(int32_t ACmd, const QString& AExpr, QByteArray& AData) = 0;
    /// The client release the server serves, known after the first login.
    [[nodiscard]] virtual int32_t ClientVersion() = 0;
};

using ITransportServicePtr = std::shared_ptr<ITransportService>;
