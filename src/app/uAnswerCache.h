#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class TdmDatabase;

/// What an offline copy is kept under: the server and user it came from, and the request.
struct TAnswerKey
{
    QString Scope;
    int32_t Cmd = 0;
    QString Expr;
    QString Expr2;
};

/// An offline copy of a server answer, as it arrived.
struct TCachedAnswer
{
    QByteArray Data;
    QDateTime StoredAt;
};

/// An object the user keeps for offline use (a document or a briefcase); its answers are never evicted.
struct TOfflinePin
{
    int32_t Kind = 0;
    int32_t BoldId = 0;
    QString Title;
    QDateTime PinnedAt;
};

/// The default bound of the offline copies.
inline constexpr qint64 cDefaultOfflineLimitBytes = qint64(500) * 1024 * 1024;

/// The offline copies of answers and document files. Reached only through the dispatcher; the windows never
/// read it themselves. While the store cannot be used (before the first login) it keeps and gives nothing.
class IAnswerCache
{
public:
    virtual ~IAnswerCache() = default;

    [[nodiscard]] virtual bool Available() = 0;
    /// The copy under the key, counted as used now; std::nullopt when there is none or it was damaged (then it is
    /// dropped).
    [[nodiscard]] virtual std::optional<TCachedAnswer> Lookup(const TAnswerKey& AKey) = 0;
    /// Keeps the answer under the key, replacing an older copy, then evicts the least recently used copies that
    /// belong to no pin until the bound holds. A copy stored for a pin (APinKey, see PinKey) stays.
    virtual void Store(const TAnswerKey& AKey, const QByteArray& AData, const QString& APinKey = {}) = 0;
    /// Drops the copy under the key.
    virtual void Drop(const TAnswerKey& AKey) = 0;
    /// Marks the copy under the key as belonging to the pin (see PinKey).
    virtual void PinCopy(const TAnswerKey& AKey, const QString& APinKey) = 0;

    virtual void Pin(const QString& AScope, const TOfflinePin& APin) = 0;
    /// Removes the pin; its copies become ordinary ones, evicted when the bound needs room.
    virtual void Unpin(const QString& AScope, int32_t AKind, int32_t ABoldId) = 0;
    [[nodiscard]] virtual bool IsPinned(const QString& AScope, int32_t AKind, int32_t ABoldId) = 0;
    /// The pins of the scope, newest first.
    [[nodiscard]] virtual QList<TOfflinePin> Pins(const QString& AScope) = 0;

    /// The bytes of all copies.
    [[nodiscard]] virtual qint64 UsedBytes() = 0;
    [[nodiscard]] virtual qint64 LimitBytes() = 0;
    /// Stores the bound and evicts at once what no longer fits.
    virtual void SetLimitBytes(qint64 ABytes) = 0;
    /// Removes every copy and every pin.
    virtual void Clear() = 0;

    /// The key that marks the copies of a pinned object.
    [[nodiscard]] static QString PinKey(const QString& AScope, int32_t AKind, int32_t ABoldId);
};

/// The offline copies in the tables offline_cache and offline_pin of the encrypted data database, the bound
/// under "OFFLINELIMIT" in its meta table. Each copy carries a CRC-32C checksum: a copy that does not match it is
/// dropped with a log line. A read is noted for the eviction order in memory and written with the next store.
/// Usable only while the data database is open.
class TDataDBAnswerCache final : public IAnswerCache
{
public:
    explicit TDataDBAnswerCache(TdmDatabase& ADatabase)
        : FDatabase(ADatabase)
    {}

    [[nodiscard]] bool Available() override;
    [[nodiscard]] std::optional<TCachedAnswer> Lookup(const TAnswerKey& AKey) override;
    void Store(const TAnswerKey& AKey, const QByteArray& AData, const QString& APinKey = {}) override;
    void Drop(const TAnswerKey& AKey) override;
    void PinCopy(const TAnswerKey& AKey, const QString& APinKey) override;
    void Pin(const QString& AScope, const TOfflinePin& APin) override;
    void Unpin(const QString& AScope, int32_t AKind, int32_t ABoldId) override;
    [[nodiscard]] bool IsPinned(const QString& AScope, int32_t AKind, int32_t ABoldId) override;
    [[nodiscard]] QList<TOfflinePin> Pins(const QString& AScope) override;
    [[nodiscard]] qint64 UsedBytes() override;
    [[nodiscard]] qint64 LimitBytes() override;
    void SetLimitBytes(qint64 ABytes) override;
    void Clear() override;

private:
    /// A use time after every earlier one, also within one millisecond.
    qint64 NextUse();
    void WriteTouches();
    void Evict();

    TdmDatabase& FDatabase;
    qint64 FLastUse = -1;
    /// Use times of copies read since the last write, by key hash.
    QHash<QString, qint64> FTouched;
};
