#pragma once

#include "core/uExceptions.h"

/// A vCard file that cannot be read, or an address book folder that cannot be written.
class EVCardError : public Exception
{
public:
    using Exception::Exception;
};
