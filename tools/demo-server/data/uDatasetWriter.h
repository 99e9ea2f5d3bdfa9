#pragma once

#include "uDatasetEncoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

// The demo server's dataset stream writer. The client never writes streams; this one exists so that the
// demo server can answer like the real one, and so that the reader's tests get streams of every format
// version. It shares no code with the reader on purpose: both follow the format on their own.

struct TWriterColumn
{
    QString Name;
    TWriterType Type = TWriterType::WideString;
    int32_t Size = 0;
};

/// One row. Each present block holds one value per column; an invalid QVariant is null (not written).
/// Values: bool, integers, double (also currency and extended), QDateTime/QDate/QTime, QString, QByteArray
/// (binary, BCD bytes, GUID's 16 bytes).
struct TWriterRow
{
    QString State = QStringLiteral("rsUnchanged");
    QString PriorState = QStringLiteral("rsDetached");
    std::optional<QList<QVariant>> Original;
    std::optional<QList<QVariant>> Current;
    std::optional<QList<QVariant>> Proposed;
};

struct TWriterTable
{
    QString Name;
    int32_t SourceID = 0;
    QList<TWriterColumn> Columns;
    QList<TWriterRow> Rows;
};

struct TWriterRelation
{
    QString Name;
    QString ParentTable;
    QString ParentColumnNames;
    QString ChildTable;
    QString ChildColumnNames;
};

struct TWriterOptions
{
    /// Format version, 5 to 15.
    int Version = 15;
    /// Write every property, also those equal to their defaults (the real writer omits them).
    bool WriteDefaults = false;
    /// Filler entries added to the dictionary after the object names, so that property and enumeration
    /// names get indices above 255.
    int DictionaryPadding = 0;
    /// Add a view with one mechanism of each kind and an aggregate to every table.
    bool WriteViews = false;
};

/// A table whose rows are all unchanged, with their values in the "Original" block as the real writer
/// stores loaded rows.
[[nodiscard]] TWriterTable MakeWriterTable(const QString& AName, const QList<TWriterColumn>& AColumns,
                                           const QList<QList<QVariant>>& ARows);

/// The stream of the tables and relations. Raises std::invalid_argument for a version outside 5 to 15.
[[nodiscard]] QByteArray WriteDatasetStream(const QList<TWriterTable>& ATables,
                                            const QList<TWriterRelation>& ARelations = {},
                                            const TWriterOptions& AOptions = {});
