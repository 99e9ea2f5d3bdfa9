#include "uAddressBookSync.h"

#include "core/uExceptions.h"
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"
#include "uAddressBook.h"
#include "uAddressBookUtils.h"

#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace {
TAddressBookSyncResult Sync(const QByteArray& AAnswer, const QString& AFolder, uint64_t AClearCount)
{
    TAddressBookSyncResult result;
    // Nothing may leave a pool thread: every failure becomes the result's text.
    try {
        TMemTable table;
        if (!AAnswer.isEmpty())
            LoadDatasetStream(AAnswer, table);
        TVCardAddressBook book(AFolder);
        result.Count = SyncAddressBookFromListUnlessCleared(book, table, AClearCount);
    } catch (const Exception& e) {
        result.Error = e.Message();
    } catch (const std::exception& e) {
        result.Error = QString::fromUtf8(e.what());
    }
    return result;
}
} // namespace

QFuture<TAddressBookSyncResult> StartAddressBookSync(QByteArray AAnswer, QString AFolder)
{
    // Shared, because the pool takes only copyable work.
    auto promise = std::make_shared<QPromise<TAddressBookSyncResult>>();
    QFuture<TAddressBookSyncResult> future = promise->future();
    promise->start();
    // Read now: a clear between this call and the job's start must stop the job.
    const uint64_t clearCount = AddressBookClearCount();
    QThreadPool::globalInstance()->start(
        [promise, answer = std::move(AAnswer), folder = std::move(AFolder), clearCount] {
            promise->addResult(Sync(answer, folder, clearCount));
            promise->finish();
        });
    return future;
}
