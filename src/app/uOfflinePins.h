#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class TdmMain;

/// The kinds of objects the user keeps for offline use, named by the command of their meta data.
inline constexpr int32_t cOfflineKindDocument = 19;
inline constexpr int32_t cOfflineKindBriefcase = 22;

/// How keeping an object offline ended: false with a message when a part of it could not be fetched.
using TOfflinePinDoneProc = std::function<void(bool AComplete, const QString& AMessage)>;

/// "Offline verfügbar": fetches an object's answers and files through the dispatcher and marks their offline
/// copies as belonging to the pin, so that the bound never evicts them. A document brings its meta data,
/// preview and file; a briefcase its meta data, its register tabs and every tab's documents with theirs. The
/// fetching goes on when the window that asked closes; ADone runs on the GUI thread while AContext exists.
class TOfflinePins
{
public:
    explicit TOfflinePins(TdmMain& ADispatcher)
        : FDispatcher(ADispatcher)
    {}

    void Keep(int32_t AKind, int32_t ABoldId, const QString& ATitle, QObject* AContext, TOfflinePinDoneProc ADone);
    /// The copies stay until the bound needs their room.
    void Release(int32_t AKind, int32_t ABoldId);
    [[nodiscard]] bool IsKept(int32_t AKind, int32_t ABoldId) const;

private:
    TdmMain& FDispatcher;
};
