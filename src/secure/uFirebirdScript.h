#pragma once

#include "core/uExceptions.h"

#include <QString>
#include <QStringList>

/// A script that cannot be split: an unterminated string, quoted name or comment, or a bad SET TERM.
class ESQLScriptError : public Exception
{
public:
    using Exception::Exception;
};

/// Splits a Firebird SQL script into its statements, without their terminators and trimmed.
/// The terminator is ";" until a "SET TERM <new> <old>" directive changes it; terminators inside '...'
/// strings (with '' as an escaped quote), "..." names, "--" line comments and "/* */" comments do not count.
/// A leading byte order mark, blanks and comments before a statement, statements made only of those, and the
/// SET TERM directives themselves are dropped; a last statement without terminator is kept.
[[nodiscard]] QStringList SplitSQLScript(const QString& AScript);
