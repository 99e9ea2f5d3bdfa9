#include "uConvert.h"

#include "uExceptions.h"

#include <QRegularExpression>

int32_t StrToInt(const QString& AText)
{
    bool ok = false;
    const int32_t value = AText.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(AText));
    return value;
}

bool StrToBool(const QString& AText)
{
    const QString text = AText.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    if (!number.match(text).hasMatch())
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger boolescher Wert").arg(AText));
    // Any digit other than zero makes the number non-zero; this also holds for numbers too long for a double.
    for (const QChar c : text)
        if (c.isDigit() && c != QLatin1Char('0'))
            return true;
    return false;
}
