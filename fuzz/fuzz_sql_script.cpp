// The SQL script splitter on arbitrary text: it either refuses the script with its own error or returns
// trimmed, non-empty statements that never begin with a comment.
#include "secure/uFirebirdScript.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const QString script = QString::fromUtf8(reinterpret_cast<const char*>(AData), static_cast<qsizetype>(ASize));
    try {
        const QStringList statements = SplitSQLScript(script);
        for (const QString& statement : statements) {
            if (statement.isEmpty() || statement != statement.trimmed() || statement.startsWith(QLatin1String("--")) ||
                statement.startsWith(QLatin1String("/*")))
                std::abort();
        }
    } catch (const ESQLScriptError&) {
    }
    return 0;
}
