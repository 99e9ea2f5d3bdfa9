/*
 * Draws the shared icons from SVG resources into Qt's pixmap cache. Pixmap checks the index
 * against the sorted index list, renders at the size times the device pixel ratio and caches the
 * result under a key of index, size and ratio. Icon gathers four sizes of it into one QIcon.
 * GlyphIcon does the same for named SVG files that exist among the resources. Each path runs the
 * resource initialiser before it reads a file.
 */
#include "dResources.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {
QString IconResource(int AIndex)
{
    // The index is zero-padded to two digits: 5 gives ":/icons/05.svg", 47 gives ":/icons/47.svg".
    return QStringLiteral(":/icons/%1.svg").arg(AIndex, 2, 10, QLatin1Char('0'));
}
} // namespace

// Outside any namespace: the resource initialiser is declared where the macro stands.
static void InitIconResources()
{
    // The icons live in this static library; its resource initialiser must run explicitly.
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(done)
}

namespace {
// Draws the SVG file square at APixels; a transparent square when the file cannot be read.
QPixmap RenderSvg(const QString& AResource, int APixels)
{
    InitIconResources();
    QSvgRenderer renderer(AResource);
    QPixmap pixmap(APixels, APixels);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return pixmap;
}
} // namespace

const std::vector<int>& TdmResources::IconIndices()
{
    // Must stay ascending, since HasIcon searches it with binary_search.
    static const std::vector<int> indices = {0,  1,  2,  5,  6,  7,  8,  10, 13, 14, 15, 22, 23, 27, 31, 33, 35,
                                             47, 52, 64, 65, 69, 70, 75, 76, 77, 78, 79, 80, 81, 85, 86, 87};
    return indices;
}

bool TdmResources::HasIcon(int AIndex)
{
    const std::vector<int>& indices = IconIndices();
    return std::binary_search(indices.begin(), indices.end(), AIndex);
}

QPixmap TdmResources::Pixmap(int AIndex, int ASize, qreal ADevicePixelRatio)
{
    if (!HasIcon(AIndex) || ASize <= 0)
        return {};
    // Rounded up so the picture is never short of the screen: 24 at ratio 1.3 gives 31.2, drawn at
    // 32 pixels.
    const int pixels = static_cast<int>(std::ceil(ASize * ADevicePixelRatio));
    // The ratio is part of the key, so screens with different ratios get separate cache entries.
    const QString key = QStringLiteral("quenor-icon-%1-%2-%3").arg(AIndex).arg(ASize).arg(ADevicePixelRatio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = RenderSvg(IconResource(AIndex), pixels);
        // With the ratio set, the pixmap is laid out at ASize logical pixels although it holds
        // more device pixels.
        pixmap.setDevicePixelRatio(ADevicePixelRatio);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QIcon TdmResources::GlyphIcon(const QString& AName)
{
    InitIconResources();
    const QString resource = QStringLiteral(":/icons/%1.svg").arg(AName);
    // An unknown name returns a null icon before anything is rendered or cached.
    if (!QFile::exists(resource))
        return {};
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
        const QString key = QStringLiteral("quenor-glyph-%1-%2").arg(AName).arg(size);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            pixmap = RenderSvg(resource, size);
            QPixmapCache::insert(key, pixmap);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon TdmResources::Icon(int AIndex)
{
    QIcon icon;
    // An index without a picture gives null pixmaps for every size and so an empty icon.
    for (const int size : {16, 24, 32, 48})
        if (const QPixmap pixmap = Pixmap(AIndex, size); !pixmap.isNull())
            icon.addPixmap(pixmap);
    return icon;
}
