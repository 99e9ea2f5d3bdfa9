#pragma once

#include <QString>

#include <cstdint>

class TdmMain;

/// Whether a login to the server may go out, asking the user where the password would cross the network
/// unencrypted (plain HTTP to another machine) and no answer for that server is kept. A "Nein" kept from
/// before is asked again only when AAskAgainAfterNo is set (the user chose the server in the settings); the
/// answer is kept per server. True without a question for https and for this machine.
bool AskClearTextLogin(TdmMain& ADispatcher, const QString& AServer, int32_t APort, bool AAskAgainAfterNo);
