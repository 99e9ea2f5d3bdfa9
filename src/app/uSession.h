#pragma once

#include "uUiStateStore.h"

#include "core/uExceptions.h"
#include "secure/uSecureMemory.h"

#include <QObject>
#include <QString>

class TdmDatabase;
class TdmMain;

/// A password the session does not take: a wrong app password, a wrong old password, or a new password that
/// differs from its confirmation or is too weak. The message is the user's.
class EPasswordRefused : public Exception
{
public:
    using Exception::Exception;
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

    /// The first step of every start: creates the meta database when it is missing. True when an app password
    /// has been set (the data database exists); false when the user must create one.
    [[nodiscard]] bool Start();
    /// The data database is open: the app is logged in or locked.
    [[nodiscard]] bool IsOpen() const;
    [[nodiscard]] bool IsLocked() const { return FLocked; }
    /// What the windows of this session remember between runs, in its databases.
    [[nodiscard]] IUiStateStore& UiState() { return FUiState; }

    /// Proves the app password. While the data database is open (the app is locked) only the unlock hash of
    /// the last login is compared; otherwise the global header is opened with it and the data database
    /// connected under its content key. Raises EPasswordRefused "Falsches Kennwort. Bitte prüfen Sie die
    /// Eingabe." for a wrong password, and the header's or the database's error; the data database is closed
    /// again after a failed connect.
    void Unlock(const QString& APassword);
    /// The app is in use after a login or an unlock: the dispatcher's state becomes logged in, which at the
    /// first login loads both settings records and creates the transport service.
    void Resume();
    /// Locks the app; the data database stays open, so the unlock only compares the unlock hash.
    void Lock();
    /// The lock window was closed without unlocking: closes the data database and forgets the unlock hash.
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
    [[nodiscard]] QString ReadGlobalHeader();
    void WriteGlobalHeader(const QString& AHeader, const QString& AFailure);
    void NewDatabase(const QString& ANewPassword, const QString& AConfirmation, bool AReset);
    void RememberPassword(const QString& APassword);
    void ForgetPassword();
    static void RequireNewPassword(const QString& APassword, const QString& AConfirmation);

    TdmDatabase& FDatabase;
    TdmMain& FDispatcher;
    TDbUiStateStore FUiState;
    /// SHA-256 of the UTF-8 bytes of the password of the last login; in memory only.
    TSecureBytes FUnlockHash;
    bool FLocked = false;
};
