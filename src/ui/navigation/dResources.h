#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPixmap>

#include <vector>

/// The shared icon list. Icon identifiers and list indices are the same numbers; the pictures are SVG
/// files in the program's resources (":/icons/NN.svg").
class TdmResources : public QObject
{
    Q_OBJECT

public:
    explicit TdmResources(QObject* AOwner = nullptr);
    ~TdmResources() override;

    /// The module created at start-up; without one a module of its own is made on first use.
    [[nodiscard]] static TdmResources& Instance();

    /// The index of the icon with the identifier: the identifier itself.
    [[nodiscard]] static int ImageIndex(int AID) { return AID; }
    /// Every index that has a picture, ascending.
    [[nodiscard]] static const std::vector<int>& IconIndices();
    [[nodiscard]] static bool HasIcon(int AIndex);

    /// The picture of the index, square at ASize device-independent pixels; a null pixmap when the index
    /// has none (-1 means "no icon").
    [[nodiscard]] QPixmap Pixmap(int AIndex, int ASize = 32, qreal ADevicePixelRatio = 1.0) const;
    [[nodiscard]] QIcon Icon(int AIndex) const;
    /// A glyph of the style that is no entry of the icon list, such as "compose" for the edit buttons
    /// (":/icons/<name>.svg"); a null icon for an unknown name. Each glyph is drawn once.
    [[nodiscard]] QIcon GlyphIcon(const QString& AName) const;

private:
    mutable QHash<quint64, QPixmap> FPixmaps;
    mutable QHash<QString, QIcon> FGlyphs;
};
