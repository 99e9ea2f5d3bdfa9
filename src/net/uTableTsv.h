#pragma once

#include <QByteArray>

class TMemTable;

/// The table as tab-separated text (UTF-8): a line with the column names, then one line per row in the
/// table's visible order. Null is "\N"; backslash, tab, carriage return and line feed inside texts become
/// "\\", "\t", "\r" and "\n"; date-times "YYYY-MM-DDTHH:MM:SS.mmm", dates "YYYY-MM-DD", times
/// "HH:MM:SS.mmm"; Booleans "true"/"false"; binary values "<N bytes>". Every line ends with "\n".
[[nodiscard]] QByteArray FormatTableAsTsv(const TMemTable& ATable);
