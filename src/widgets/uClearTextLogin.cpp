/*
 * Decides whether a login may send the password unencrypted. It asks the user at most once per
 * server and port and stores the answer with the dispatcher, which the next call reads back.
 */
#include "uClearTextLogin.h"

#include "app/dMain.h"
#include "net/uConnectionSecurity.h"
#include "uMessageDialogs.h"

#include <QUrl>

bool AskClearTextLogin(TdmMain& ADispatcher, const QString& AServer, int32_t APort, bool AAskAgainAfterNo)
{
    if (!SendsPasswordInTheClear(AServer))
        return true;
    const std::optional<bool> kept = ADispatcher.ClearTextAnswer(AServer, APort);
    // A kept yes always returns true. A kept no is returned unless AAskAgainAfterNo is set, in
    // which case the question is asked again.
    if (kept && (*kept || !AAskAgainAfterNo))
        return *kept;
    const QString host = QUrl::fromUserInput(AServer.trimmed()).host();
    bool allowed = false;
    // Only the yes callback sets allowed, so any other outcome yields false; that result is stored
    // as well.
    TMessageDialogs::ConfirmYesNo(
        QStringLiteral("Das Kennwort wird unverschlüsselt übertragen: Die Verbindung zu %1 verwendet http statt "
                       "https, und wer das Netz auf dem Weg dorthin mitliest, kann das Kennwort lesen.\n\n"
                       "Trotzdem anmelden?")
            .arg(host.isEmpty() ? AServer.trimmed() : host),
        TMsgDlgType::mtWarning, [&allowed] { allowed = true; }, {}, TDefaultAnswer::daSafe);
    ADispatcher.SetClearTextAnswer(AServer, APort, allowed);
    return allowed;
}
