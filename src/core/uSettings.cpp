/*
 * Converts the tags and values of the meta table to and from their stored text. Each function only
 * hands its work to a Qt call or to a helper from uConvert or uSupport, so each encoder and its
 * decoder stay matched.
 */
#include "uSettings.h"

#include "uConvert.h"
#include "uSupport.h"

#include <QLocale>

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
    return StrToInt(AText);
}

QString EncodeMetaBoolean(bool AValue)
{
    return AValue ? QStringLiteral("-1") : QStringLiteral("0");
}

bool DecodeMetaBoolean(const QString& AText)
{
    return StrToBool(AText);
}

QString EncodeMetaDateTime(const QDateTime& ALocal)
{
    return DateTimeToISO8601UTC(ALocal);
}

QDateTime DecodeMetaDateTime(const QString& AText)
{
    return ISO8601ToLocalDateTime(AText);
}
