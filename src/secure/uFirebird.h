#pragma once

#include "core/uExceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

namespace Firebird {
class IMaster;
} // namespace Firebird

/// The library exists but is not a usable engine client (missing entry point, other version).
class ENotSupportedException : public Exception
{
public:
    using Exception::Exception;
};

/// An error reported by the engine; the message is the engine's own text.
class EFirebirdError : public Exception
{
public:
    EFirebirdError(QString AMessage, intptr_t AErrorCode)
        : Exception(std::move(AMessage))
        , FErrorCode(AErrorCode)
    {}
    /// The first GDS code of the status vector (isc_... in iberror.h), 0 when there is none.
    [[nodiscard]] intptr_t ErrorCode() const noexcept { return FErrorCode; }

private:
    intptr_t FErrorCode;
};

/// The engine client library, loaded at run time once per process and kept until the process ends.
class TFBClientLibrary
{
public:
    /// The name of the client library with the embedded engine.
    static constexpr auto cDefaultLibraryName = "libfbclient.so.2";

    /// FirebirdEmbedded/libfbclient.so.2 beside the program when present, else cDefaultLibraryName from the system.
    [[nodiscard]] static QString DefaultLibraryName();

    /// Loads the library (the first call only) and returns its master interface. Before the first load,
    /// FIREBIRD_LOCK is pointed at LockFolder(), created owner-only.
    /// Raises EFileNotFoundException "Firebird-DLL "<name>" nicht vorhanden." or ENotSupportedException
    /// "Falsche Firebird-DLL "<name>" oder falsche Version.".
    static Firebird::IMaster* Load(const QString& ALibraryName);
    /// The master interface once loaded, else nullptr.
    [[nodiscard]] static Firebird::IMaster* Master();

    /// The engine's lock, monitoring and trace files go here: the runtime folder ($XDG_RUNTIME_DIR) +
    /// "quenor-firebird", owner-only, unless set before the first load.
    static void SetLockFolder(const QString& AFolder);
    [[nodiscard]] static QString LockFolder();
};

/// The link between the driver name of a connection and the client library that serves it; the
/// connections find it by name when they open.
class TFBDriverLink
{
public:
    static constexpr auto cDriverID = "Firebird";

    explicit TFBDriverLink(QString AVendorLib);
    ~TFBDriverLink();
    Q_DISABLE_COPY_MOVE(TFBDriverLink)

    [[nodiscard]] const QString& DriverID() const { return FDriverID; }
    [[nodiscard]] const QString& VendorLib() const { return FVendorLib; }

    /// The most recently created live link for the driver name, else nullptr.
    [[nodiscard]] static const TFBDriverLink* Find(const QString& ADriverID);

private:
    QString FDriverID;
    QString FVendorLib;
};

/// Statement parameters, bound by position: QString (sent as UTF-8 text), integers, QByteArray (a binary blob),
/// or a null QVariant.
using TFBParams = QList<QVariant>;

/// One connection to a database of the embedded engine. Every statement runs in its own transaction that
/// commits after it (or rolls back on error). A statement on a closed connection opens it first.
class TFBConnection
{
public:
    struct TParams
    {
        QString DriverID = QString::fromLatin1(TFBDriverLink::cDriverID);
        QString Database;
        QString UserName;
        QString Password;
        QString CharacterSet = QStringLiteral("UTF8");
        int PageSize = 4096;
        /// Open creates the database file instead of attaching to it.
        bool CreateDatabase = false;
    };
    /// Runs before every opening, also the implicit one of a first statement; it may raise to stop it.
    using TBeforeConnect = std::function<void(TFBConnection&)>;

    TFBConnection();
    ~TFBConnection();
    Q_DISABLE_COPY_MOVE(TFBConnection)

    [[nodiscard]] TParams& Params() { return FParams; }
    [[nodiscard]] const TParams& Params() const { return FParams; }
    void SetBeforeConnect(TBeforeConnect AHandler) { FBeforeConnect = std::move(AHandler); }

    void Open();
    void Close();
    [[nodiscard]] bool Connected() const;

    /// Executes one statement; returns the number of changed rows.
    int64_t Execute(const QString& ASQL, const TFBParams& AParams = {});
    /// The first column of the first row as text (a null QVariant when there is no row or the value is null).
    [[nodiscard]] QVariant ExecuteScalar(const QString& ASQL, const TFBParams& AParams = {});
    /// All rows of a query: integer columns as qlonglong, blobs as QByteArray, the others as UTF-8 text, null
    /// as a null QVariant.
    [[nodiscard]] QList<QVariantList> Query(const QString& ASQL, const TFBParams& AParams = {});
    /// Splits the script (uFirebirdScript) and executes its statements in order.
    void ExecuteScript(const QString& AScript);

    /// The integer value of one database information item (fb_info_..., isc_info_...).
    [[nodiscard]] int64_t DatabaseInfoInteger(uint8_t AItem);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    TParams FParams;
    TBeforeConnect FBeforeConnect;
};
