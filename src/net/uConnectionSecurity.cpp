/*
 * Decides from the address text alone whether a host is this machine and whether a login would
 * travel unencrypted to another one.
 */
#include "net/uConnectionSecurity.h"

#include <QHostAddress>
#include <QUrl>

bool IsLoopbackHost(const QString& AHost)
{
    QString host = AHost.trimmed();
    // Brackets of an IPv6 literal, as URLs write it, are stripped: "[::1]" becomes ::1.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host.compare(QLatin1String("localhost."), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    if (address.isNull())
        return false;
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    if (mapped)
        return (ipv4 >> 24) == 127;
    return address.isLoopback();
}

bool SendsPasswordInTheClear(const QString& AServerAddress)
{
    QString address = AServerAddress.trimmed();
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("http://"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return true;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return false;
    // Any scheme other than https counts as clear text unless the host is the loopback.
    return !IsLoopbackHost(url.host());
}
