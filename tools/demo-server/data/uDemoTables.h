#pragma once

#include "uDatasetWriter.h"
#include "uDemoWorld.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

// What the demo server's answers are built from: the columns of their tables, the stream of one table, the
// Bold ID of a command's expression, and the sample world's objects by their IDs.
namespace Demo {
[[nodiscard]] TWriterColumn Int(const char* AName);
[[nodiscard]] TWriterColumn Str(const char* AName, int ASize);
/// 8-bit texts for short codes, as the server keeps some columns in single-byte character sets.
[[nodiscard]] TWriterColumn Ansi(const char* AName, int ASize);
[[nodiscard]] TWriterColumn Memo(const char* AName, int ASize);
[[nodiscard]] TWriterColumn Dt(const char* AName);

/// Null for an invalid date-time.
[[nodiscard]] QVariant Nullable(const QDateTime& AValue);
/// The stream (version 15) of one table whose rows are all unchanged.
[[nodiscard]] QByteArray Stream(const char* ATable, const QList<TWriterColumn>& AColumns,
                                const QList<QList<QVariant>>& ARows);

/// The expression as a Bold ID; raises Exception ("Ungültige Objekt-ID: ...") when it is none.
[[nodiscard]] int ParseBoldId(const QString& AExpr);

/// "Surname, Forename".
[[nodiscard]] QString PersonName(const TPerson& APerson);
[[nodiscard]] const TPerson* FindPerson(int AId);
[[nodiscard]] const TCompany* FindCompany(int AId);
[[nodiscard]] const TFolder* FindFolder(int AId);
[[nodiscard]] const TDocument* FindDocument(int AId);
} // namespace Demo
