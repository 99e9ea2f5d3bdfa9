#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

/// The bytes the demo server attaches to its answer for command ACmd with expression AExpr: a dataset
/// stream for the table and record commands, an HTML page for the preview. A command the demo does not
/// serve raises Exception; the server answers "Fehler: " followed by its message instead of an attachment.
/// Called from the server's worker threads at the same time, so it keeps no mutable state.
[[nodiscard]] QByteArray DemoServerAnswer(int32_t ACmd, const QString& AExpr);
