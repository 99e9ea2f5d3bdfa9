#pragma once

#include <QByteArray>
#include <QString>

// The file handling behind the share button: names, temporary copies and handing a file to the desktop.

/// The name a document file is shown, saved and printed under: the description without characters that
/// are not valid in file names, cut to at most 120 UTF-16 characters and 200 bytes of UTF-8 (so that
/// extension and uniqueness number still fit the file system's 255 bytes), and only between two whole
/// characters, then the extension (with its dot). A description that leaves nothing gives "Dokument"; an
/// extension that is not plain (IsPlainFileExtension) is left off.
[[nodiscard]] QString DisplayFileName(const QString& AFileDesc, const QString& AFileExt);

/// The extension of the file name with its dot, "" when it has none.
[[nodiscard]] QString FileExtension(const QString& AFileName);

/// True for "." followed by 1 to 10 ASCII letters or digits.
[[nodiscard]] bool IsPlainFileExtension(const QString& AFileExt);

/// True for types that the desktop starts as a program instead of showing them (".desktop", ".sh", ".exe",
/// ".jar", ".appimage", ...); such files are never opened, only saved.
[[nodiscard]] bool IsExecutableFileType(const QString& AFileExt);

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

/// Hands the file to the desktop's handler for its type. The environment variable QUENOR_OPEN_COMMAND,
/// when set, names the program used instead (it gets the path as its last argument). Returns 0 when
/// the handler was started, else a system error code.
[[nodiscard]] int OpenFileWithDesktop(const QString& AFileName);
