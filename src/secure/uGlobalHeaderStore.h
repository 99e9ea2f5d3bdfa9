#pragma once

#include <QByteArray>
#include <QString>

class TdmDatabase;

/// What was found of the global header: the copy in the meta database and the one beside the data database.
struct TGlobalHeaderCopies
{
    /// The row GLOBALHEADER, converted from hexadecimal; empty when there is none or the meta database is missing
    /// or cannot be read.
    QByteArray Meta;
    /// The sidecar file's header; empty when the file is missing or unreadable.
    QByteArray Sidecar;
    /// The meta database file does not exist.
    bool MetaDatabaseMissing = false;
    /// The meta database exists but could not be read; the engine's text, for the log.
    QString MetaError;

    /// The distinct copies that hold anything, the meta database's first.
    [[nodiscard]] QList<QByteArray> Candidates() const;
};

/// Keeps the wrapped master key in two places: the row GLOBALHEADER of the meta database, and a sidecar file
/// beside the data database (cGlobalHeaderSidecarFileName, the same 160 hexadecimal digits, owner-only). The
/// meta database is otherwise the only copy of the key to the data database, so losing or damaging that one file
/// would lose every datum. Both copies are written together or not at all.
class TGlobalHeaderStore
{
public:
    explicit TGlobalHeaderStore(TdmDatabase& ADatabase);

    [[nodiscard]] QString SidecarFileName() const;

    /// Reads both copies. Never creates the meta database and never raises for a missing or broken copy.
    [[nodiscard]] TGlobalHeaderCopies Read();
    /// Stores the header (160 hexadecimal digits) in both copies, creating the meta database when its file is
    /// missing. On failure neither copy has changed and the exception carries what went wrong (German for the
    /// sidecar, the engine's text for the database).
    void Write(const QString& AHeaderHex);

private:
    TdmDatabase& FDatabase;
};

inline constexpr auto cGlobalHeaderSidecarFileName = "quenor.fdb.header";
