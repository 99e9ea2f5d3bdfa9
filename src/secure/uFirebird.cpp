#include "uFirebird.h"

#include "core/uSupport.h"
#include "uFirebirdErrors.h"
#include "uFirebirdScript.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

using namespace Firebird;

namespace {

// The engine (3.0) opens its shared files (lock table, monitoring) on attaching and detaching, and retries the
// fstat that follows for as long as errno reads "interrupted", without looking at whether that fstat failed.
// An EINTR left in errno by an earlier call of the thread (a signal arriving during the event loop's poll)
// makes it spin for ever, so these calls start with errno cleared.
void ClearStaleErrno()
{
    errno = 0;
}

constexpr unsigned cCharSetUTF8 = 4;
// The largest segment the engine takes or gives in one call.
constexpr qsizetype cBlobSegment = 65535;
constexpr unsigned cSQLDialect = 3;
// Keeps every attach and create inside this process: no network provider, no server.
constexpr auto cProvidersConfig = "Providers=Engine12";

struct TLibraryState
{
    std::mutex Mutex;
    void* Handle = nullptr;
    IMaster* Master = nullptr;
    QString LockFolder;
};

TLibraryState& LibraryState()
{
    static TLibraryState state;
    return state;
}

// The engine maps its lock, monitoring and trace files into memory: on a full data disk a write to such a page
// kills the process with SIGBUS. The runtime folder is per user, owner-only and in memory.
QString DefaultLockFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/quenor-firebird");
}

// Releases an engine object when the scope ends, also on errors.
template <typename T> struct TReleaser
{
    T* Object = nullptr;
    ~TReleaser()
    {
        if (Object)
            Object->release();
    }
    T* operator->() const { return Object; }
};

class TStatus
{
public:
    explicit TStatus(IMaster* AMaster)
        : FMaster(AMaster)
        , FStatus(AMaster->getStatus())
        , FWrapper(FStatus)
    {}
    ~TStatus() { FStatus->dispose(); }
    TStatus(const TStatus&) = delete;
    TStatus& operator=(const TStatus&) = delete;

    ThrowStatusWrapper* operator&() { return &FWrapper; }

    [[noreturn]] void Raise(const FbException& AError) const
    {
        char buffer[4096] = {};
        FMaster->getUtilInterface()->formatStatus(buffer, sizeof(buffer), AError.getStatus());
        const intptr_t* errors = AError.getStatus()->getErrors();
        const intptr_t code = errors && errors[0] == isc_arg_gds ? errors[1] : 0;
        const QString engineText = QString::fromUtf8(buffer).trimmed();
        // Faults of the file system and damaged files get a German message that says what to do; the engine's
        // own words go to the log.
        const QString german = GermanEngineMessage(ClassifyEngineStatus(errors));
        if (german.isEmpty())
            throw EFirebirdError(engineText, code);
        Log(QStringLiteral("Firebird: ") + engineText);
        throw EFirebirdError(german, code);
    }

private:
    IMaster* FMaster;
    IStatus* FStatus;
    ThrowStatusWrapper FWrapper;
};

// One input message built from the parameters: texts travel as UTF-8 varchars, numbers as BIGINT, and the
// engine converts them to the column types. Values never become part of the statement text.
class TInputMessage
{
public:
    /// AAttachment and ATransaction are needed only for byte arrays, which travel as blobs.
    TInputMessage(TStatus& AStatus, IStatement* AStatement, const TFBParams& AParams,
                  IAttachment* AAttachment = nullptr, ITransaction* ATransaction = nullptr)
    {
        TReleaser<IMessageMetadata> declared{AStatement->getInputMetadata(&AStatus)};
        const unsigned count = declared->getCount(&AStatus);
        if (count != static_cast<unsigned>(AParams.size()))
            throw Exception(QStringLiteral("Die Anweisung erwartet %1 Parameter, übergeben wurden %2.")
                                .arg(count)
                                .arg(AParams.size()));
        if (count == 0)
            return;
        std::vector<QByteArray> texts(count);
        TReleaser<IMetadataBuilder> builder{declared->getBuilder(&AStatus)};
        for (unsigned i = 0; i < count; ++i) {
            const QVariant& value = AParams.at(i);
            if (value.isNull() || value.typeId() == QMetaType::QString) {
                texts[i] = value.toString().toUtf8();
                if (texts[i].size() > 32765)
                    throw Exception(QStringLiteral("Parameter %1 ist zu lang.").arg(i + 1));
                builder->setType(&AStatus, i, SQL_VARYING | 1);
                builder->setCharSet(&AStatus, i, cCharSetUTF8);
                builder->setLength(&AStatus, i, static_cast<unsigned>(qMax<qsizetype>(texts[i].size(), 1)));
            } else if (value.typeId() == QMetaType::QByteArray) {
                builder->setType(&AStatus, i, SQL_BLOB | 1);
                builder->setSubType(&AStatus, i, 0);
            } else if (value.canConvert<qlonglong>()) {
                builder->setType(&AStatus, i, SQL_INT64 | 1);
                builder->setLength(&AStatus, i, sizeof(int64_t));
                builder->setScale(&AStatus, i, 0);
            } else {
                throw Exception(QStringLiteral("Parameter %1 hat einen nicht unterstützten Typ.").arg(i + 1));
            }
        }
        FMetadata.Object = builder->getMetadata(&AStatus);
        FBuffer.assign(FMetadata->getMessageLength(&AStatus), 0);
        for (unsigned i = 0; i < count; ++i) {
            const QVariant& value = AParams.at(i);
            unsigned char* field = FBuffer.data() + FMetadata->getOffset(&AStatus, i);
            auto* nullFlag = reinterpret_cast<int16_t*>(FBuffer.data() + FMetadata->getNullOffset(&AStatus, i));
            *nullFlag = value.isNull() ? -1 : 0;
            if (value.isNull())
                continue;
            if (value.typeId() == QMetaType::QString) {
                const auto length = static_cast<uint16_t>(texts[i].size());
                std::memcpy(field, &length, sizeof(length));
                std::memcpy(field + sizeof(length), texts[i].constData(), length);
            } else if (value.typeId() == QMetaType::QByteArray) {
                const ISC_QUAD id = WriteBlob(AStatus, AAttachment, ATransaction, value.toByteArray());
                std::memcpy(field, &id, sizeof(id));
            } else {
                const int64_t number = value.toLongLong();
                std::memcpy(field, &number, sizeof(number));
            }
        }
    }

    IMessageMetadata* Metadata() const { return FMetadata.Object; }
    void* Buffer() { return FBuffer.empty() ? nullptr : FBuffer.data(); }

private:
    static ISC_QUAD WriteBlob(TStatus& AStatus, IAttachment* AAttachment, ITransaction* ATransaction,
                              const QByteArray& AData)
    {
        if (!AAttachment || !ATransaction)
            throw Exception(QStringLiteral("Binäre Parameter brauchen eine Transaktion."));
        ISC_QUAD id{};
        IBlob* blob = AAttachment->createBlob(&AStatus, ATransaction, &id, 0, nullptr);
        try {
            for (qsizetype offset = 0; offset < AData.size(); offset += cBlobSegment) {
                const auto length = static_cast<unsigned>(qMin<qsizetype>(cBlobSegment, AData.size() - offset));
                blob->putSegment(&AStatus, length, AData.constData() + offset);
            }
            blob->close(&AStatus);
        } catch (...) {
            blob->release();
            throw;
        }
        return id;
    }

    TReleaser<IMessageMetadata> FMetadata;
    std::vector<unsigned char> FBuffer;
};

/// The engine takes SIGINT and SIGTERM for itself at its first attach: its handler shuts every attachment down on
/// a thread of its own ("connection shutdown") and only then calls the program's handler, which still wants to
/// store its settings and window state. The program's own dispositions are put back after each attach, so that
/// the program decides when the engine goes.
class TKeepTerminationSignals
{
public:
    TKeepTerminationSignals()
    {
        ::sigaction(SIGTERM, nullptr, &FTerm);
        ::sigaction(SIGINT, nullptr, &FInt);
    }
    ~TKeepTerminationSignals()
    {
        ::sigaction(SIGTERM, &FTerm, nullptr);
        ::sigaction(SIGINT, &FInt, nullptr);
    }
    TKeepTerminationSignals(const TKeepTerminationSignals&) = delete;
    TKeepTerminationSignals& operator=(const TKeepTerminationSignals&) = delete;

private:
    struct sigaction FTerm = {};
    struct sigaction FInt = {};
};

void SetOwnerOnly(const QString& AFileName)
{
    ::chmod(QFile::encodeName(AFileName).constData(), 0600);
}

// The whole blob; its length is asked first, so that the engine writes the bytes straight into their place.
QByteArray ReadBlob(TStatus& AStatus, IAttachment* AAttachment, ITransaction* ATransaction, ISC_QUAD AId)
{
    IBlob* blob = AAttachment->openBlob(&AStatus, ATransaction, &AId, 0, nullptr);
    QByteArray data;
    try {
        const unsigned char items[] = {isc_info_blob_total_length};
        unsigned char info[32] = {};
        blob->getInfo(&AStatus, sizeof(items), items, sizeof(info), info);
        int64_t total = 0;
        if (info[0] == isc_info_blob_total_length) {
            const unsigned length = info[1] | (info[2] << 8);
            for (unsigned i = 0; i < length && i < 8; ++i)
                total |= static_cast<int64_t>(info[3 + i]) << (8 * i);
        }
        data.resize(static_cast<qsizetype>(qMax<int64_t>(total, 0)));
        qsizetype filled = 0;
        char spare[cBlobSegment];
        for (;;) {
            // Past the announced length (which a blob should not have) the bytes go through a spare buffer.
            const qsizetype room = data.size() - filled;
            char* target = room > 0 ? data.data() + filled : spare;
            const auto want = static_cast<unsigned>(room > 0 ? qMin(room, cBlobSegment) : cBlobSegment);
            unsigned got = 0;
            const int result = blob->getSegment(&AStatus, want, target, &got);
            if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
                break;
            if (room <= 0)
                data.append(spare, got);
            filled += got;
        }
        data.resize(filled);
        blob->close(&AStatus);
    } catch (...) {
        blob->release();
        throw;
    }
    return data;
}

} // namespace

// TFBClientLibrary

QString TFBClientLibrary::DefaultLibraryName()
{
    // A private engine beside the program wins over the system's; never one from the working directory,
    // which may be any folder the user happens to be in.
    const QString name = QString::fromLatin1(cDefaultLibraryName);
    if (!QCoreApplication::instance())
        return name;
    const QString embedded = QCoreApplication::applicationDirPath() + QStringLiteral("/FirebirdEmbedded/") + name;
    if (QFileInfo::exists(embedded))
        return QFileInfo(embedded).absoluteFilePath();
    return name;
}

IMaster* TFBClientLibrary::Load(const QString& ALibraryName)
{
    TLibraryState& state = LibraryState();
    std::lock_guard lock(state.Mutex);
    if (state.Master)
        return state.Master;
    if (ALibraryName.isEmpty())
        throw EFileNotFoundException(QStringLiteral("Keine Firebird-DLL angegeben."));

    // The default lock folder below /tmp belongs to whoever created it first and then locks out every other
    // user, so the engine gets a folder of our own before it first runs.
    if (state.LockFolder.isEmpty())
        state.LockFolder = DefaultLockFolder();
    if (!EnsurePrivateFolder(state.LockFolder))
        throw EOSError(
            QStringLiteral("Der Ordner \"%1\" für die Sperrdateien der Datenbank ist nicht sicher verwendbar.")
                .arg(state.LockFolder));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(state.LockFolder));

    void* handle = dlopen(QFile::encodeName(ALibraryName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw EFileNotFoundException(QStringLiteral("Firebird-DLL \"%1\" nicht vorhanden.").arg(ALibraryName));
    using TGetMaster = IMaster* (*)();
    auto getMaster = reinterpret_cast<TGetMaster>(dlsym(handle, "fb_get_master_interface"));
    IMaster* master = getMaster ? getMaster() : nullptr;
    if (!master) {
        dlclose(handle);
        throw ENotSupportedException(
            QStringLiteral("Falsche Firebird-DLL \"%1\" oder falsche Version.").arg(ALibraryName));
    }
    state.Handle = handle;
    state.Master = master;
    return master;
}

IMaster* TFBClientLibrary::Master()
{
    TLibraryState& state = LibraryState();
    std::lock_guard lock(state.Mutex);
    return state.Master;
}

void TFBClientLibrary::SetLockFolder(const QString& AFolder)
{
    TLibraryState& state = LibraryState();
    std::lock_guard lock(state.Mutex);
    if (!state.Master)
        state.LockFolder = AFolder;
}

QString TFBClientLibrary::LockFolder()
{
    TLibraryState& state = LibraryState();
    std::lock_guard lock(state.Mutex);
    return state.LockFolder.isEmpty() ? DefaultLockFolder() : state.LockFolder;
}

// TFBDriverLink

namespace {
std::mutex gDriverLinksMutex;
QList<TFBDriverLink*> gDriverLinks;
} // namespace

TFBDriverLink::TFBDriverLink(QString AVendorLib)
    : FDriverID(QString::fromLatin1(cDriverID))
    , FVendorLib(std::move(AVendorLib))
{
    std::lock_guard lock(gDriverLinksMutex);
    gDriverLinks.append(this);
}

TFBDriverLink::~TFBDriverLink()
{
    std::lock_guard lock(gDriverLinksMutex);
    gDriverLinks.removeOne(this);
}

const TFBDriverLink* TFBDriverLink::Find(const QString& ADriverID)
{
    std::lock_guard lock(gDriverLinksMutex);
    for (auto it = gDriverLinks.crbegin(); it != gDriverLinks.crend(); ++it) {
        if ((*it)->DriverID().compare(ADriverID, Qt::CaseInsensitive) == 0)
            return *it;
    }
    return nullptr;
}

// TFBConnection

struct TFBConnection::TImpl
{
    IMaster* Master = nullptr;
    IAttachment* Attachment = nullptr;

    // Runs AWork in a transaction of its own that commits afterwards or rolls back on any error. A read-only
    // read-committed transaction counts as committed from its start, so the engine writes nothing for it.
    template <typename TWork> auto InTransaction(TStatus& AStatus, bool AReadOnly, TWork AWork)
    {
        static const unsigned char cReadOnlyTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                                     isc_tpb_rec_version, isc_tpb_nowait};
        ITransaction* transaction = AReadOnly
                                        ? Attachment->startTransaction(&AStatus, sizeof(cReadOnlyTpb), cReadOnlyTpb)
                                        : Attachment->startTransaction(&AStatus, 0, nullptr);
        try {
            auto result = AWork(transaction);
            transaction->commit(&AStatus);
            return result;
        } catch (...) {
            IStatus* raw = Master->getStatus();
            CheckStatusWrapper quiet(raw);
            transaction->rollback(&quiet);
            if (quiet.getState() & IStatus::STATE_ERRORS)
                transaction->release();
            raw->dispose();
            throw;
        }
    }
};

TFBConnection::TFBConnection()
    : FImpl(std::make_unique<TImpl>())
{}

TFBConnection::~TFBConnection()
{
    if (!FImpl->Attachment)
        return;
    IStatus* raw = FImpl->Master->getStatus();
    CheckStatusWrapper quiet(raw);
    ClearStaleErrno();
    FImpl->Attachment->detach(&quiet);
    if (quiet.getState() & IStatus::STATE_ERRORS)
        FImpl->Attachment->release();
    raw->dispose();
}

bool TFBConnection::Connected() const
{
    return FImpl->Attachment != nullptr;
}

void TFBConnection::Open()
{
    if (Connected())
        return;
    if (FBeforeConnect)
        FBeforeConnect(*this);
    IMaster* master = TFBClientLibrary::Master();
    if (!master)
        throw Exception(QStringLiteral("Die Firebird-DLL ist nicht geladen."));
    TStatus status(master);
    try {
        IUtil* util = master->getUtilInterface();
        IXpbBuilder* dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        struct TDisposer
        {
            IXpbBuilder* Builder;
            ~TDisposer() { Builder->dispose(); }
        } disposeDpb{dpb};
        dpb->insertTag(&status, isc_dpb_utf8_filename);
        dpb->insertString(&status, isc_dpb_config, cProvidersConfig);
        dpb->insertString(&status, isc_dpb_user_name, FParams.UserName.toUtf8().constData());
        QByteArray password = FParams.Password.toUtf8();
        dpb->insertString(&status, isc_dpb_password, password.constData());
        password.fill('\0');
        dpb->insertString(&status, isc_dpb_lc_ctype, FParams.CharacterSet.toUtf8().constData());
        if (FParams.CreateDatabase) {
            dpb->insertInt(&status, isc_dpb_page_size, FParams.PageSize);
            dpb->insertString(&status, isc_dpb_set_db_charset, FParams.CharacterSet.toUtf8().constData());
        }
        const QByteArray fileName = FParams.Database.toUtf8();
        TReleaser<IProvider> provider{master->getDispatcher()};
        const unsigned dpbLength = dpb->getBufferLength(&status);
        const unsigned char* dpbBuffer = dpb->getBuffer(&status);
        const TKeepTerminationSignals keepSignals;
        ClearStaleErrno();
        FImpl->Attachment = FParams.CreateDatabase
                                ? provider->createDatabase(&status, fileName.constData(), dpbLength, dpbBuffer)
                                : provider->attachDatabase(&status, fileName.constData(), dpbLength, dpbBuffer);
        FImpl->Master = master;
    } catch (const FbException& e) {
        status.Raise(e);
    }
    if (FParams.CreateDatabase)
        SetOwnerOnly(FParams.Database);
}

void TFBConnection::Close()
{
    if (!FImpl->Attachment)
        return;
    TStatus status(FImpl->Master);
    try {
        ClearStaleErrno();
        FImpl->Attachment->detach(&status);
        FImpl->Attachment = nullptr;
    } catch (const FbException& e) {
        // The handle is useless either way; the next Open starts afresh.
        FImpl->Attachment->release();
        FImpl->Attachment = nullptr;
        status.Raise(e);
    }
}

int64_t TFBConnection::Execute(const QString& ASQL, const TFBParams& AParams)
{
    Open();
    TStatus status(FImpl->Master);
    try {
        return FImpl->InTransaction(status, false, [&](ITransaction* ATransaction) {
            const QByteArray sql = ASQL.toUtf8();
            TReleaser<IStatement> statement{FImpl->Attachment->prepare(
                &status, ATransaction, 0, sql.constData(), cSQLDialect, IStatement::PREPARE_PREFETCH_METADATA)};
            TInputMessage input(status, statement.Object, AParams, FImpl->Attachment, ATransaction);
            statement->execute(&status, ATransaction, input.Metadata(), input.Buffer(), nullptr, nullptr);
            return static_cast<int64_t>(statement->getAffectedRecords(&status));
        });
    } catch (const FbException& e) {
        status.Raise(e);
    }
}

QVariant TFBConnection::ExecuteScalar(const QString& ASQL, const TFBParams& AParams)
{
    Open();
    // A plain query needs no transaction that writes; anything else keeps the engine's default.
    const bool readOnly = ASQL.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
    TStatus status(FImpl->Master);
    try {
        return FImpl->InTransaction(status, readOnly, [&](ITransaction* ATransaction) {
            const QByteArray sql = ASQL.toUtf8();
            TReleaser<IStatement> statement{FImpl->Attachment->prepare(
                &status, ATransaction, 0, sql.constData(), cSQLDialect, IStatement::PREPARE_PREFETCH_METADATA)};
            TInputMessage input(status, statement.Object, AParams);

            // The first column comes back as UTF-8 text whatever its type; the others as declared.
            TReleaser<IMessageMetadata> declared{statement->getOutputMetadata(&status)};
            if (declared->getCount(&status) == 0)
                throw Exception(QStringLiteral("Die Abfrage liefert keine Spalte."));
            TReleaser<IMetadataBuilder> builder{declared->getBuilder(&status)};
            const unsigned declaredLength = declared->getLength(&status, 0);
            builder->setType(&status, 0, SQL_VARYING | 1);
            builder->setCharSet(&status, 0, cCharSetUTF8);
            builder->setLength(&status, 0, qBound(64u, declaredLength * 4, 32765u));
            TReleaser<IMessageMetadata> output{builder->getMetadata(&status)};
            std::vector<unsigned char> row(output->getMessageLength(&status));

            IResultSet* cursor =
                statement->openCursor(&status, ATransaction, input.Metadata(), input.Buffer(), output.Object, 0);
            QVariant result;
            try {
                if (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK) {
                    int16_t isNull = 0;
                    std::memcpy(&isNull, row.data() + output->getNullOffset(&status, 0), sizeof(isNull));
                    if (!isNull) {
                        const unsigned char* field = row.data() + output->getOffset(&status, 0);
                        uint16_t length = 0;
                        std::memcpy(&length, field, sizeof(length));
                        result = QString::fromUtf8(reinterpret_cast<const char*>(field + sizeof(length)), length);
                    }
                }
                cursor->close(&status);
            } catch (...) {
                cursor->release();
                throw;
            }
            return result;
        });
    } catch (const FbException& e) {
        status.Raise(e);
    }
}

QList<QVariantList> TFBConnection::Query(const QString& ASQL, const TFBParams& AParams)
{
    Open();
    TStatus status(FImpl->Master);
    try {
        return FImpl->InTransaction(status, true, [&](ITransaction* ATransaction) {
            const QByteArray sql = ASQL.toUtf8();
            TReleaser<IStatement> statement{FImpl->Attachment->prepare(
                &status, ATransaction, 0, sql.constData(), cSQLDialect, IStatement::PREPARE_PREFETCH_METADATA)};
            TInputMessage input(status, statement.Object, AParams);

            // Integers come back as BIGINT, blobs as bytes, everything else as UTF-8 text.
            TReleaser<IMessageMetadata> declared{statement->getOutputMetadata(&status)};
            const unsigned count = declared->getCount(&status);
            TReleaser<IMetadataBuilder> builder{declared->getBuilder(&status)};
            std::vector<unsigned> kinds(count);
            for (unsigned i = 0; i < count; ++i) {
                const unsigned type = declared->getType(&status, i) & ~1u;
                if (type == SQL_BLOB) {
                    kinds[i] = SQL_BLOB;
                } else if ((type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) &&
                           declared->getScale(&status, i) == 0) {
                    kinds[i] = SQL_INT64;
                    builder->setType(&status, i, SQL_INT64 | 1);
                    builder->setLength(&status, i, sizeof(int64_t));
                } else {
                    kinds[i] = SQL_VARYING;
                    const unsigned declaredLength = declared->getLength(&status, i);
                    builder->setType(&status, i, SQL_VARYING | 1);
                    builder->setCharSet(&status, i, cCharSetUTF8);
                    builder->setLength(&status, i, qBound(64u, declaredLength * 4, 32765u));
                }
            }
            TReleaser<IMessageMetadata> output{builder->getMetadata(&status)};
            std::vector<unsigned char> row(output->getMessageLength(&status));

            QList<QVariantList> rows;
            IResultSet* cursor =
                statement->openCursor(&status, ATransaction, input.Metadata(), input.Buffer(), output.Object, 0);
            try {
                while (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK) {
                    QVariantList values;
                    values.reserve(count);
                    for (unsigned i = 0; i < count; ++i) {
                        int16_t isNull = 0;
                        std::memcpy(&isNull, row.data() + output->getNullOffset(&status, i), sizeof(isNull));
                        const unsigned char* field = row.data() + output->getOffset(&status, i);
                        if (isNull) {
                            values.append(QVariant());
                        } else if (kinds[i] == SQL_INT64) {
                            int64_t number = 0;
                            std::memcpy(&number, field, sizeof(number));
                            values.append(QVariant::fromValue<qlonglong>(number));
                        } else if (kinds[i] == SQL_BLOB) {
                            ISC_QUAD id{};
                            std::memcpy(&id, field, sizeof(id));
                            values.append(ReadBlob(status, FImpl->Attachment, ATransaction, id));
                        } else {
                            uint16_t length = 0;
                            std::memcpy(&length, field, sizeof(length));
                            values.append(
                                QString::fromUtf8(reinterpret_cast<const char*>(field + sizeof(length)), length));
                        }
                    }
                    rows.append(std::move(values));
                }
                cursor->close(&status);
            } catch (...) {
                cursor->release();
                throw;
            }
            return rows;
        });
    } catch (const FbException& e) {
        status.Raise(e);
    }
}

void TFBConnection::ExecuteScript(const QString& AScript)
{
    // Splitting first checks the whole script before any statement changes the database.
    const QStringList statements = SplitSQLScript(AScript);
    for (const QString& statement : statements) {
        // Every statement commits on its own, so the script's own commits have nothing left to do.
        const QString word = statement.simplified().toUpper();
        if (word == QLatin1String("COMMIT") || word == QLatin1String("COMMIT WORK"))
            continue;
        Execute(statement);
    }
}

int64_t TFBConnection::DatabaseInfoInteger(uint8_t AItem)
{
    Open();
    TStatus status(FImpl->Master);
    const unsigned char items[] = {AItem, isc_info_end};
    unsigned char buffer[64] = {};
    try {
        FImpl->Attachment->getInfo(&status, sizeof(items), items, sizeof(buffer), buffer);
    } catch (const FbException& e) {
        status.Raise(e);
    }
    if (buffer[0] != AItem)
        throw Exception(QStringLiteral("Datenbankinformation %1 nicht verfügbar.").arg(AItem));
    const unsigned length = buffer[1] | (buffer[2] << 8);
    if (length == 0 || length > 8)
        throw Exception(QStringLiteral("Datenbankinformation %1 nicht verfügbar.").arg(AItem));
    // Little-endian, signed, of the given length.
    int64_t value = 0;
    for (unsigned i = 0; i < length; ++i)
        value |= static_cast<int64_t>(buffer[3 + i]) << (8 * i);
    if (length < 8 && (buffer[3 + length - 1] & 0x80))
        value -= int64_t(1) << (8 * length);
    return value;
}
