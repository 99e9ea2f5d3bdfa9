#pragma once

#include "core/uExceptions.h"
#include "uDatasetStreamError.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;
class TMemTable;

/// Replaces the table's columns and rows with those of the dataset stream. With several tables the first
/// table that is no relation's child is taken (by positive "SourceID", then in stream order). Versions 5 to
/// 15 are read; 8-bit texts are Windows-1252. On failure the table is left empty and EDatasetStreamError is
/// raised. The reader checks every length against the bytes that remain, so bad input costs at most a few
/// times its own size in memory.
void LoadDatasetStream(const QByteArray& AData, TMemTable& ATable);
/// The same, reading the device from its current position to its end.
void LoadDatasetStream(QIODevice& AStream, TMemTable& ATable);

/// The file of a share-button answer (commands 36 to 39): the first row's column 0 as text (display
/// name), column 1 as text (extension with its dot) and column 2 as binary content.
struct TDatasetFile
{
    QString Name;
    QString Extension;
    QByteArray Content;
};

/// Loads the answer and takes the file from its first row; std::nullopt when the table has no row (the
/// dispatcher then posts nothing). Raises EDatasetStreamError for a bad stream and ERangeError
/// ("Listenindex überschreitet das Maximum (2)") when the table has fewer than three columns.
[[nodiscard]] std::optional<TDatasetFile> ReadDatasetFile(const QByteArray& AData);
