#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

/// The first client version whose servers synchronise address books.
inline constexpr int cAddressBookSyncClientVersion = 45;

/// How a sync in the background ended.
struct TAddressBookSyncResult
{
    /// The contacts synchronised; -1 when the sync failed or was dropped.
    int Count = -1;
    /// Why it failed, for the user; empty when it worked or was dropped.
    QString Error;
};

/// The automatic sync's work off the GUI thread: loads AAnswer (the dataset stream of the sync list) into a
/// table of its own and copies it into the vCard folder AFolder as SyncAddressBookFromList does, on the
/// global thread pool. Dropped (-1, no error) when the synced contacts are removed (ClearAddressBook) after
/// this call. The job holds nothing but these values; whoever watches the future (a QFutureWatcher that
/// goes with its owner) gets the result on its own thread.
[[nodiscard]] QFuture<TAddressBookSyncResult> StartAddressBookSync(QByteArray AAnswer, QString AFolder);
