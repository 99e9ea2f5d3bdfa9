/*
 * Supplies icon pictures from SVG resources. Pixmap renders an index at a given size and device
 * pixel ratio and caches the result, Icon gathers four sizes of it, and GlyphIcon renders and
 * caches named glyphs. The resource initialiser runs once before the first render. The constructor
 * registers the object as the shared instance, and Instance falls back to a private one when none
 * is registered.
 */
#include "dResources.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
TdmResources* gInstance = nullptr;

QString IconResource(int AIndex)
{
    // Pads the index to two digits: 5 gives ":/icons/05.svg", and 47 gives ":/icons/47.svg".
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

TdmResources::TdmResources(QObject* AOwner)
    : QObject(AOwner)
{
    setObjectName(QStringLiteral("dmResources"));
    InitIconResources();
    gInstance = this;
}

TdmResources::~TdmResources()
{
    if (gInstance == this)
        gInstance = nullptr;
}

TdmResources& TdmResources::Instance()
{
    if (gInstance)
        return *gInstance;
    // Function-local, made on first need and kept until the program exits.
    static std::unique_ptr<TdmResources> fallback;
    if (!fallback) {
        // The constructor has just registered the fallback; clearing the registration lets a
        // module created later become the instance.
        fallback = std::make_unique<TdmResources>();
        // The fallback must not take the place of a module the program creates later.
        gInstance = nullptr;
    }
    return *fallback;
}

const std::vector<int>& TdmResources::IconIndices()
{
    // Must stay ascending, since HasIcon does a binary search.
    static const std::vector<int> indices = {0,  1,  2,  5,  6,  7,  8,  10, 13, 14, 15, 22, 23, 27, 31, 33, 35,
                                             47, 52, 64, 65, 69, 70, 75, 76, 77, 78, 79, 80, 81, 85, 86, 87};
    return indices;
}

bool TdmResources::HasIcon(int AIndex)
{
    const std::vector<int>& indices = IconIndices();
    return std::binary_search(indices.begin(), indices.end(), AIndex);
}

QPixmap TdmResources::Pixmap(int AIndex, int ASize, qreal ADevicePixelRatio) const
{
    if (!HasIcon(AIndex) || ASize <= 0)
        return {};
    // Renders in device pixels, rounded up: size 24 at ratio 1.5 gives 36 pixels.
    const int pixels = static_cast<int>(std::ceil(ASize * ADevicePixelRatio));
    // The index goes in the high 32 bits and the pixel size in the low ones, so each index and
    // size pair has its own cache entry.
    const quint64 key = (static_cast<quint64>(AIndex) << 32) | static_cast<quint32>(pixels);
    const auto found = FPixmaps.constFind(key);
    if (found != FPixmaps.cend())
        return found.value();
    InitIconResources();
    QSvgRenderer renderer(IconResource(AIndex));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    // An SVG that fails to load yields a transparent pixmap, which is cached like any other.
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(ADevicePixelRatio);
    FPixmaps.insert(key, pixmap);
    return pixmap;
}

QIcon TdmResources::GlyphIcon(const QString& AName) const
{
    const auto found = FGlyphs.constFind(AName);
    if (found != FGlyphs.cend())
        return found.value();
    InitIconResources();
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(AName));
    // A name that fails to load returns a null icon and is not cached, so it is tried again on the
    // next call.
    if (!renderer.isValid())
        return {};
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        // Pixmaps are added without a device pixel ratio, and the icon chooses among 16, 24, 32
        // and 48 pixels.
        icon.addPixmap(pixmap);
    }
    FGlyphs.insert(AName, icon);
    return icon;
}

QIcon TdmResources::Icon(int AIndex) const
{
    QIcon icon;
    // An index without a picture gives null pixmaps at every size, and so an empty icon.
    for (const int size : {16, 24, 32, 48})
        if (const QPixmap pixmap = Pixmap(AIndex, size); !pixmap.isNull())
            icon.addPixmap(pixmap);
    return icon;
}
