#pragma once

#include <QByteArray>
#include <QString>

#include <QList>

#include <cstdint>

namespace Demo {
struct TWorkflow;
}

/// The demo server's answer to command ACmd with expression AExpr: a dataset stream (version 15) for the
/// table, record and file commands, an HTML page for the preview (15). Unknown Bold IDs give tables without
/// rows. A command the server does not know, or an expression that is no Bold ID where one is needed,
/// raises Exception with a German message. Thread-safe: the sample data is immutable.
[[nodiscard]] QByteArray DemoDataAnswer(int32_t ACmd, const QString& AExpr);

/// Table E (folder objects, commands 10 to 13) with ARowCount generated rows, for load benchmarks.
[[nodiscard]] QByteArray MakeFolderObjectsStream(int ARowCount, int AVersion = 15);

/// The inbox (command 6): the sample world's, then AArrived, the workflows that came in while the server runs.
[[nodiscard]] QByteArray DemoInboxAnswer(const QList<Demo::TWorkflow>& AArrived);
/// The record (command 23) of a workflow that came in while the server runs.
[[nodiscard]] QByteArray DemoWorkflowRecord(const Demo::TWorkflow& AFlow);
