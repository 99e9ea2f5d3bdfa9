#pragma once

#include "uUiStateStore.h"

#include "core/uExceptions.h"
#include "secure/uSecureMemory.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <functional>

class TdmDatabase;
class TdmMain;
struct TGlobalHeaderCopies;

/// A password the session does not take: a wrong app password, a wrong old password, or a new password that
/// differs from its confirmation or is too weak. The message is the user's.
class EPasswordRefused : public Exception
{
public:
    using Exception::Exception;
};

/// How an unlock ended: Refused for a password that is not taken (Message as EPasswordRefused would carry it),
/// Failed for anything else (a damaged or missing key, the database's error).
struct TUnlockOutcome
{
    enum class TKind
    {
        Unlocked,
        Refused,
        Failed,
    };
    TKind Kind = TKind::Failed;
    QString Message;
};

/// Accepts the new password when it equals its confirmation and is rated at least 0.3; AMessage receives the
/// verdict ("Passwort-Stärke: ..." or the mismatch text).
[[nodiscard]] bool CheckNewPassword(const QString& APassword, const QString& AConfirmation, QString& AMessage);

/// The app password's side of the program, without any window: proving the password (which opens the global
/// header and with its content key the encrypted data database), creating, changing and resetting it, and
/// the lock state. The windows only collect the passwords, call this and show what it raises: every failure is
/// an exception with a German message, EPasswordRefused for a password that is not taken. A failed operation
/// leaves the databases, the header and the unlock hash as they were. Lives on the main thread.
class TSession : public QObject
{
    Q_OBJECT

public:
    TSession(TdmDatabase& ADatabase, TdmMain& ADispatcher, QObject* AParent = nullptr);
    ~TSession() override;
    Q_DISABLE_COPY_MOVE(TSession)

    /// The first step of every start: creates the meta database when it is missing and there is no data database
    /// either. True when an app password has been set (the data database exists); false when the user must create
    /// one. A missing meta database beside a data database is never made anew here: it may be the only copy of
    /// the key, and the login says what is missing.
    [[nodiscard]] bool Start();
    /// The data database is open: the app is logged in or locked.
    [[nodiscard]] bool IsOpen() const;
    [[nodiscard]] bool IsLocked() const { return FLocked; }
    /// What the windows of this session remember between runs, in its databases.
    [[nodiscard]] IUiStateStore& UiState() { return FUiState; }

    /// Proves the app password. While the data database is open (the app is locked) the password must open the
    /// global header of the last login again; otherwise the global header (the meta database's copy, else the
    /// sidecar's) is opened with it and the data database connected under its content key. Raises
    /// EPasswordRefused "Falsches Kennwort. Bitte prüfen Sie die Eingabe." for a wrong password, and a German
    /// message for a missing or damaged header or the database's error; the data database is closed again after
    /// a failed connect. After a login through one good copy, a missing or different other copy is written anew.
    /// The key derivation runs on the calling thread: windows use UnlockAsync.
    void Unlock(const QString& APassword);
    /// The same, with the key derivation on a worker thread: reading the header and connecting stay on this
    /// thread. ADone runs once, later, on this thread, unless AContext is gone by then. One at a time: a call
    /// while another runs fails at once (queued as well).
    void UnlockAsync(const QString& APassword, QObject* AContext, std::function<void(const TUnlockOutcome&)> ADone);
    /// An UnlockAsync is under way.
    [[nodiscard]] bool IsUnlocking() const { return FUnlocking; }
    /// The app is in use after a login or an unlock: the dispatcher's state becomes logged in, which at the
    /// first login loads both settings records and creates the transport service.
    void Resume();
    /// Locks the app; the data database stays open, so the unlock only proves the password against the header of
    /// the last login.
    void Lock();
    /// The lock window was closed without unlocking: closes the data database and forgets that header.
    void End();

    /// The first app password: a new global header and a new, empty data database under its content key.
    void CreatePassword(const QString& ANewPassword, const QString& AConfirmation);
    /// The same master key under the new password; the data database and everything in it stay. Closes the data
    /// database afterwards, so the next login opens it with the new password. Raises EPasswordRefused "Das alte
    /// Kennwort ist nicht korrekt." for a wrong old password.
    void ChangePassword(const QString& AOldPassword, const QString& ANewPassword, const QString& AConfirmation);
    /// A new password and a new, empty data database: every downloaded datum, the connection settings and the
    /// remembered entries go; the app settings of the meta database stay. DataDropped is emitted once the new
    /// header is stored, before the old database is wiped.
    void ResetPassword(const QString& ANewPassword, const QString& AConfirmation);

signals:
    void LockedChanged(bool ALocked);
    /// A reset is wiping the old data: whatever still shows or holds any of it must go now.
    void DataDropped();

private:
    struct TUnlockPlan;
    struct TDerivation;

    /// The headers the password is to open: the one of the last login while locked, else what is stored. Raises
    /// the German message when there is none.
    [[nodiscard]] TUnlockPlan PlanUnlock();
    /// Raises the German message that says which copy of the key is missing or broken, when none is left.
    void RequireHeaders(const TGlobalHeaderCopies& ACopies) const;
    [[nodiscard]] static TDerivation Derive(const QString& APassword, const QList<QByteArray>& AHeaders);
    /// Connects with what the derivation found, or raises what it found wrong.
    void FinishUnlock(const TUnlockPlan& APlan, TDerivation& ADerived);
    /// Proves the old password of a change: the same header copies and messages as the login.
    [[nodiscard]] TDerivation OpenStoredHeader(const QString& APassword);
    void WriteGlobalHeader(const QString& AHeader, const QString& AFailure);
    void RepairHeaderCopies(const TUnlockPlan& APlan, const QByteArray& AOpened);
    void NewDatabase(const QString& ANewPassword, const QString& AConfirmation, bool AReset);
    void ForgetPassword();
    static void RequireNewPassword(const QString& APassword, const QString& AConfirmation);

    TdmDatabase& FDatabase;
    TdmMain& FDispatcher;
    TDbUiStateStore FUiState;
    /// The global header that opened the data database at the last login. The unlock proves the password
    /// against it at the key derivation's cost: nothing kept here is faster to attack than the header on disk.
    QByteArray FLoginHeader;
    bool FLocked = false;
    bool FUnlocking = false;
    /// The key derivations of UnlockAsync; waited for before the session goes.
    QThreadPool FWorkers;
};
