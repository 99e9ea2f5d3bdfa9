/*
 * Keeps offline copies of server answers in offline_cache, keyed by a SHA-256 hash of scope,
 * command and both expressions, and keeps pins in offline_pin, keyed by a hash of scope, kind and
 * id. Each method that reaches the tables first checks that the data database is connected;
 * otherwise it does nothing or returns an empty or default result. Lookups only note their use
 * time in FTouched. Store, Unpin and SetLimitBytes run Evict, which writes those times and then
 * deletes the least recently used unpinned copies until the bytes fit. NextUse keeps the use times
 * strictly increasing.
 */
#include "uAnswerCache.h"

#include "core/uChecksum.h"
#include "core/uSupport.h"
#include "secure/dDatabase.h"
#include "secure/uCryptoPrimitives.h"

#include <openssl/evp.h>

#include <algorithm>

namespace {
const QString cTagOfflineLimit = QStringLiteral("OFFLINELIMIT");

QString Sha256Hex(const QByteArray& AData)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest returns 1 on success and sets length to 32 for SHA-256, which toHex turns into 64
    // lowercase hex characters; any other result goes to CryptoFailure.
    if (EVP_Digest(AData.constData(), size_t(AData.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        CryptoFailure("SHA-256");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// The check of a copy: the pages are encrypted, so what it finds is damage, and it must cost little against
// reading the copy.
QString Checksum(const QByteArray& AData)
{
    // The CRC as eight zero-padded lowercase hex digits, so a value of 0x1a2b becomes "00001a2b",
    // the same text Lookup computes for comparison.
    return QStringLiteral("%1").arg(Crc32c(AData), 8, 16, QLatin1Char('0'));
}

QString KeyHash(const TAnswerKey& AKey)
{
    // Length-prefixed parts, so that no two keys run together into the same text.
    QByteArray text;
    // The command joins as decimal text, so scope "s", command 5, Expr "x" and an empty Expr2 give
    // "1:s1:51:x0:". Without the prefixes, Expr "ab" with Expr2 "c" would equal Expr "a" with
    // Expr2 "bc".
    for (const QString& part : {AKey.Scope, QString::number(AKey.Cmd), AKey.Expr, AKey.Expr2}) {
        const QByteArray bytes = part.toUtf8();
        text += QByteArray::number(bytes.size()) + ':' + bytes;
    }
    return Sha256Hex(text);
}

QString PinRowKey(const QString& AScope, int32_t AKind, int32_t ABoldId)
{
    return IAnswerCache::PinKey(AScope, AKind, ABoldId);
}
} // namespace

QString IAnswerCache::PinKey(const QString& AScope, int32_t AKind, int32_t ABoldId)
{
    // A digest, so that the key fits its column whatever the server's address.
    return Sha256Hex((AScope + QLatin1Char('|') + QString::number(AKind) + QLatin1Char('|') + QString::number(ABoldId))
                         .toUtf8())
        .left(64);
}

bool TDataDBAnswerCache::Available()
{
    return FDatabase.DataDB().Connected();
}

std::optional<TCachedAnswer> TDataDBAnswerCache::Lookup(const TAnswerKey& AKey)
{
    if (!Available())
        return std::nullopt;
    TFBConnection& db = FDatabase.DataDB().Connection();
    const QString key = KeyHash(AKey);
    const QList<QVariantList> rows =
        db.Query(QStringLiteral("SELECT answer, digest, stored_at FROM offline_cache WHERE key_hash = ?"), {key});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList& row = rows.first();
    TCachedAnswer answer{row.at(0).toByteArray(), QDateTime::fromMSecsSinceEpoch(row.at(2).toLongLong())};
    // The stored digest is trimmed first, so blanks around the column value do not count as
    // damage. A mismatch deletes the row, so later lookups do not meet it again.
    if (Checksum(answer.Data) != row.at(1).toString().trimmed()) {
        LogFmt("TDataDBAnswerCache: damaged copy of %d, %s dropped", AKey.Cmd, qUtf8Printable(AKey.Expr));
        db.Execute(QStringLiteral("DELETE FROM offline_cache WHERE key_hash = ?"), {key});
        return std::nullopt;
    }
    // Noted in memory and written with the next store: a read stays a read, with no commit to wait for.
    FTouched.insert(key, NextUse());
    return answer;
}

void TDataDBAnswerCache::Store(const TAnswerKey& AKey, const QByteArray& AData, const QString& APinKey)
{
    if (!Available())
        return;
    TFBConnection& db = FDatabase.DataDB().Connection();
    const QString key = KeyHash(AKey);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Taken before the write, so the new or replaced copy ranks as the most recently used one in
    // the eviction order.
    const qint64 used = NextUse();
    const QString digest = Checksum(AData);
    // A copy that belongs to a pin keeps it when the same answer comes again for an ordinary window.
    const int64_t updated =
        APinKey.isEmpty()
            ? db.Execute(QStringLiteral("UPDATE offline_cache SET answer = ?, digest = ?, bytes = ?, stored_at = ?, "
                                        "used_at = ? WHERE key_hash = ?"),
                         {AData, digest, qint64(AData.size()), now, used, key})
            : db.Execute(QStringLiteral("UPDATE offline_cache SET answer = ?, digest = ?, bytes = ?, stored_at = ?, "
                                        "used_at = ?, pinned_by = ? WHERE key_hash = ?"),
                         {AData, digest, qint64(AData.size()), now, used, APinKey, key});
    // No row had the key, so the copy is new. With an empty APinKey it is inserted unpinned and
    // open to eviction.
    if (updated == 0)
        db.Execute(
            QStringLiteral("INSERT INTO offline_cache (key_hash, scope, cmd, expr, expr2, answer, digest, bytes, "
                           "stored_at, used_at, pinned_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {key, AKey.Scope, AKey.Cmd, AKey.Expr, AKey.Expr2, AData, digest, qint64(AData.size()), now, used,
             APinKey});
    Evict();
}

void TDataDBAnswerCache::Drop(const TAnswerKey& AKey)
{
    if (!Available())
        return;
    FDatabase.DataDB().Connection().Execute(QStringLiteral("DELETE FROM offline_cache WHERE key_hash = ?"),
                                            {KeyHash(AKey)});
}

void TDataDBAnswerCache::PinCopy(const TAnswerKey& AKey, const QString& APinKey)
{
    if (!Available())
        return;
    FDatabase.DataDB().Connection().Execute(QStringLiteral("UPDATE offline_cache SET pinned_by = ? WHERE key_hash = ?"),
                                            {APinKey, KeyHash(AKey)});
}

void TDataDBAnswerCache::Pin(const QString& AScope, const TOfflinePin& APin)
{
    if (!Available())
        return;
    TFBConnection& db = FDatabase.DataDB().Connection();
    const QString key = PinRowKey(AScope, APin.Kind, APin.BoldId);
    // A pin without a valid time counts as pinned now; the time sets its place in Pins, newest
    // first.
    const qint64 at = (APin.PinnedAt.isValid() ? APin.PinnedAt : QDateTime::currentDateTime()).toMSecsSinceEpoch();
    // Pinning the same object again only updates its title and time, so it does not add a second
    // row.
    if (db.Execute(QStringLiteral("UPDATE offline_pin SET title = ?, pinned_at = ? WHERE pin_key = ?"),
                   {APin.Title, at, key}) == 0)
        db.Execute(QStringLiteral("INSERT INTO offline_pin (pin_key, scope, kind, bold_id, title, pinned_at) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {key, AScope, APin.Kind, APin.BoldId, APin.Title, at});
}

void TDataDBAnswerCache::Unpin(const QString& AScope, int32_t AKind, int32_t ABoldId)
{
    if (!Available())
        return;
    TFBConnection& db = FDatabase.DataDB().Connection();
    const QString key = PinRowKey(AScope, AKind, ABoldId);
    db.Execute(QStringLiteral("DELETE FROM offline_pin WHERE pin_key = ?"), {key});
    // The pin's copies lose their pin key and become candidates for the eviction that follows.
    db.Execute(QStringLiteral("UPDATE offline_cache SET pinned_by = '' WHERE pinned_by = ?"), {key});
    Evict();
}

bool TDataDBAnswerCache::IsPinned(const QString& AScope, int32_t AKind, int32_t ABoldId)
{
    if (!Available())
        return false;
    return FDatabase.DataDB()
               .Connection()
               .ExecuteScalar(QStringLiteral("SELECT COUNT(*) FROM offline_pin WHERE pin_key = ?"),
                              {PinRowKey(AScope, AKind, ABoldId)})
               .toInt() > 0;
}

QList<TOfflinePin> TDataDBAnswerCache::Pins(const QString& AScope)
{
    QList<TOfflinePin> pins;
    if (!Available())
        return pins;
    const QList<QVariantList> rows = FDatabase.DataDB().Connection().Query(
        QStringLiteral("SELECT kind, bold_id, title, pinned_at FROM offline_pin WHERE scope = ? "
                       "ORDER BY pinned_at DESC"),
        {AScope});
    for (const QVariantList& row : rows)
        pins.append(TOfflinePin{int32_t(row.at(0).toLongLong()), int32_t(row.at(1).toLongLong()), row.at(2).toString(),
                                QDateTime::fromMSecsSinceEpoch(row.at(3).toLongLong())});
    return pins;
}

qint64 TDataDBAnswerCache::UsedBytes()
{
    if (!Available())
        return 0;
    return FDatabase.DataDB()
        .Connection()
        .ExecuteScalar(QStringLiteral("SELECT COALESCE(SUM(bytes), 0) FROM offline_cache"))
        .toLongLong();
}

qint64 TDataDBAnswerCache::LimitBytes()
{
    if (!Available())
        return cDefaultOfflineLimitBytes;
    bool ok = false;
    const qint64 limit = FDatabase.DataDB().GetMetaFieldValue(cTagOfflineLimit).toLongLong(&ok);
    // A missing or non-numeric field fails toLongLong, and a negative one is refused; both give
    // the 500 MiB default.
    return ok && limit >= 0 ? limit : cDefaultOfflineLimitBytes;
}

void TDataDBAnswerCache::SetLimitBytes(qint64 ABytes)
{
    if (!Available())
        return;
    // Negative bounds are stored as 0. With 0, the following Evict removes every unpinned copy,
    // and pinned copies remain.
    FDatabase.DataDB().SetMetaFieldValue(cTagOfflineLimit, QString::number(std::max<qint64>(0, ABytes)));
    Evict();
}

void TDataDBAnswerCache::Clear()
{
    if (!Available())
        return;
    TFBConnection& db = FDatabase.DataDB().Connection();
    FTouched.clear();
    db.Execute(QStringLiteral("DELETE FROM offline_cache"));
    db.Execute(QStringLiteral("DELETE FROM offline_pin"));
    Log(QStringLiteral("TDataDBAnswerCache: offline copies cleared"));
}

qint64 TDataDBAnswerCache::NextUse()
{
    // On the first call the counter starts from the latest use time already in the table, so
    // copies from earlier runs keep their order.
    if (FLastUse < 0)
        FLastUse = FDatabase.DataDB()
                       .Connection()
                       .ExecuteScalar(QStringLiteral("SELECT COALESCE(MAX(used_at), 0) FROM offline_cache"))
                       .toLongLong();
    // With FLastUse at 1000 and the clock at 1000, it returns 1001; once the clock has moved past,
    // the clock's value wins.
    FLastUse = std::max(FLastUse + 1, QDateTime::currentMSecsSinceEpoch());
    return FLastUse;
}

void TDataDBAnswerCache::WriteTouches()
{
    TFBConnection& db = FDatabase.DataDB().Connection();
    for (auto touch = FTouched.cbegin(); touch != FTouched.cend(); ++touch)
        db.Execute(QStringLiteral("UPDATE offline_cache SET used_at = ? WHERE key_hash = ? AND used_at < ?"),
                   {touch.value(), touch.key(), touch.value()});
    FTouched.clear();
}

void TDataDBAnswerCache::Evict()
{
    // Touches are written first, so copies read since the last store count as recently used and
    // are not evicted as old ones.
    WriteTouches();
    // The sum includes pinned copies, but only unpinned rows are deleted. If pins alone exceed the
    // bound, the loop removes all unpinned copies and stops.
    qint64 used = UsedBytes();
    const qint64 limit = LimitBytes();
    if (used <= limit)
        return;
    TFBConnection& db = FDatabase.DataDB().Connection();
    const QList<QVariantList> rows =
        db.Query(QStringLiteral("SELECT key_hash, bytes FROM offline_cache WHERE pinned_by = '' ORDER BY used_at"));
    // Oldest first: with limit 100 and 150 used by A (40 bytes, oldest), B (30) and C (80,
    // pinned), deleting A leaves 110. Deleting B then leaves 80, and the loop stops.
    for (const QVariantList& row : rows) {
        if (used <= limit)
            break;
        db.Execute(QStringLiteral("DELETE FROM offline_cache WHERE key_hash = ?"), {row.at(0).toString()});
        used -= row.at(1).toLongLong();
    }
}
