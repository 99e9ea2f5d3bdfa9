/*
 * Reads and writes the two copies of the global header: the GLOBALHEADER row of the meta database
 * and a hexadecimal text file in the data folder. Read gathers both copies and raises only for a
 * full disk. Write stages the sidecar, updates the row, and commits the file only after that; if
 * the commit fails it puts the old row back. Candidates then lets a caller try each distinct copy
 * in turn.
 */
#include "secure/uGlobalHeaderStore.h"

#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "secure/dDatabase.h"
#include "secure/uEncryptionSupport.h"

#include <QFile>
#include <QSaveFile>

namespace {
const QString cGlobalHeaderTag = QStringLiteral("GLOBALHEADER");
// A sidecar of any other size is not ours; reading stops here whatever the file holds.
constexpr qint64 cSidecarLimit = 4096;

QByteArray Decode(const QString& AHex)
{
    // A blank value gives an empty array instead of being passed to the hex decoder.
    return AHex.trimmed().isEmpty() ? QByteArray() : TCipherData::HexToTBytes(AHex);
}
} // namespace

QList<QByteArray> TGlobalHeaderCopies::Candidates() const
{
    QList<QByteArray> result;
    // Meta is listed before Sidecar, and a sidecar equal to it is not added a second time.
    for (const QByteArray& copy : {Meta, Sidecar})
        if (!copy.isEmpty() && !result.contains(copy))
            result << copy;
    return result;
}

TGlobalHeaderStore::TGlobalHeaderStore(TdmDatabase& ADatabase)
    : FDatabase(ADatabase)
{}

QString TGlobalHeaderStore::SidecarFileName() const
{
    return FDatabase.Config().DataFolder + QLatin1String(cGlobalHeaderSidecarFileName);
}

TGlobalHeaderCopies TGlobalHeaderStore::Read()
{
    TGlobalHeaderCopies copies;
    TMetaDB& meta = FDatabase.MetaDB();
    // The file is checked first so that Read never creates the meta database.
    copies.MetaDatabaseMissing = !meta.Connected() && !meta.DatabaseExists();
    if (!copies.MetaDatabaseMissing) {
        try {
            copies.Meta = Decode(meta.GetMetaFieldValue(cGlobalHeaderTag));
        } catch (const ENoSpace&) {
            // A full disk is passed on rather than recorded as an unreadable copy.
            throw;
        } catch (const Exception& e) {
            copies.MetaError = e.Message();
            Log(QStringLiteral("TGlobalHeaderStore.Read: the meta database cannot be read: ") + e.Message());
            try {
                // The connection is closed after a failed read; errors while closing are ignored.
                meta.Disconnect();
            } catch (const Exception&) {
                // Whatever it says, the connection is gone.
            }
        }
    }
    QFile sidecar(SidecarFileName());
    if (sidecar.open(QIODevice::ReadOnly))
        copies.Sidecar = Decode(QString::fromLatin1(sidecar.read(cSidecarLimit)));
    return copies;
}

void TGlobalHeaderStore::Write(const QString& AHeaderHex)
{
    // The sidecar is made complete beside its old self first and takes its place only once the database holds
    // the same header; until then a failure leaves both as they were.
    QSaveFile sidecar(SidecarFileName());
    const bool staged = sidecar.open(QIODevice::WriteOnly) &&
                        sidecar.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                        sidecar.write(AHeaderHex.toLatin1() + '\n') == AHeaderHex.size() + 1;
    if (!staged)
        throw EOSError(QStringLiteral("Die Sicherungskopie des Schlüssels \"%1\" kann nicht geschrieben werden: %2")
                           .arg(SidecarFileName(), sidecar.errorString()));

    TMetaDB& meta = FDatabase.MetaDB();
    if (!meta.Connected() && !meta.DatabaseExists())
        meta.CreateDatabase();
    // The old value is kept so the row can be restored if the file commit fails.
    const QString previous = meta.GetMetaFieldValue(cGlobalHeaderTag);
    meta.SetMetaFieldValue(cGlobalHeaderTag, AHeaderHex);
    if (sidecar.commit())
        return;
    const QString error = sidecar.errorString();
    try {
        // An empty old value is undone by deleting the row rather than by storing an empty one.
        if (previous.isEmpty())
            meta.Connection().Execute(QStringLiteral("DELETE FROM meta WHERE tag = ?"), {cGlobalHeaderTag});
        else
            meta.SetMetaFieldValue(cGlobalHeaderTag, previous);
    } catch (const Exception& e) {
        Log(QStringLiteral("TGlobalHeaderStore.Write: the old header could not be put back: ") + e.Message());
    }
    // The commit error is raised even when the restore succeeded, using the text saved before the
    // restore was attempted.
    throw EOSError(QStringLiteral("Die Sicherungskopie des Schlüssels \"%1\" kann nicht geschrieben werden: %2")
                       .arg(SidecarFileName(), error));
}
