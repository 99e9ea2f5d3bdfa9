/*
 * Draws list rows as custom items: a layout of named texts at fixed positions is filled for each
 * row, then measured and painted. Word-wrapped texts grow the item and push the left-aligned texts
 * below them further down. TListItemMeasure keeps one font per text and computes heights and
 * rectangles. TListItemDelegate gets a row's content through its callback, caches the height per
 * record and paints the icon and texts. TListItemView passes its width and font to the delegate
 * and lays the items out again whenever either changes.
 */
#include "eListItemView.h"

#include "net/uMemTable.h"
#include "widgets/dResources.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextLayout>

#include <climits>
#include <cmath>

namespace {
// Added to every measured text height, so each laid-out text gets this much room below its lines.
constexpr int cMeasureExtra = 5;
// Subtracted from the viewport width, together with the item spacing on both sides, to get the
// width items are laid out for.
constexpr int cWidthReserve = 15;

/// Lays the text out in lines of the width, wrapping at word boundaries and inside a word only when the
/// word alone is too long; returns the height of all lines. Measuring and drawing share it, so an item is
/// drawn exactly as high as it was measured. The words of AHighlight are marked by their background only,
/// which leaves the lines as they are.
qreal LayOutText(QTextLayout& ALayout, const QString& AValue, const QFont& AFont, Qt::Alignment AAlignment,
                 qreal AWidth, const TTextFilter* AHighlight = nullptr)
{
    QString text = AValue;
    // The layout breaks lines only at line separators.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    ALayout.setText(text);
    ALayout.setFont(AFont);
    if (AHighlight && !AHighlight->IsEmpty()) {
        QList<QTextLayout::FormatRange> formats;
        // The ranges are searched in the text after the replacements, so their positions match the
        // characters the layout holds.
        for (const TTextRange& range : AHighlight->Find(text)) {
            QTextLayout::FormatRange format;
            format.start = static_cast<int>(range.Start);
            format.length = static_cast<int>(range.Length);
            format.format.setBackground(QColor(0xFF, 0xD8, 0x4D));
            format.format.setForeground(QColor(Qt::black));
            formats.append(format);
        }
        ALayout.setFormats(formats);
    }
    // Only the horizontal part of the alignment is used; paint handles vertical placement by
    // centring the whole block.
    QTextOption option(AAlignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    ALayout.setTextOption(option);
    ALayout.beginLayout();
    qreal height = 0;
    for (QTextLine line = ALayout.createLine(); line.isValid(); line = ALayout.createLine()) {
        line.setLineWidth(AWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    ALayout.endLayout();
    return height;
}
} // namespace

// Searches by exact name in layout order. With duplicate names the first match wins, and -1 means
// there is no match.
int TListItemLayout::IndexOf(const QString& AName) const
{
    for (size_t i = 0; i < Texts.size(); ++i)
        if (Texts[i].Name == AName)
            return static_cast<int>(i);
    return -1;
}

// The fonts are built first because the one-line heights below are measured with them. FFonts and
// FOneLineHeights are indexed like ALayout.Texts, and a FontSize of 0 or less keeps the base
// font's size.
TListItemMeasure::TListItemMeasure(const TListItemLayout& ALayout, const QFont& ABaseFont)
    : FLayout(ALayout)
{
    for (const TListItemText& text : ALayout.Texts) {
        QFont font = ABaseFont;
        if (text.FontSize > 0)
            font.setPixelSize(text.FontSize);
        font.setBold(text.Bold);
        font.setItalic(text.Italic);
        FFonts.push_back(font);
    }
    for (size_t i = 0; i < ALayout.Texts.size(); ++i)
        FOneLineHeights.push_back(MeasureTextHeight(static_cast<int>(i), QStringLiteral("X"), INT_MAX / 4));
}

// The width is raised to at least 1 so the layout gets a positive line width. The height is
// rounded and then cMeasureExtra is added: 33.6 becomes 34 + 5 = 39.
int TListItemMeasure::MeasureTextHeight(int AText, const QString& AValue, int AWidth) const
{
    QTextLayout layout;
    const qreal height = LayOutText(layout, AValue, FontOf(AText), FLayout.Texts[static_cast<size_t>(AText)].Alignment,
                                    std::max(AWidth, 1));
    return static_cast<int>(std::lround(height)) + cMeasureExtra;
}

// A fixed Width wins. Otherwise the text spans from its Left to the available width, and never
// less than 1: an available width of 300 with Left 60 gives 240.
int TListItemMeasure::TextWidth(const TListItemText& AText, int AAvailableWidth) const
{
    if (AText.Width > 0)
        return AText.Width;
    return std::max(AAvailableWidth - AText.Left, 1);
}

int TListItemMeasure::WrappedHeight(int AText, const QString& AValue, int AWidth) const
{
    // Most texts fit on one line; their height is known without laying them out.
    const bool oneLine =
        !AValue.contains(QLatin1Char('\n')) && QFontMetricsF(FontOf(AText)).horizontalAdvance(AValue) <= AWidth;
    // An empty value also takes the one-line height, so a wrapped text never measures lower than
    // one line of its own font.
    return oneLine ? FOneLineHeights[static_cast<size_t>(AText)] : MeasureTextHeight(AText, AValue, AWidth);
}

// Returns one rectangle per layout text in layout order, with an empty rectangle for each hidden
// text so indices stay aligned. extra is how much wrapped texts have grown so far; it moves every
// later left-aligned text down, while other alignments keep their Top. Example: Name at Top 0 with
// Height 20, and a wrapped Detail at Top 20 with Height 20 that measures 45. Detail gets 45, texts
// after it move down 25, and Height is 65.
TListItemGeometry TListItemMeasure::Layout(const TListItemContent& AContent, int AAvailableWidth) const
{
    TListItemGeometry geometry;
    int extra = 0;
    int total = 0;
    for (size_t i = 0; i < FLayout.Texts.size(); ++i) {
        const TListItemText& text = FLayout.Texts[i];
        const int width = TextWidth(text, AAvailableWidth);
        if (!text.Visible) {
            geometry.TextRects.emplace_back();
            continue;
        }
        const bool leftAligned = (text.Alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft;
        int top = text.Top;
        if (leftAligned)
            top += extra;
        int height = text.Height;
        if (text.WordWrap) {
            // When the content has fewer texts than the layout, the missing ones are read as
            // empty.
            const QString& value = i < AContent.Texts.size() ? AContent.Texts[i] : QString();
            const int measured = WrappedHeight(static_cast<int>(i), value, width);
            if (measured > height) {
                extra += measured - height;
                height = measured;
            }
        }
        if (leftAligned)
            total += height;
        geometry.TextRects.emplace_back(text.Left, top, width, height);
    }
    geometry.Height = total;
    return geometry;
}

// Computes the same sum of visible left-aligned heights as Layout, but without building
// rectangles, for sizeHint. If one changes without the other, painted items no longer match their
// row heights.
int TListItemMeasure::ItemHeight(const TListItemContent& AContent, int AAvailableWidth) const
{
    int total = 0;
    for (size_t i = 0; i < FLayout.Texts.size(); ++i) {
        const TListItemText& text = FLayout.Texts[i];
        if (!text.Visible || (text.Alignment & Qt::AlignHorizontal_Mask) != Qt::AlignLeft)
            continue;
        int height = text.Height;
        if (text.WordWrap) {
            const QString& value = i < AContent.Texts.size() ? AContent.Texts[i] : QString();
            height = std::max(height, WrappedHeight(static_cast<int>(i), value, TextWidth(text, AAvailableWidth)));
        }
        total += height;
    }
    return total;
}

// The measure starts with the application font and is rebuilt when the view hands over its own
// font through SetBaseFont.
TListItemDelegate::TListItemDelegate(const TListItemLayout& ALayout, TListItemContentProc AContent, QObject* AParent)
    : QStyledItemDelegate(AParent)
    , FLayout(ALayout)
    , FContent(std::move(AContent))
    , FMeasure(std::make_unique<TListItemMeasure>(ALayout, QApplication::font()))
{}

// Heights depend on the fonts, so the cached heights are dropped along with the old measure.
void TListItemDelegate::SetBaseFont(const QFont& AFont)
{
    FMeasure = std::make_unique<TListItemMeasure>(FLayout, AFont);
    ClearHeights();
}

void TListItemDelegate::SetAvailableWidth(int AWidth)
{
    // Returns early for an unchanged width, so repeated resizes to the same width keep the height
    // cache.
    if (AWidth == FAvailableWidth)
        return;
    FAvailableWidth = AWidth;
    ClearHeights();
}

void TListItemDelegate::ClearHeights()
{
    FHeights.clear();
}

// Maps a view row to its record when the delegate's parent is a view whose model is a TMemTable;
// otherwise the row number is used as the record. Heights are cached by record, so a cached height
// follows the record rather than the row position.
int TListItemDelegate::RecordOf(int ARow) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    const auto* table = view ? qobject_cast<const TMemTable*>(view->model()) : nullptr;
    return table ? table->RecordOf(ARow) : ARow;
}

// A cached -1 marks a record that has not been measured yet, and the cache grows on demand with -1
// in the new slots. On a miss, the callback fills a fresh content with one empty text per layout
// text, and the measure computes the height at the current width.
int TListItemDelegate::RowHeight(int ARow) const
{
    const auto record = static_cast<size_t>(RecordOf(ARow));
    if (record < FHeights.size() && FHeights[record] >= 0)
        return FHeights[record];
    TListItemContent content;
    content.Texts.resize(FLayout.Texts.size());
    FContent(ARow, content);
    const int height = FMeasure->ItemHeight(content, FAvailableWidth);
    if (record >= FHeights.size())
        FHeights.resize(record + 1, -1);
    FHeights[record] = height;
    return height;
}

// The texts are reset to one empty string per layout text and the icon to -1 before the callback
// runs. Anything the callback leaves unset is drawn empty and without an icon.
TListItemGeometry TListItemDelegate::RowGeometry(int ARow, TListItemContent& AContent) const
{
    AContent.Texts.assign(FLayout.Texts.size(), QString());
    AContent.Icon = -1;
    FContent(ARow, AContent);
    return FMeasure->Layout(AContent, FAvailableWidth);
}

// The width is the delegate's available width and the height is the cached row height; the option
// is not consulted.
QSize TListItemDelegate::sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
{
    Q_UNUSED(AOption)
    return {FAvailableWidth, RowHeight(AIndex.row())};
}

void TListItemDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
{
    QStyleOptionViewItem option = AOption;
    initStyleOption(&option, AIndex);
    // Text and icon are cleared from the option, so the style draws only the background and
    // selection panel; the delegate draws the content on top.
    option.text.clear();
    option.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, APainter, widget);

    TListItemContent content;
    const TListItemGeometry geometry = RowGeometry(AIndex.row(), content);
    const QPoint origin = option.rect.topLeft();
    // The painter's state is saved because the font, pen and clip change for each text; all of it
    // is restored at the end.
    APainter->save();
    if (content.Icon >= 0) {
        // The icon is requested at the paint device's pixel ratio and drawn in a square of
        // IconSize at the layout's icon offset.
        const QPixmap icon =
            TdmResources::Pixmap(content.Icon, FLayout.IconSize, APainter->device()->devicePixelRatioF());
        APainter->drawPixmap(
            QRect(origin + QPoint(FLayout.IconLeft, FLayout.IconTop), QSize(FLayout.IconSize, FLayout.IconSize)), icon);
    }
    const bool selected = option.state & QStyle::State_Selected;
    for (size_t i = 0; i < FLayout.Texts.size(); ++i) {
        const TListItemText& text = FLayout.Texts[i];
        // Empty texts are skipped, and each text is clipped to its rectangle within the item, so
        // overflowing text stays inside that area.
        if (!text.Visible || content.Texts[i].isEmpty())
            continue;
        const QRect rect = geometry.TextRects[i].translated(origin);
        APainter->setFont(FMeasure->FontOf(static_cast<int>(i)));
        const QPalette::ColorRole role = selected ? QPalette::HighlightedText : QPalette::Text;
        // A text's own color applies only while the row is not selected; selected rows use the
        // palette's highlighted text color.
        APainter->setPen(text.Color.isValid() && !selected ? text.Color : option.palette.color(role));
        APainter->setClipRect(rect.intersected(option.rect));
        if (text.WordWrap) {
            QTextLayout layout;
            const qreal height =
                LayOutText(layout, content.Texts[i], APainter->font(), text.Alignment, rect.width(), &FHighlight);
            // The laid-out block is centred vertically when the rectangle is taller than it: a
            // block 30 high in a rectangle 40 high starts 5 lower. A taller block starts at the
            // top.
            layout.draw(APainter, QPointF(rect.left(), rect.top() + std::max(0.0, (rect.height() - height) / 2)));
        } else {
            // Texts that do not wrap are centred vertically and cut with an ellipsis on the right
            // when too wide. The highlight applies only to wrapped texts.
            const int alignment = static_cast<int>(text.Alignment) | Qt::AlignVCenter;
            const QString elided =
                QFontMetrics(APainter->font()).elidedText(content.Texts[i], Qt::ElideRight, rect.width());
            APainter->drawText(rect, alignment, elided);
        }
    }
    APainter->restore();
}

TListItemView::TListItemView(QWidget* AParent)
    : QListView(AParent)
{
    // Items differ in height, so uniform sizes are off and scrolling goes by pixel. The horizontal
    // scroll bar is off because items are laid out to the viewport width.
    setUniformItemSizes(false);
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    // Long answers are laid out a batch at a time between events, so the list answers at once.
    setLayoutMode(QListView::Batched);
    setBatchSize(500);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Sets the delegate on the view, then hands it the view's font and current width, so its first
// measurements match the view.
void TListItemView::SetItemDelegate(TListItemDelegate* ADelegate)
{
    FDelegate = ADelegate;
    setItemDelegate(ADelegate);
    ADelegate->SetBaseFont(font());
    UpdateAvailableWidth();
}

int TListItemView::AvailableWidth() const
{
    // For example, a viewport 400 wide with an item spacing of 2 gives 400 - 4 - 15 = 381.
    return viewport()->width() - 2 * ItemSpacing() - cWidthReserve;
}

// Does nothing before a delegate is set. Only a real change of width clears the height cache and
// schedules a new item layout, which makes the view ask sizeHint for the new heights.
void TListItemView::UpdateAvailableWidth()
{
    if (!FDelegate)
        return;
    const int width = AvailableWidth();
    if (width == FDelegate->AvailableWidth())
        return;
    FDelegate->SetAvailableWidth(width);
    scheduleDelayedItemsLayout();
}

void TListItemView::resizeEvent(QResizeEvent* AEvent)
{
    // The base handler runs first, so the viewport already has its new width when it is read.
    QListView::resizeEvent(AEvent);
    UpdateAvailableWidth();
}

void TListItemView::changeEvent(QEvent* AEvent)
{
    QListView::changeEvent(AEvent);
    // A font change rebuilds the delegate's measure with the new font, which drops the cached
    // heights, and the items are then laid out again.
    if (AEvent->type() == QEvent::FontChange && FDelegate) {
        FDelegate->SetBaseFont(font());
        scheduleDelayedItemsLayout();
    }
}
