// Feeds arbitrary bytes to the dataset stream reader. Every failure must be the reader's own error; the
// loaded table is then formatted and sorted by each column, so that whatever the reader accepts is usable.
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"
#include "net/uTableTsv.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(AData), static_cast<qsizetype>(ASize));
    TMemTable table;
    try {
        LoadDatasetStream(data, table);
    } catch (const EDatasetStreamError&) {
        return 0;
    }
    (void)FormatTableAsTsv(table);
    for (int column = 0; column < table.ColumnCount(); ++column) {
        table.SetIndexFieldNames(table.Column(column).Name + QStringLiteral(":DN"));
        for (table.First(); !table.Eof(); table.Next())
            (void)table.AsString(table.RecNo(), column);
    }
    return 0;
}
