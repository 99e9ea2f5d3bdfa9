#pragma once

#include <QString>

class QPrinter;
struct TPrintJob;

/// True for the raster image files that Qt reads (PNG, JPEG, GIF, BMP, TIFF, WebP, ...): they print through
/// QPrinter as PDFs do, so that the print dialog's PDF printer takes them as well. SVG is not among them.
[[nodiscard]] bool IsPrintableImage(const QString& AFileName);

/// Puts the image onto one printer page per copy of the job, upright as its EXIF data says and fitted into the
/// printable area without being enlarged beyond its own resolution. The document is ended in every case.
/// Raises an Exception with a message for the user, naming neither path nor error number, when the image
/// cannot be read or the printer takes no job.
void PrintImage(QPrinter& APrinter, const QString& AFileName, const TPrintJob& AJob);
