/*
 * Keeps each window part's state bytes as Base64 text in a data database meta field, under the
 * prefix plus the name, so binary geometry fits a string field. Nothing is read or written while
 * that database is closed.
 */
#include "uWindowStateStore.h"

#include "secure/dDatabase.h"

namespace {
const QString cWindowStatePrefix = QStringLiteral("WINDOWSTATE");
} // namespace

QByteArray TDataDBWindowStateStore::WindowState(const QString& AName)
{
    if (!FDatabase || !FDatabase->DataDB().Connected())
        return {};
    const QString value = FDatabase->DataDB().GetMetaFieldValue(cWindowStatePrefix + AName);
    // Abort mode turns damaged text into a failed result, which comes back as empty bytes rather
    // than partial data.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

void TDataDBWindowStateStore::SetWindowState(const QString& AName, const QByteArray& AValue)
{
    if (!FDatabase || !FDatabase->DataDB().Connected())
        return;
    FDatabase->DataDB().SetMetaFieldValue(cWindowStatePrefix + AName, QString::fromLatin1(AValue.toBase64()));
}
