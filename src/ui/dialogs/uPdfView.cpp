/*
 * Shows a document's pages stacked vertically in a scroll area, laid out from their sizes in
 * points, and asks TPdfPages for pictures at the current scale. Relayout turns the zoom into page
 * tops and a content size that drive the scroll bars. PageRect, VisiblePages and CurrentPage all
 * read those tops, so Relayout must run after any change of zoom, mode, size or file. Scrolling,
 * resizing and showing each end in RequestPictures and NoteCurrentPage. Painting draws the
 * pictures that exist and, once the pages in view are drawn at the present scale, queues a second
 * request that adds the neighbouring pages. Mouse drags and Ctrl+A build a selection in page
 * points, which CopySelection hands to TPdfPages to read as text.
 */
#include "uPdfView.h"

#include "device/uPdfPages.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// Pixels between pages and around the content on each side; both Relayout and FittedZoom reserve
// it.
constexpr int cGap = 8;
/// Pages around those in view that are kept ready, so that scrolling finds them drawn.
constexpr int cPagesAround = 2;
// Each ZoomIn multiplies the zoom by this and each ZoomOut divides by it: from 1.0, two steps in
// give 1.5625.
constexpr double cZoomStep = 1.25;
// Bounds for every zoom set through SetZoomFactor or produced by a fitting mode.
constexpr double cZoomMin = 0.1;
constexpr double cZoomMax = 8.0;
const QColor cBackground(0x80, 0x80, 0x80);
// Semi-transparent fills drawn over the page picture, so the text under a hit or a selection stays
// readable.
const QColor cHit(255, 220, 0, 110);
const QColor cCurrentHit(255, 120, 0, 140);
const QColor cSelection(40, 110, 220, 80);
} // namespace

TPdfView::TPdfView(QWidget* AParent)
    : QAbstractScrollArea(AParent)
    , FPages(new TPdfPages(this))
{
    setObjectName(QStringLiteral("pdfView"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Dokumentseiten"));
    viewport()->setCursor(Qt::IBeamCursor);
    // Always there: a bar that came and went would change the width that the pages are fitted to, and every
    // page would be rendered twice.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    connect(FPages, &TPdfPages::Opened, this, &TPdfView::Opened);
    connect(FPages, &TPdfPages::PageReady, this, [this](int APage) {
        // A picture arriving for a page out of view needs no repaint; such pages are the
        // neighbours asked for ahead.
        if (VisiblePages().contains(APage))
            viewport()->update();
    });
    connect(FPages, &TPdfPages::TextRead, this, [this](const QString& AText) {
        // Only text requested by CopySelection goes to the clipboard. A read that arrives after a
        // new file has reset the flag is dropped.
        if (!FCopyPending)
            return;
        FCopyPending = false;
        if (AText.trimmed().isEmpty()) {
            emit Message(QStringLiteral("Die Auswahl enthält keinen Text."));
            return;
        }
        QApplication::clipboard()->setText(AText);
        emit Message(QStringLiteral("Der Text wurde in die Zwischenablage kopiert."));
    });
}

double TPdfView::PixelsPerPoint() const
{
    // A point is 1/72 inch, so at zoom 1.0 and 96 logical dpi one point is 1.333 pixels.
    return FZoom * logicalDpiX() / 72.0;
}

void TPdfView::Opened()
{
    // Resetting FLastCurrent makes NoteCurrentPage report the new file's current page even when it
    // is page 0 again. Hits and the selection of the old file are dropped.
    FLastCurrent = -1;
    FAroundDue = false;
    ClearHits();
    FSelPage = -1;
    FSelArea = QRectF();
    FCopyPending = false;
    Relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    RequestPictures();
    NoteCurrentPage();
}

double TPdfView::FittedZoom(TPdfZoomMode AMode, double AZoom, const QSize& AViewport, const QList<QSizeF>& ASizes,
                            int ADpiX)
{
    // Free keeps the given zoom; with no pages there is nothing to fit.
    if (AMode == TPdfZoomMode::Free || ASizes.isEmpty())
        return AZoom;
    double widest = 0;
    double tallest = 0;
    for (const QSizeF& size : ASizes) {
        widest = std::max(widest, size.width());
        tallest = std::max(tallest, size.height());
    }
    // The fit uses the widest and the tallest page, so every page fits, not only the first.
    // Example: an 800 pixel wide viewport leaves 784 pixels, and an A4 page 595 points wide gives
    // 1.318 pixels per point, which at 96 dpi is a zoom of 0.988.
    const double width = AViewport.width() - 2 * cGap;
    const double height = AViewport.height() - 2 * cGap;
    double points = width / widest;
    if (AMode == TPdfZoomMode::FitPage)
        points = std::min(points, height / tallest);
    // Pixels per point become a zoom by dividing out the dpi factor that PixelsPerPoint multiplies
    // in.
    return std::clamp(points * 72.0 / ADpiX, cZoomMin, cZoomMax);
}

TPdfPages::TFirstScaleProc TPdfView::FirstPageScale() const
{
    // Hidden behind the reader's message the view still has an old size; it will get its parent's room, less
    // its frame and scroll bar.
    const QSize viewportSize = isVisible() || !parentWidget()
                                   ? viewport()->size()
                                   : parentWidget()->contentsRect().size() - (size() - maximumViewportSize());
    const double devicePixels = devicePixelRatioF();
    // The values are captured now, so TPdfPages can call the function later without the view. It
    // returns device pixels per point: the fitted zoom times dpi/72 times the device pixel ratio.
    return [mode = FMode, zoom = FZoom, viewportSize, dpiX = logicalDpiX(), devicePixels](const QList<QSizeF>& ASizes) {
        return FittedZoom(mode, zoom, viewportSize, ASizes, dpiX) * dpiX / 72.0 * devicePixels;
    };
}

void TPdfView::Relayout()
{
    const QList<QSizeF>& sizes = FPages->Facts().PageSizes;
    const double zoom = FittedZoom(FMode, FZoom, viewport()->size(), sizes, logicalDpiX());
    // ZoomChanged is emitted here only when fitting moved the zoom.
    if (!qFuzzyCompare(zoom, FZoom)) {
        FZoom = zoom;
        emit ZoomChanged(FZoom);
    }
    const double scale = PixelsPerPoint();
    FTops.clear();
    // Each page's top is the previous top plus that page's scaled height and a gap, and one more
    // gap follows the last page. Two pages 842 points high at 1.0 pixel per point give tops 8 and
    // 858 and a content height of 1708.
    int top = cGap;
    FContentWidth = 0;
    for (const QSizeF& size : sizes) {
        FTops.append(top);
        top += static_cast<int>(std::lround(size.height() * scale)) + cGap;
        FContentWidth = std::max(FContentWidth, static_cast<int>(std::lround(size.width() * scale)) + 2 * cGap);
    }
    FContentHeight = top;
    verticalScrollBar()->setPageStep(viewport()->height());
    // The scroll range is the content beyond one viewport and never negative, so content smaller
    // than the view does not scroll.
    verticalScrollBar()->setRange(0, std::max(0, FContentHeight - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, FContentWidth - viewport()->width()));
    viewport()->update();
}

QRect TPdfView::PageRect(int APage) const
{
    if (APage < 0 || APage >= FTops.size())
        return {};
    const QSizeF size = FPages->Facts().PageSizes.at(APage) * PixelsPerPoint();
    const int width = static_cast<int>(std::lround(size.width()));
    // Pages are centred in the wider of the content and the viewport, but never closer than one
    // gap to the left edge.
    const int left = std::max(cGap, (std::max(FContentWidth, viewport()->width()) - width) / 2);
    return {left, FTops.at(APage), width, static_cast<int>(std::lround(size.height()))};
}

QPoint TPdfView::ScrollOffset() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QList<int> TPdfView::VisiblePages() const
{
    QList<int> pages;
    const QRect seen(ScrollOffset(), viewport()->size());
    // The tops are sorted: start at the first page that ends below the view's top.
    const auto first = std::upper_bound(FTops.begin(), FTops.end(), seen.top()) - FTops.begin();
    for (int page = std::max(0, static_cast<int>(first) - 1); page < FTops.size(); ++page) {
        const QRect rect = PageRect(page);
        if (rect.top() > seen.bottom())
            break;
        if (rect.intersects(seen))
            pages.append(page);
    }
    return pages;
}

int TPdfView::CurrentPage() const
{
    if (FTops.isEmpty())
        return -1;
    // The current page is the last one whose top is at or above a line one third down the view;
    // above the first top, page 0 is returned.
    const int y = verticalScrollBar()->value() + viewport()->height() / 3;
    const auto after = std::upper_bound(FTops.begin(), FTops.end(), y);
    return std::max(0, static_cast<int>(after - FTops.begin()) - 1);
}

void TPdfView::NoteCurrentPage()
{
    const int page = CurrentPage();
    if (page == FLastCurrent)
        return;
    FLastCurrent = page;
    emit CurrentPageChanged(page);
}

void TPdfView::RequestPictures()
{
    // Hidden, as while the reader shows its message, the view does not have the size its pages will be shown
    // at: pictures at that scale would be drawn for nothing, before the ones that are shown.
    if (!isVisible())
        return;
    const QList<int> visible = VisiblePages();
    const double scale = PixelsPerPoint() * devicePixelRatioF();
    // When any visible page lacks a picture at this scale, the neighbours are held back again
    // until paintEvent finds the view fully drawn.
    if (!std::all_of(visible.begin(), visible.end(), [&](int APage) { return FPages->HasPicture(APage, scale); }))
        FAroundDue = false;
    QList<int> wanted;
    if (!visible.isEmpty()) {
        // In view first, then the neighbours below and above.
        wanted = visible;
        // Example with pages 3 and 4 in view: the list becomes 3, 4, 5, 2, 6, 1, cut off at the
        // document's ends.
        for (int i = 1; i <= cPagesAround; ++i) {
            if (visible.constLast() + i < PageCount())
                wanted.append(visible.constLast() + i);
            if (visible.constFirst() - i >= 0)
                wanted.append(visible.constFirst() - i);
        }
    }
    // The pages around are drawn once those in view are on the screen: before, they only hold up its paint.
    FPages->Want(wanted, scale, FAroundDue ? wanted.size() : visible.size());
}

void TPdfView::SetZoomMode(TPdfZoomMode AMode)
{
    // The current page is read before the mode changes, so GoToPage can return to it after the
    // layout has moved.
    const int page = CurrentPage();
    FMode = AMode;
    Relayout();
    GoToPage(page);
    // Emitted even when Relayout left the zoom unchanged, so the viewer's fit buttons follow the
    // new mode.
    emit ZoomChanged(FZoom);
}

void TPdfView::SetZoomFactor(double AZoom)
{
    const double zoom = std::clamp(AZoom, cZoomMin, cZoomMax);
    // Any explicit zoom leaves the fitting modes.
    FMode = TPdfZoomMode::Free;
    // With an unchanged zoom only the signal goes out, so the fit buttons still show that the mode
    // is now Free.
    if (qFuzzyCompare(zoom, FZoom)) {
        emit ZoomChanged(FZoom);
        return;
    }
    // The point at the view's top stays where it is on its page.
    const int page = CurrentPage();
    // The offset into the current page is kept in points, which do not change with zoom, and
    // turned back into pixels after the new layout.
    const double within = page >= 0 ? (verticalScrollBar()->value() - FTops.at(page)) / PixelsPerPoint() : 0;
    FZoom = zoom;
    Relayout();
    if (page >= 0)
        verticalScrollBar()->setValue(FTops.at(page) + static_cast<int>(within * PixelsPerPoint()));
    emit ZoomChanged(FZoom);
    RequestPictures();
    NoteCurrentPage();
}

void TPdfView::ZoomIn()
{
    SetZoomFactor(FZoom * cZoomStep);
}

void TPdfView::ZoomOut()
{
    SetZoomFactor(FZoom / cZoomStep);
}

void TPdfView::GoToPage(int APage)
{
    if (APage < 0 || APage >= FTops.size())
        return;
    // Scrolling to one gap above the page's top shows its upper edge with the gap above it; page 0
    // lands at scroll position 0.
    verticalScrollBar()->setValue(FTops.at(APage) - cGap);
    RequestPictures();
    NoteCurrentPage();
    viewport()->update();
}

QRectF TPdfView::ToContent(int APage, const QRectF& APoints) const
{
    const QRect page = PageRect(APage);
    const double scale = PixelsPerPoint();
    return {page.left() + APoints.left() * scale, page.top() + APoints.top() * scale, APoints.width() * scale,
            APoints.height() * scale};
}

void TPdfView::ShowHits(int APage, const QList<QRectF>& APlaces, int ACurrent)
{
    FHitPage = APage;
    FHitPlaces = APlaces;
    FHitIndex = ACurrent;
    // The view scrolls only for a valid current hit; an out-of-range index still stores and draws
    // the places.
    if (APage >= 0 && ACurrent >= 0 && ACurrent < APlaces.size()) {
        const QRectF hit = ToContent(APage, APlaces.at(ACurrent));
        const QRect seen(ScrollOffset(), viewport()->size());
        // A hit already fully in view leaves the scroll position alone; otherwise its centre is
        // moved to the middle of the view.
        if (!seen.contains(hit.toAlignedRect())) {
            verticalScrollBar()->setValue(static_cast<int>(hit.center().y()) - viewport()->height() / 2);
            horizontalScrollBar()->setValue(static_cast<int>(hit.center().x()) - viewport()->width() / 2);
        }
        RequestPictures();
        NoteCurrentPage();
    }
    viewport()->update();
}

void TPdfView::ClearHits()
{
    FHitPage = -1;
    FHitPlaces.clear();
    FHitIndex = -1;
    viewport()->update();
}

void TPdfView::SelectPage()
{
    FSelPage = CurrentPage();
    // Selecting all covers the page from its origin to its full size in points.
    FSelArea = FSelPage >= 0 ? QRectF(QPointF(0, 0), FPages->Facts().PageSizes.at(FSelPage)) : QRectF();
    viewport()->update();
}

void TPdfView::CopySelection()
{
    if (FSelPage < 0 || FSelArea.isEmpty())
        return;
    // Copying is refused when the document's facts forbid it, with a different message for a
    // picture than for a protected document.
    if (!FPages->Facts().MayCopy) {
        emit Message(FPages->Facts().IsImage
                         ? QStringLiteral("Ein Bild enthält keinen Text zum Kopieren.")
                         : QStringLiteral("Das Dokument ist geschützt: Sein Text darf nicht kopiert werden."));
        return;
    }
    // The flag tells the TextRead handler that the text arriving belongs to this request.
    FCopyPending = true;
    FPages->ReadText(FSelPage, FSelArea);
}

void TPdfView::paintEvent(QPaintEvent* AEvent)
{
    Q_UNUSED(AEvent);
    // This is the device-pixel scale the pictures should have. A picture at another scale is still
    // drawn, stretched into the page rect, but the view then does not count as fully drawn.
    const double scale = PixelsPerPoint() * devicePixelRatioF();
    bool allDrawn = true;
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), cBackground);
    painter.translate(-ScrollOffset());
    for (const int page : VisiblePages()) {
        const QRect rect = PageRect(page);
        painter.fillRect(rect, Qt::white);
        const QImage picture = FPages->Picture(page);
        allDrawn = allDrawn && FPages->HasPicture(page, scale);
        // A page with no picture yet shows as a white sheet with a loading note.
        if (picture.isNull()) {
            painter.setPen(Qt::darkGray);
            painter.drawText(rect, Qt::AlignCenter, QStringLiteral("Seite %1 wird geladen …").arg(page + 1));
        } else {
            painter.drawImage(QRectF(rect), picture);
            emit PagePainted(page);
        }
        if (page == FHitPage)
            for (qsizetype i = 0; i < FHitPlaces.size(); ++i)
                painter.fillRect(ToContent(page, FHitPlaces.at(i)), i == FHitIndex ? cCurrentHit : cHit);
        if (page == FSelPage && !FSelArea.isEmpty())
            painter.fillRect(ToContent(page, FSelArea), cSelection);
    }
    // Once every visible page is drawn at the present scale, a second request that adds the
    // neighbours is queued. The flag stops later paints from queueing it again until
    // RequestPictures clears it.
    if (allDrawn && !FAroundDue && PageCount() > 0) {
        FAroundDue = true;
        // Once this paint has reached the screen.
        QMetaObject::invokeMethod(this, &TPdfView::RequestPictures, Qt::QueuedConnection);
    }
}

void TPdfView::resizeEvent(QResizeEvent* AEvent)
{
    QAbstractScrollArea::resizeEvent(AEvent);
    // The line at the view's top stays at the top while fitted pages grow or shrink with the window.
    const int top = verticalScrollBar()->value();
    const auto after = std::upper_bound(FTops.begin(), FTops.end(), top);
    const int page = std::max(0, static_cast<int>(after - FTops.begin()) - 1);
    // With no pages, FTops is empty and page is 0, so both checks skip the anchor.
    const double within = page < FTops.size() ? (top - FTops.at(page)) / PixelsPerPoint() : 0;
    Relayout();
    if (page < FTops.size())
        verticalScrollBar()->setValue(FTops.at(page) + static_cast<int>(within * PixelsPerPoint()));
    RequestPictures();
    NoteCurrentPage();
}

void TPdfView::showEvent(QShowEvent* AEvent)
{
    QAbstractScrollArea::showEvent(AEvent);
    // On showing, the view finally has its real size: the layout is fitted to it, and the pictures
    // held back while hidden are requested.
    Relayout();
    RequestPictures();
    NoteCurrentPage();
}

void TPdfView::scrollContentsBy(int ADx, int ADy)
{
    Q_UNUSED(ADx);
    Q_UNUSED(ADy);
    // Every scroll, whether by bar, key or wheel, comes through here, so this is where the
    // pictures follow the view.
    RequestPictures();
    NoteCurrentPage();
    viewport()->update();
}

void TPdfView::keyPressEvent(QKeyEvent* AEvent)
{
    QScrollBar* bar = verticalScrollBar();
    // Home and End with Shift go to the base class. The keys handled here are accepted so they go
    // no further.
    if (AEvent->matches(QKeySequence::Copy)) {
        CopySelection();
    } else if (AEvent->matches(QKeySequence::SelectAll)) {
        SelectPage();
    } else if (AEvent->key() == Qt::Key_Home && !(AEvent->modifiers() & Qt::ShiftModifier)) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (AEvent->key() == Qt::Key_End && !(AEvent->modifiers() & Qt::ShiftModifier)) {
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    } else if (AEvent->key() == Qt::Key_Space) {
        bar->triggerAction(AEvent->modifiers() & Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub
                                                                   : QAbstractSlider::SliderPageStepAdd);
    } else {
        QAbstractScrollArea::keyPressEvent(AEvent);
        return;
    }
    AEvent->accept();
}

void TPdfView::wheelEvent(QWheelEvent* AEvent)
{
    // Without Ctrl the wheel scrolls as usual; with Ctrl each event zooms one step in its
    // direction, whatever its size.
    if (!(AEvent->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(AEvent);
        return;
    }
    const int delta = AEvent->angleDelta().y();
    if (delta > 0)
        ZoomIn();
    else if (delta < 0)
        ZoomOut();
    AEvent->accept();
}

int TPdfView::PageAt(const QPoint& AContentPoint) const
{
    // Only pages in view are searched, which is enough for a point under the mouse.
    for (const int page : VisiblePages())
        if (PageRect(page).contains(AContentPoint))
            return page;
    return -1;
}

QPointF TPdfView::ToPoints(int APage, const QPoint& AContentPoint) const
{
    const QRect page = PageRect(APage);
    const QSizeF size = FPages->Facts().PageSizes.at(APage);
    const double scale = PixelsPerPoint();
    // The point is clamped to the page, so dragging past an edge selects up to that edge.
    return {std::clamp((AContentPoint.x() - page.left()) / scale, 0.0, size.width()),
            std::clamp((AContentPoint.y() - page.top()) / scale, 0.0, size.height())};
}

void TPdfView::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(AEvent);
        return;
    }
    // Event positions are in viewport pixels; adding the scroll offset gives content pixels, the
    // space that PageRect uses.
    const QPoint at = AEvent->position().toPoint() + ScrollOffset();
    FSelPage = PageAt(at);
    FSelArea = QRectF();
    // A press outside any page clears the selection and starts no drag.
    FSelecting = FSelPage >= 0;
    if (FSelecting)
        FSelAnchor = ToPoints(FSelPage, at);
    viewport()->update();
}

void TPdfView::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (!FSelecting) {
        QAbstractScrollArea::mouseMoveEvent(AEvent);
        return;
    }
    // The selection stays on the page where the drag began and is kept in that page's points.
    FSelArea = QRectF(FSelAnchor, ToPoints(FSelPage, AEvent->position().toPoint() + ScrollOffset())).normalized();
    viewport()->update();
}

void TPdfView::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (FSelecting && AEvent->button() == Qt::LeftButton) {
        // The release point ends the selection just as a last move would.
        mouseMoveEvent(AEvent);
        FSelecting = false;
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(AEvent);
}
