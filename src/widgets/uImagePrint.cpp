/*
 * Tells printable raster files apart from others and prints one. Both functions ask QImageReader
 * for the file's format; PrintImage refuses SVG, reads the image upright, opens the printer and
 * works out a single scale and area. It then draws the same image on one page for each entry
 * PrintPageOrder gives for the job.
 */
#include "uImagePrint.h"

#include "uPrinterSupport.h"

#include "core/uExceptions.h"
#include "core/uSupport.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace {
// Formats that may hold scripts or point at other files are not images for printing.
bool IsVectorFormat(const QByteArray& AFormat)
{
    // Any format name that begins with "svg" counts, so "svgz" too.
    return AFormat.startsWith("svg");
}
} // namespace

bool IsPrintableImage(const QString& AFileName)
{
    QImageReader reader(AFileName);
    const QByteArray format = reader.format();
    // An empty format means the reader found no handler for the file.
    return !format.isEmpty() && !IsVectorFormat(format) && reader.canRead();
}

void PrintImage(QPrinter& APrinter, const QString& AFileName, const TPrintJob& AJob)
{
    QImageReader reader(AFileName);
    // Applies the EXIF orientation, so the image is read upright.
    reader.setAutoTransform(true);
    if (IsVectorFormat(reader.format()))
        throw Exception(
            QStringLiteral("Das Bild \"%1\" kann nicht gedruckt werden.").arg(QFileInfo(AFileName).fileName()));
    const QImage image = reader.read();
    if (image.isNull()) {
        Log(QStringLiteral("PrintImage: ") + reader.errorString());
        throw Exception(
            QStringLiteral("Das Bild \"%1\" konnte nicht gelesen werden.").arg(QFileInfo(AFileName).fileName()));
    }
    QPainter painter;
    if (!painter.begin(&APrinter))
        throw Exception(QStringLiteral("Der Drucker nimmt keinen Auftrag an. Prüfen Sie die Druckereinstellungen."));
    const QRect target = painter.viewport();
    // A small picture keeps its own size at the printer's resolution at most; it is never blown up to a blur.
    const double dotsPerPixel = std::max(1.0, APrinter.resolution() / 96.0);
    // Example: an 800 × 600 image on a 4800 × 6800 viewport at 600 dpi gives min(6.0, 11.33, 6.25)
    // = 6.0, drawn as 4800 × 3600.
    const double scale =
        std::min({target.width() / double(image.width()), target.height() / double(image.height()), dotsPerPixel});
    const QSizeF drawn = QSizeF(image.size()) * scale;
    // Centred across the page, placed at the top.
    const QRectF area(target.left() + (target.width() - drawn.width()) / 2, target.top(), drawn.width(),
                      drawn.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool first = true;
    // Only the number of entries counts; a new page comes before each one but the first.
    for (const int page : PrintPageOrder(AJob)) {
        Q_UNUSED(page)
        if (!first)
            APrinter.newPage();
        first = false;
        painter.drawImage(area, image);
    }
    painter.end();
}
