#pragma once

#include "core/uExceptions.h"

/// A dataset stream that cannot be read: its message is one of the fixed German texts
/// "Ungültiges binäres Speicherformat", "Lesen des Objekts [X] nicht möglich",
/// "Klasse [X] ist nicht registriert".
class EDatasetStreamError : public Exception
{
public:
    using Exception::Exception;
};
