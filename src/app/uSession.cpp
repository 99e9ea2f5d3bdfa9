#include "uSession.h"

#include "core/uSupport.h"
#include "dMain.h"
#include "secure/dDatabase.h"
#include "secure/uEncryptionSupport.h"

#include <QCryptographicHash>

#include <openssl/crypto.h>

#include <cmath>

namespace {
constexpr int cCipherStreamBlockSize = 1048576;
const QString cGlobalHeaderTag = QStringLiteral("GLOBALHEADER");
const QString cWrongPassword = QStringLiteral("Falsches Kennwort. Bitte prüfen Sie die Eingabe.");
const QString cWrongOldPassword = QStringLiteral("Das alte Kennwort ist nicht korrekt.");

TSecureBytes PasswordHash(const QString& APassword)
{
    QByteArray utf8 = APassword.toUtf8();
    QByteArray digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256);
    TSecureBytes hash(digest.constData(), size_t(digest.size()));
    WipeKeyMaterial(utf8);
    WipeKeyMaterial(digest);
    return hash;
}
} // namespace

bool CheckNewPassword(const QString& APassword, const QString& AConfirmation, QString& AMessage)
{
    if (APassword != AConfirmation) {
        AMessage = QStringLiteral("Das neue Kennwort und die Kennwortbestätigung stimmen nicht überein. ");
        return false;
    }
    const double rating = static_cast<double>(TCipherData::PassphraseQuality(APassword));
    if (rating >= 0.5) {
        AMessage = QStringLiteral("Passwort-Stärke: Sehr gut.");
        return true;
    }
    if (rating >= 0.3 || std::isnan(rating)) {
        AMessage = QStringLiteral("Passwort-Stärke: Ausreichend.");
        return true;
    }
    AMessage = QStringLiteral("Passwort-Stärke: Zu schwach.");
    return false;
}

TSession::TSession(TdmDatabase& ADatabase, TdmMain& ADispatcher, QObject* AParent)
    : QObject(AParent)
    , FDatabase(ADatabase)
    , FDispatcher(ADispatcher)
    , FUiState(&ADatabase)
{
    setObjectName(QStringLiteral("Session"));
}

TSession::~TSession() = default;

bool TSession::Start()
{
    TMetaDB& meta = FDatabase.MetaDB();
    if (!meta.DatabaseExists()) {
        meta.CreateDatabase();
        meta.Disconnect();
    }
    return FDatabase.DataDB().DatabaseExists();
}

bool TSession::IsOpen() const
{
    return FDatabase.DataDB().Connected();
}

void TSession::Unlock(const QString& APassword)
{
    TDataDB& data = FDatabase.DataDB();
    if (data.Connected()) {
        const TSecureBytes typed = PasswordHash(APassword);
        if (FUnlockHash.IsEmpty() || typed.Size() != FUnlockHash.Size() ||
            CRYPTO_memcmp(typed.Data(), FUnlockHash.Data(), typed.Size()) != 0)
            throw EPasswordRefused(cWrongPassword);
        return;
    }
    TCipherData cipher(cCipherStreamBlockSize);
    if (!cipher.DecryptGlobalHeader(APassword, TCipherData::HexToTBytes(ReadGlobalHeader())))
        throw EPasswordRefused(cWrongPassword);
    QString key = cipher.CEKAsHexString();
    try {
        data.Connect(key);
    } catch (...) {
        WipeKeyMaterial(key);
        // A database that failed its version check is not ours to use; left open it would pass as locked at
        // the next try.
        data.Disconnect();
        throw;
    }
    WipeKeyMaterial(key);
    RememberPassword(APassword);
}

void TSession::Resume()
{
    FLocked = false;
    emit LockedChanged(false);
    FDispatcher.SetAppState(TAppState::asLoggedIn);
}

void TSession::Lock()
{
    FLocked = true;
    FDispatcher.SetAppState(TAppState::asLocked);
    emit LockedChanged(true);
}

void TSession::End()
{
    FDatabase.DataDB().Disconnect();
    ForgetPassword();
}

void TSession::CreatePassword(const QString& ANewPassword, const QString& AConfirmation)
{
    NewDatabase(ANewPassword, AConfirmation, false);
}

void TSession::ResetPassword(const QString& ANewPassword, const QString& AConfirmation)
{
    NewDatabase(ANewPassword, AConfirmation, true);
}

void TSession::ChangePassword(const QString& AOldPassword, const QString& ANewPassword, const QString& AConfirmation)
{
    RequireNewPassword(ANewPassword, AConfirmation);
    TCipherData cipher(cCipherStreamBlockSize);
    if (!cipher.DecryptGlobalHeader(AOldPassword, TCipherData::HexToTBytes(ReadGlobalHeader())))
        throw EPasswordRefused(cWrongOldPassword);
    // The same master key under the new password: content key and data database stay as they are. Until the
    // header is stored nothing else is touched, so a failure leaves the old password in force and the data
    // database open.
    WriteGlobalHeader(TCipherData::TBytesToHex(cipher.ChangePassword(ANewPassword)),
                      QStringLiteral("Das App-Kennwort wurde nicht geändert, es gilt weiterhin das bisherige."));
    ForgetPassword();
    FDatabase.DataDB().Disconnect();
}

void TSession::NewDatabase(const QString& ANewPassword, const QString& AConfirmation, bool AReset)
{
    RequireNewPassword(ANewPassword, AConfirmation);
    TCipherData cipher(cCipherStreamBlockSize);
    const QString header = TCipherData::TBytesToHex(cipher.NewGlobalHeader(ANewPassword));
    // The header first: a failure here has touched nothing, while once the old database is wiped only the new
    // header can open what follows.
    WriteGlobalHeader(header, AReset ? QStringLiteral("Das App-Kennwort wurde nicht zurückgesetzt, es wurden "
                                                      "keine Daten gelöscht.")
                                     : QStringLiteral("Das App-Kennwort wurde nicht gespeichert."));
    QString key = cipher.CEKAsHexString();
    ForgetPassword();
    try {
        if (AReset)
            emit DataDropped();
        FDispatcher.Disconnect();
        FDatabase.DataDB().CreateDatabase(key);
    } catch (const Exception& e) {
        WipeKeyMaterial(key);
        throw Exception(QStringLiteral("Die Datenbank konnte nicht neu angelegt werden.\n\n") + e.Message());
    }
    WipeKeyMaterial(key);
}

QString TSession::ReadGlobalHeader()
{
    return FDatabase.MetaDB().GetMetaFieldValue(cGlobalHeaderTag);
}

void TSession::WriteGlobalHeader(const QString& AHeader, const QString& AFailure)
{
    try {
        FDatabase.MetaDB().SetMetaFieldValue(cGlobalHeaderTag, AHeader);
    } catch (const Exception& e) {
        Log(QStringLiteral("TSession.WriteGlobalHeader: ") + e.Message());
        throw Exception(AFailure + QStringLiteral("\n\n") + e.Message());
    }
}

void TSession::RememberPassword(const QString& APassword)
{
    FUnlockHash = PasswordHash(APassword);
}

void TSession::ForgetPassword()
{
    FUnlockHash.Clear();
}

void TSession::RequireNewPassword(const QString& APassword, const QString& AConfirmation)
{
    QString message;
    if (!CheckNewPassword(APassword, AConfirmation, message))
        throw EPasswordRefused(message);
}
