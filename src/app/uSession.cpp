#include "uSession.h"

#include "core/uSupport.h"
#include "dMain.h"
#include "secure/dDatabase.h"
#include "secure/uEncryptionSupport.h"
#include "secure/uGlobalHeaderStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <cmath>
#include <memory>

namespace {
constexpr int cCipherStreamBlockSize = 1048576;
const QString cWrongPassword = QStringLiteral("Falsches Kennwort. Bitte prüfen Sie die Eingabe.");
const QString cWrongOldPassword = QStringLiteral("Das alte Kennwort ist nicht korrekt.");
const QString cResetHint =
    QStringLiteral("Mit \"App-Kennwort zurücksetzen / Daten löschen\" im Anmeldefenster können Sie ein neues "
                   "App-Kennwort setzen; dabei werden alle heruntergeladenen Daten sowie Zugangsdaten und "
                   "Einstellungen gelöscht.");

QString MetaDatabaseMissing(const TdmDatabase& ADatabase)
{
    return QStringLiteral("Die Metadatenbank \"%1\" fehlt im Datenordner \"%2\", und mit ihr der Schlüssel, "
                          "der die Datenbank \"%3\" mit Ihren Daten öffnet. Eine Sicherungskopie des Schlüssels "
                          "(\"%4\") gibt es auch nicht.\n\nLegen Sie die fehlende Datei wieder in den Ordner, etwa "
                          "aus einer Datensicherung. ")
               .arg(QLatin1String(cMetaDatabaseFileName), QDir::toNativeSeparators(ADatabase.Config().DataFolder),
                    QLatin1String(cDataDatabaseFileName), QLatin1String(cGlobalHeaderSidecarFileName)) +
           cResetHint;
}

QString HeaderMissing()
{
    return QStringLiteral("Der Schlüssel des App-Kennworts fehlt in der Metadatenbank \"%1\", und eine "
                          "Sicherungskopie (\"%2\") gibt es nicht. Ohne ihn lässt sich die Datenbank mit Ihren Daten "
                          "nicht öffnen.\n\n")
               .arg(QLatin1String(cMetaDatabaseFileName), QLatin1String(cGlobalHeaderSidecarFileName)) +
           cResetHint;
}

QString HeaderDamaged()
{
    return QStringLiteral("Der gespeicherte Schlüssel des App-Kennworts ist beschädigt (in \"%1\" und in der "
                          "Sicherungskopie \"%2\"). Ohne ihn lässt sich die Datenbank mit Ihren Daten nicht "
                          "öffnen.\n\n")
               .arg(QLatin1String(cMetaDatabaseFileName), QLatin1String(cGlobalHeaderSidecarFileName)) +
           cResetHint;
}

// Where the two copies differ and neither opens, the format cannot tell a wrong password from a damaged copy.
QString WrongPasswordOrDamaged()
{
    return QStringLiteral("Das Kennwort öffnet keine der beiden Kopien des gespeicherten Schlüssels: Entweder ist das "
                          "Kennwort falsch, oder der Schlüssel ist beschädigt. Bitte prüfen Sie die Eingabe.\n\n"
                          "Hilft das nicht: ") +
           cResetHint;
}
} // namespace

/// What the derivation works on, gathered on the session's thread.
struct TSession::TUnlockPlan
{
    TGlobalHeaderCopies Copies;
    QList<QByteArray> Headers;
    /// Locked: only the header of the last login counts, and the database stays as it is.
    bool Locked = false;
};

/// What the derivation found; plain values, made on any thread.
struct TSession::TDerivation
{
    /// The header that opened, with the key manager that holds its master key; null when none did.
    QByteArray Opened;
    std::shared_ptr<TCipherData> Cipher;
    int WrongPassword = 0;
    int Damaged = 0;
};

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
    FWorkers.setMaxThreadCount(1);
}

TSession::~TSession()
{
    FWorkers.waitForDone();
}

bool TSession::Start()
{
    TMetaDB& meta = FDatabase.MetaDB();
    const bool hasData = FDatabase.DataDB().DatabaseExists();
    if (!hasData && !meta.DatabaseExists()) {
        meta.CreateDatabase();
        meta.Disconnect();
    }
    return hasData;
}

bool TSession::IsOpen() const
{
    return FDatabase.DataDB().Connected();
}

TSession::TUnlockPlan TSession::PlanUnlock()
{
    TUnlockPlan plan;
    if (FDatabase.DataDB().Connected()) {
        plan.Locked = true;
        if (!FLoginHeader.isEmpty())
            plan.Headers << FLoginHeader;
        return plan;
    }
    plan.Copies = TGlobalHeaderStore(FDatabase).Read();
    plan.Headers = plan.Copies.Candidates();
    RequireHeaders(plan.Copies);
    return plan;
}

void TSession::RequireHeaders(const TGlobalHeaderCopies& ACopies) const
{
    if (!ACopies.Candidates().isEmpty())
        return;
    if (ACopies.MetaDatabaseMissing)
        throw Exception(MetaDatabaseMissing(FDatabase));
    // The database's own German words say what is wrong with the file.
    if (!ACopies.MetaError.isEmpty())
        throw Exception(ACopies.MetaError);
    throw Exception(HeaderMissing());
}

TSession::TDerivation TSession::Derive(const QString& APassword, const QList<QByteArray>& AHeaders)
{
    TDerivation result;
    for (const QByteArray& header : AHeaders) {
        auto cipher = std::make_shared<TCipherData>(cCipherStreamBlockSize);
        try {
            if (cipher->DecryptGlobalHeader(APassword, header)) {
                result.Opened = header;
                result.Cipher = std::move(cipher);
                return result;
            }
            ++result.WrongPassword;
        } catch (const ECipherError& e) {
            // The format's own words, for the log only: the user learns that the key is damaged.
            Log(QStringLiteral("TSession: a copy of the global header is unusable: ") + e.Message());
            ++result.Damaged;
        }
    }
    return result;
}

void TSession::FinishUnlock(const TUnlockPlan& APlan, TDerivation& ADerived)
{
    if (!ADerived.Cipher) {
        if (APlan.Locked)
            throw EPasswordRefused(cWrongPassword);
        // Every copy failed its format check before any derivation: no password could open them.
        if (ADerived.WrongPassword == 0)
            throw Exception(HeaderDamaged());
        // A single good copy, or two equal ones, that the password does not open: the password is wrong.
        if (ADerived.Damaged == 0 && APlan.Headers.size() == 1)
            throw EPasswordRefused(cWrongPassword);
        throw EPasswordRefused(WrongPasswordOrDamaged());
    }
    if (APlan.Locked)
        return;
    TDataDB& data = FDatabase.DataDB();
    QString key = ADerived.Cipher->CEKAsHexString();
    ADerived.Cipher.reset();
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
    FLoginHeader = ADerived.Opened;
    RepairHeaderCopies(APlan, ADerived.Opened);
}

void TSession::RepairHeaderCopies(const TUnlockPlan& APlan, const QByteArray& AOpened)
{
    if (APlan.Copies.Meta == AOpened && APlan.Copies.Sidecar == AOpened)
        return;
    // The copy that opened is proven; the other one was missing, older or damaged. A meta database that exists
    // but cannot be read is kept aside for the user to look at, and a new one takes its place.
    if (!APlan.Copies.MetaError.isEmpty()) {
        const QString file = FDatabase.MetaDB().DatabaseFileName();
        const QString aside = file + QStringLiteral(".beschaedigt-") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        if (!QFile::rename(file, aside)) {
            Log(QStringLiteral("TSession: the damaged meta database could not be moved aside"));
            return;
        }
        Log(QStringLiteral("TSession: the damaged meta database was moved aside to ") + aside);
    }
    try {
        TGlobalHeaderStore(FDatabase).Write(TCipherData::TBytesToHex(AOpened));
        Log(QStringLiteral("TSession: the second copy of the global header was written anew"));
    } catch (const Exception& e) {
        Log(QStringLiteral("TSession: the copies of the global header could not be brought together: ") + e.Message());
    }
}

void TSession::Unlock(const QString& APassword)
{
    const TUnlockPlan plan = PlanUnlock();
    TDerivation derived = Derive(APassword, plan.Headers);
    FinishUnlock(plan, derived);
}

void TSession::UnlockAsync(const QString& APassword, QObject* AContext,
                           std::function<void(const TUnlockOutcome&)> ADone)
{
    const QPointer<QObject> context(AContext);
    auto answer = [context, done = std::move(ADone)](const TUnlockOutcome& AOutcome) {
        if (context && done)
            done(AOutcome);
    };
    const auto fail = [this, &answer](TUnlockOutcome::TKind AKind, const QString& AMessage) {
        QMetaObject::invokeMethod(
            this, [answer, outcome = TUnlockOutcome{AKind, AMessage}] { answer(outcome); }, Qt::QueuedConnection);
    };
    if (FUnlocking) {
        fail(TUnlockOutcome::TKind::Failed, QStringLiteral("Das Kennwort wird bereits geprüft."));
        return;
    }
    auto plan = std::make_shared<TUnlockPlan>();
    try {
        *plan = PlanUnlock();
    } catch (const Exception& e) {
        fail(TUnlockOutcome::TKind::Failed, e.Message());
        return;
    }
    FUnlocking = true;
    const QPointer<TSession> session(this);
    FWorkers.start([session, plan, password = APassword, answer]() mutable {
        auto derived = std::make_shared<TDerivation>(Derive(password, plan->Headers));
        WipeKeyMaterial(password);
        // The session waits for this job before it goes, so it is still there to receive the result.
        QMetaObject::invokeMethod(
            session.data(),
            [session, plan, derived, answer] {
                session->FUnlocking = false;
                TUnlockOutcome outcome{TUnlockOutcome::TKind::Unlocked, {}};
                try {
                    session->FinishUnlock(*plan, *derived);
                } catch (const EPasswordRefused& e) {
                    outcome = {TUnlockOutcome::TKind::Refused, e.Message()};
                } catch (const Exception& e) {
                    outcome = {TUnlockOutcome::TKind::Failed, e.Message()};
                }
                answer(outcome);
            },
            Qt::QueuedConnection);
    });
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

TSession::TDerivation TSession::OpenStoredHeader(const QString& APassword)
{
    TUnlockPlan plan;
    plan.Copies = TGlobalHeaderStore(FDatabase).Read();
    plan.Headers = plan.Copies.Candidates();
    RequireHeaders(plan.Copies);
    TDerivation derived = Derive(APassword, plan.Headers);
    if (!derived.Cipher && derived.WrongPassword == 0)
        throw Exception(HeaderDamaged());
    return derived;
}

void TSession::ChangePassword(const QString& AOldPassword, const QString& ANewPassword, const QString& AConfirmation)
{
    RequireNewPassword(ANewPassword, AConfirmation);
    TDerivation old = OpenStoredHeader(AOldPassword);
    if (!old.Cipher)
        throw EPasswordRefused(cWrongOldPassword);
    // The same master key under the new password: content key and data database stay as they are. Until the
    // header is stored nothing else is touched, so a failure leaves the old password in force and the data
    // database open.
    WriteGlobalHeader(TCipherData::TBytesToHex(old.Cipher->ChangePassword(ANewPassword)),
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

void TSession::WriteGlobalHeader(const QString& AHeader, const QString& AFailure)
{
    try {
        TGlobalHeaderStore(FDatabase).Write(AHeader);
    } catch (const Exception& e) {
        Log(QStringLiteral("TSession.WriteGlobalHeader: ") + e.Message());
        throw Exception(AFailure + QStringLiteral("\n\n") + e.Message());
    }
}

void TSession::ForgetPassword()
{
    FLoginHeader.clear();
}

void TSession::RequireNewPassword(const QString& APassword, const QString& AConfirmation)
{
    QString message;
    if (!CheckNewPassword(APassword, AConfirmation, message))
        throw EPasswordRefused(message);
}
