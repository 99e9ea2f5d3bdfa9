#pragma once

#include "uDatasetWriter.h"
#include "uDemoWorld.h"

#include <QByteArray>
#include <QList>

#include <functional>

// The demo server's answers about the filing plan: folder objects, folders, briefcases and their tabs,
// document records, previews and files.
namespace Demo {
/// The columns of table E (folder objects).
[[nodiscard]] const QList<TWriterColumn>& FolderObjectColumns();
/// Table E: the documents and briefcases AWhere takes, in the order of AOrder (unknown IDs are skipped),
/// without one in the order of the sample data.
[[nodiscard]] QByteArray FolderObjects(const std::function<bool(const TDocument&)>& AWhere,
                                       const QList<int>& AOrder = {});
/// The folders below AParent.
[[nodiscard]] QByteArray Folders(int AParent);
/// The HTML page of a document's preview; a page that says there is none for briefcases and unknown IDs.
[[nodiscard]] QByteArray Preview(int AId);
[[nodiscard]] QByteArray BriefcaseTabs(int ABriefcase);
[[nodiscard]] QByteArray TabDocuments(int ATab);
/// Records R19 (document) and R22 (briefcase): the briefcase record stops at "CreationUser".
[[nodiscard]] QByteArray DocumentRecord(int AId, bool ABriefcase);
/// The briefcase tabs the document lies in.
[[nodiscard]] QByteArray LinkedTabs(int ADocument);
/// The document's file (name, extension, content); no row for briefcases and unknown IDs.
[[nodiscard]] QByteArray DocumentFile(int AId);
} // namespace Demo
