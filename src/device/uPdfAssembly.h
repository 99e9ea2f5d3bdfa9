#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// Builds a new PDF from pages of another, in memory: the pages are taken over as they are (content streams,
/// fonts, pictures, annotations), so text stays text and the file stays about as large as the pages it holds.
/// A page named more than once shares its content with its first appearance and costs only a few bytes more.
class TPdfAssembly
{
public:
    /// The pages (numbered from 1, in the order given, repeats allowed) of ASource as a PDF of their own, with
    /// ATitle as its title when one is given. Raises an Exception when the source is no readable PDF or a page
    /// is not in it; nothing is written to disk.
    [[nodiscard]] static QByteArray Assemble(const QByteArray& ASource, const QList<int>& APages,
                                             const QString& ATitle);
};
