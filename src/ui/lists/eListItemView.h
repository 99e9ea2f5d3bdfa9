#pragma once

#include "core/uTextFilter.h"

#include <QColor>
#include <QFont>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

/// One text object of a list item, placed in item coordinates and centred vertically in its height. Width 0
/// means "to the right edge".
struct TListItemText
{
    QString Name;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 25;
    bool Bold = false;
    bool Italic = false;
    /// Size in device-independent pixels; 0 keeps the list's font size.
    int FontSize = 0;
    QColor Color;
    bool WordWrap = true;
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool Visible = true;
};

/// The drawable objects of every item of one list: text objects in object order and the 32x32 icon.
struct TListItemLayout
{
    int ItemHeight = 75;
    int IconLeft = 4;
    int IconTop = 9;
    int IconSize = 32;
    std::vector<TListItemText> Texts;

    /// Position of the text object with that name; -1 if there is none.
    [[nodiscard]] int IndexOf(const QString& AName) const;
};

/// What one item shows: a text per text object of the layout (same order) and an icon index (-1: none).
struct TListItemContent
{
    std::vector<QString> Texts;
    int Icon = -1;
};

/// Fills the content of the item of a row in visible order.
using TListItemContentProc = std::function<void(int ARow, TListItemContent& AContent)>;

/// Text objects of one item after the height rule: where each is drawn, and the item's height.
struct TListItemGeometry
{
    std::vector<QRect> TextRects;
    int Height = 0;
};

/// Lays an item out: texts that wrap beyond their designed height grow and push the texts below them down.
/// AAvailableWidth is the list's width minus its item spacing on both sides minus 15.
class TListItemMeasure
{
public:
    TListItemMeasure(const TListItemLayout& ALayout, const QFont& ABaseFont);

    [[nodiscard]] const QFont& FontOf(int AText) const { return FFonts[static_cast<size_t>(AText)]; }
    /// The layout's height of the value at the width with unbounded height, rounded, plus 5.
    [[nodiscard]] int MeasureTextHeight(int AText, const QString& AValue, int AWidth) const;
    [[nodiscard]] TListItemGeometry Layout(const TListItemContent& AContent, int AAvailableWidth) const;
    /// Only the height, as Layout gives it.
    [[nodiscard]] int ItemHeight(const TListItemContent& AContent, int AAvailableWidth) const;

private:
    [[nodiscard]] int TextWidth(const TListItemText& AText, int AAvailableWidth) const;
    /// MeasureTextHeight, with a shortcut for texts that fit on one line.
    [[nodiscard]] int WrappedHeight(int AText, const QString& AValue, int AWidth) const;

    const TListItemLayout& FLayout;
    std::vector<QFont> FFonts;
    std::vector<int> FOneLineHeights;
};

/// Draws the items of a list frame and answers their heights. Heights are cached per record, so a sort
/// keeps them; a change of the available width or of the rows drops the cache.
class TListItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TListItemDelegate(const TListItemLayout& ALayout, TListItemContentProc AContent, QObject* AParent);

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;

    void SetAvailableWidth(int AWidth);
    [[nodiscard]] int AvailableWidth() const { return FAvailableWidth; }
    void ClearHeights();
    /// The height of the row's item by the height rule, cached.
    [[nodiscard]] int RowHeight(int ARow) const;
    /// Lays out the item of the row the way paint draws it.
    [[nodiscard]] TListItemGeometry RowGeometry(int ARow, TListItemContent& AContent) const;
    /// Rebuilds the fonts from the list's font.
    void SetBaseFont(const QFont& AFont);
    [[nodiscard]] const TListItemMeasure& Measure() const { return *FMeasure; }
    /// Marks where the filter's words occur in the texts drawn; an empty filter marks nothing.
    void SetHighlight(TTextFilter AFilter) { FHighlight = std::move(AFilter); }
    [[nodiscard]] const TTextFilter& Highlight() const { return FHighlight; }

private:
    [[nodiscard]] int RecordOf(int ARow) const;

    const TListItemLayout& FLayout;
    TListItemContentProc FContent;
    std::unique_ptr<TListItemMeasure> FMeasure;
    int FAvailableWidth = 0;
    mutable std::vector<int> FHeights;
    TTextFilter FHighlight;
};

/// The list view of a list frame: one column of the in-memory table, items of varying height. A change of
/// its width drops the height cache and lays the items out again.
class TListItemView : public QListView
{
    Q_OBJECT
    Q_PROPERTY(int ItemHeight READ ItemHeight)
    Q_PROPERTY(int HeaderHeight READ HeaderHeight)
    Q_PROPERTY(int FooterHeight READ FooterHeight)

public:
    explicit TListItemView(QWidget* AParent = nullptr);

    void SetItemDelegate(TListItemDelegate* ADelegate);
    [[nodiscard]] TListItemDelegate* ItemDelegate() const { return FDelegate; }
    [[nodiscard]] int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int AValue) { FItemHeight = AValue; }
    [[nodiscard]] int HeaderHeight() const { return 0; }
    [[nodiscard]] int FooterHeight() const { return 24; }
    /// Left and right spacing of the items.
    [[nodiscard]] int ItemSpacing() const { return spacing(); }
    /// The width the height rule measures against.
    [[nodiscard]] int AvailableWidth() const;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    void UpdateAvailableWidth();

    TListItemDelegate* FDelegate = nullptr;
    int FItemHeight = 75;
};
