#include "uSettings.h"

#include "uExceptions.h"
#include "uSupport.h"

#include <QLocale>
#include <QRegularExpression>

QString NormalizeMetaTag(const QString& ATag)
{
    return QLocale().toUpper(ATag);
}

QString EncodeMetaInteger(int32_t AValue)
{
    return QString::number(AValue);
}

int32_t DecodeMetaInteger(const QString& AText)
{
    bool ok = false;
    const int value = AText.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(AText));
    return value;
}

QString EncodeMetaBoolean(bool AValue)
{
    return AValue ? QStringLiteral("-1") : QStringLiteral("0");
}

bool DecodeMetaBoolean(const QString& AText)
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

QString EncodeMetaDateTime(const QDateTime& ALocal)
{
    return DateTimeToISO8601UTC(ALocal);
}

QDateTime DecodeMetaDateTime(const QString& AText)
{
    return ISO8601ToLocalDateTime(AText);
}
