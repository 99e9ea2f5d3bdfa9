#pragma once

#include <QIcon>
#include <QPixmap>

#include <vector>

/// The shared icon list. Icon identifiers and list indices are the same numbers; the pictures are SVG
/// files in the program's resources (":/icons/NN.svg"), drawn once per size into Qt's pixmap cache.
class TdmResources
{
public:
    TdmResources() = delete;

    /// The index of the icon with the identifier: the identifier itself.
    [[nodiscard]] static int ImageIndex(int AID) { return AID; }
    /// Every index that has a picture, ascending.
    [[nodiscard]] static const std::vector<int>& IconIndices();
    [[nodiscard]] static bool HasIcon(int AIndex);

    /// The picture of the index, square at ASize device-independent pixels; a null pixmap when the index
    /// has none (-1 means "no icon").
    [[nodiscard]] static QPixmap Pixmap(int AIndex, int ASize = 32, qreal ADevicePixelRatio = 1.0);
    [[nodiscard]] static QIcon Icon(int AIndex);
    /// A glyph of the style that is no entry of the icon list, such as "compose" for the edit buttons
    /// (":/icons/<name>.svg"); a null icon for an unknown name. Each glyph is drawn once.
    [[nodiscard]] static QIcon GlyphIcon(const QString& AName);
};
