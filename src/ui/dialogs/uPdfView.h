#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>

class TPdfPages;
struct TPdfHits;

/// How the pages' size follows the window.
enum class TPdfZoomMode
{
    FitWidth,
    FitPage,
    Free,
};

/// The pages of a document one below the other, scrolled continuously. Pictures of the pages in view and
/// a few around them are asked for as the view moves and drawn when they arrive; a page still missing shows
/// as an empty sheet. Text is selected by dragging over a page (Ctrl+A: the whole page) and copied with
/// Ctrl+C where the document allows it.
class TPdfView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TPdfView(QWidget* AParent = nullptr);

    [[nodiscard]] TPdfPages& Pages() const { return *FPages; }
    /// How the first page of a file about to be opened will be scaled, for TPdfPages::Open.
    [[nodiscard]] std::function<double(const QList<QSizeF>& APageSizes)> FirstPageScale() const;
    [[nodiscard]] int PageCount() const { return static_cast<int>(FTops.size()); }

    /// 1.0 shows a page at its printed size.
    [[nodiscard]] double ZoomFactor() const { return FZoom; }
    [[nodiscard]] TPdfZoomMode ZoomMode() const { return FMode; }
    void SetZoomMode(TPdfZoomMode AMode);
    void SetZoomFactor(double AZoom);
    void ZoomIn();
    void ZoomOut();

    /// The page (from 0) at the upper third of the view.
    [[nodiscard]] int CurrentPage() const;
    void GoToPage(int APage);
    /// The page's place in the view's content, in pixels.
    [[nodiscard]] QRect PageRect(int APage) const;
    /// The pages of which some part is in view.
    [[nodiscard]] QList<int> VisiblePages() const;

    /// Marks the hits and scrolls the current one into view.
    void ShowHits(int APage, const QList<QRectF>& APlaces, int ACurrent);
    void ClearHits();
    [[nodiscard]] int HitPage() const { return FHitPage; }
    [[nodiscard]] const QList<QRectF>& HitPlaces() const { return FHitPlaces; }
    [[nodiscard]] int HitIndex() const { return FHitIndex; }

    /// Selects the whole current page's text.
    void SelectPage();
    [[nodiscard]] int SelectionPage() const { return FSelPage; }
    /// Reads the selected text and puts it on the clipboard, if the document allows copying.
    void CopySelection();

signals:
    void CurrentPageChanged(int APage);
    void ZoomChanged(double AZoom);
    void PagePainted(int APage);
    /// Something the user should read in the status line.
    void Message(const QString& AText);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void wheelEvent(QWheelEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    /// The zoom the mode gives the pages in a viewport of the size; AZoom where the mode fits nothing.
    [[nodiscard]] static double FittedZoom(TPdfZoomMode AMode, double AZoom, const QSize& AViewport,
                                           const QList<QSizeF>& ASizes, int ADpiX);
    void Opened();
    void Relayout();
    void RequestPictures();
    void NoteCurrentPage();
    /// Pixels of the view per point of the page.
    [[nodiscard]] double PixelsPerPoint() const;
    [[nodiscard]] int PageAt(const QPoint& AContentPoint) const;
    [[nodiscard]] QPointF ToPoints(int APage, const QPoint& AContentPoint) const;
    [[nodiscard]] QRectF ToContent(int APage, const QRectF& APoints) const;
    [[nodiscard]] QPoint ScrollOffset() const;

    TPdfPages* FPages;
    TPdfZoomMode FMode = TPdfZoomMode::FitWidth;
    double FZoom = 1.0;
    QList<int> FTops;
    int FContentWidth = 0;
    int FContentHeight = 0;
    int FLastCurrent = -1;
    /// The pages in view have been painted at the present scale: the pages around them may be drawn ahead.
    bool FAroundDue = false;

    int FHitPage = -1;
    QList<QRectF> FHitPlaces;
    int FHitIndex = -1;

    int FSelPage = -1;
    QPointF FSelAnchor;
    QRectF FSelArea;
    bool FSelecting = false;
    bool FCopyPending = false;
};
