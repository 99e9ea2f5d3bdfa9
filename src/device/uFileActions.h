#pragma once

#include <QByteArray>
#include <QString>

// The file handling behind the share button: names, temporary copies and handing a file to the desktop.

/// The name a document file is shown, saved and printed under: the description without characters that
/// are not valid in file names, without control and format characters (U+202E and its kind, which make
/// "Rechnung_\u202Eexe.pdf.txt" look like a PDF) and without dots and blanks in front (a name such as
/// ".bashrc" would be hidden, and a shell start-up file), cut to at most 120 UTF-16 characters and 200
/// bytes of UTF-8 (so that extension and uniqueness number still fit the file system's 255 bytes), and
/// only between two whole characters, then the extension (with its dot). A description that leaves nothing
/// gives "Dokument"; an extension that is not plain (IsPlainFileExtension) is left off.
[[nodiscard]] QString DisplayFileName(const QString& AFileDesc, const QString& AFileExt);

/// The extension of the file name with its dot, "" when it has none.
[[nodiscard]] QString FileExtension(const QString& AFileName);

/// True for "." followed by 1 to 10 ASCII letters or digits.
[[nodiscard]] bool IsPlainFileExtension(const QString& AFileExt);

/// True for types that the desktop starts as a program instead of showing them (".desktop", ".sh", ".exe",
/// ".jar", ".appimage", ...).
[[nodiscard]] bool IsExecutableFileType(const QString& AFileExt);

/// True for the document types that are handed to the desktop to open: PDF, images, plain text and office
/// documents that cannot hold macros. Every other type (programs, scripts, web pages, macro documents,
/// disk images, ...) is only offered for saving.
[[nodiscard]] bool IsOpenableFileType(const QString& AFileExt);

/// The folder a save dialog proposes: the folder saved into last in this session (ALastFolder) where it still
/// exists, else the user's documents folder where it exists, else the home folder. Never a folder that is
/// missing, for which the dialog would fall back to the working folder.
[[nodiscard]] QString ProposedSaveFolder(const QString& ALastFolder);

/// Creates the empty file a save writes into: owner-only (0600, or less where the umask asks for less),
/// never over an existing file or link. False when the file exists or cannot be created.
[[nodiscard]] bool CreateSaveTarget(const QString& APath);

/// Wipes and removes whatever the temporary folder (AFolder, else GetTempDataPath) holds: the plaintext
/// copies a crash or a killed process left behind. Regular files are wiped as DiscardFile does (and removed
/// also where the wipe fails, as for files of 2 GB and more); links, pipes and the like are removed without
/// being followed; sub-folders go with their content. Runs at start, once this is the only instance, before
/// this run has made any copy. Never raises; returns the number of entries that stay, -1 when the folder
/// cannot be used.
int DiscardTempData(const QString& AFolder = {}) noexcept;

/// Creates the file empty and owner-only (0600) under the first free name of UniqueFileName in the folder
/// and returns its path; a name taken in between is skipped, so two callers never share a file. Raises
/// EOSError when no file can be created.
[[nodiscard]] QString ReserveOwnerOnlyFile(const QString& AFolder, const QString& AFileName);

/// Wipes the file as SecureDeleteFile does, but never raises, so it serves destructors and clean-ups: when
/// the wipe fails, that is logged and the file is removed all the same if it can be. Yields whether the file
/// is gone.
bool DiscardFile(const QString& AFileName) noexcept;

/// Writes the bytes into the file, replacing its content (the file keeps its permissions). Raises
/// EOSError "Die Datei \"%s\" konnte nicht geschrieben werden." on failure.
void WriteFileData(const QString& AFileName, const QByteArray& AData);
