/*
 * Builds a five-column table for the folder objects list, with one row per offline pin of the
 * dispatcher's current scope, and assigns it to the list's table.
 */
#include "uOfflineObjects.h"

#include "app/dMain.h"
#include "app/uAnswerCache.h"
#include "app/uOfflinePins.h"
#include "eListBase.h"
#include "net/uMemTable.h"

#include <vector>

void ShowOfflineObjects(TfamListBase& AList, TdmMain& ADispatcher)
{
    // This runs before the store is checked, so the early return below leaves the list in this
    // rendered state.
    AList.Render({}, {});
    IAnswerCache* cache = ADispatcher.AnswerCache();
    if (!cache || !cache->Available())
        return;
    const QList<TMemColumn> columns = {
        {QStringLiteral("Typ"), TFieldType::dtInt32, 0, 0, 0},
        {QStringLiteral("Bold_ID"), TFieldType::dtInt32, 0, 0, 0},
        {QStringLiteral("Name"), TFieldType::dtWideString, 1000, 0, 0},
        {QStringLiteral("FolderReference"), TFieldType::dtWideString, 40, 0, 0},
        {QStringLiteral("FolderReferenceName"), TFieldType::dtWideString, 255, 0, 0},
    };
    // The values are one flat sequence, five per pin, in the order of the columns.
    std::vector<QVariant> values;
    for (const TOfflinePin& pin : cache->Pins(ADispatcher.OfflineScope())) {
        // The folder objects' types: 0 a document, 1 a briefcase.
        values.push_back(pin.Kind == cOfflineKindBriefcase ? 1 : 0);
        values.push_back(pin.BoldId);
        values.push_back(pin.Title);
        values.push_back(QStringLiteral("Offline verfügbar"));
        // The pin time is formatted as day.month.year hour:minute after "seit".
        values.push_back(QStringLiteral("seit ") + pin.PinnedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    }
    AList.MemTable()->Assign(columns, std::move(values));
}
