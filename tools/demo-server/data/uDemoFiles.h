#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Document files the demo server hands out for the share button. They are made in code so that the
// repository holds no binary samples.

/// A PDF with one page per text (lines separated by "\n"), Helvetica, A4. With ANoPrint the file is
/// encrypted with the standard security handler (RC4, 40 bit, empty user password) and its permissions
/// deny printing and copying, as a protected server document would.
[[nodiscard]] QByteArray MakeDemoPdf(const QString& ATitle, const QStringList& APages, bool ANoPrint = false);

/// A small PNG picture (a site plan sketch) of the given size.
[[nodiscard]] QByteArray MakeDemoPng(int AWidth, int AHeight);
