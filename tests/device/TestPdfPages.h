#pragma once

#include <QImage>
#include <QString>

#include <poppler-qt6.h>

#include <limits>
#include <memory>

/// Tells which source page each page of a printed PDF shows. The printed pages may be bitmaps, so each one is
/// compared with every source page, both rendered alike; the closest wins. A page matching no
/// source page clearly better than the others gives 0.
inline QList<int> IdentifyPrintedPages(const QString& APrintedFile, const QByteArray& ASource)
{
    // Rendered at 72 dpi and averaged over cells of 6 by 6 pixels: the edges of glyphs, which a printed
    // bitmap draws a little differently, even out; lines and words do not.
    constexpr QSize cCells(99, 140);
    auto thumb = [&cCells](const Poppler::Document& ADocument, int AIndex) {
        const std::unique_ptr<Poppler::Page> page(ADocument.page(AIndex));
        const QImage image = page->renderToImage(72, 72).convertToFormat(QImage::Format_Grayscale8);
        // Only what is printed counts: margins and the printer's paper size do not.
        QRect ink;
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                if (line[x] < 160)
                    ink |= QRect(x, y, 1, 1);
        }
        return (ink.isEmpty() ? image : image.copy(ink))
            .scaled(cCells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    auto distance = [&cCells](const QImage& A, const QImage& B) {
        qint64 sum = 0;
        for (int y = 0; y < cCells.height(); ++y) {
            const uchar* a = A.constScanLine(y);
            const uchar* b = B.constScanLine(y);
            for (int x = 0; x < cCells.width(); ++x) {
                // Small differences are the print's compression noise on white paper.
                const int d = std::abs(int(a[x]) - int(b[x]));
                sum += d > 24 ? d : 0;
            }
        }
        return sum;
    };
    const std::unique_ptr<Poppler::Document> printed = Poppler::Document::load(APrintedFile);
    const std::unique_ptr<Poppler::Document> source = Poppler::Document::loadFromData(ASource);
    QList<int> result;
    if (!printed || !source)
        return result;
    // Smoothed alike: a page printed as vectors carries its glyphs as outlines, which unsmoothed come out
    // bolder than the font's own hinted glyphs.
    for (Poppler::Document* document : {printed.get(), source.get()}) {
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
    }
    QList<QImage> sourcePages;
    for (int i = 0; i < source->numPages(); ++i)
        sourcePages.append(thumb(*source, i));
    for (int i = 0; i < printed->numPages(); ++i) {
        const QImage page = thumb(*printed, i);
        qint64 best = std::numeric_limits<qint64>::max();
        qint64 second = best;
        int bestPage = 0;
        for (int k = 0; k < sourcePages.size(); ++k) {
            const qint64 d = distance(page, sourcePages[k]);
            if (d < best) {
                second = best;
                best = d;
                bestPage = k + 1;
            } else if (d < second) {
                second = d;
            }
        }
        result.append(best * 2 < second ? bestPage : 0);
    }
    return result;
}
