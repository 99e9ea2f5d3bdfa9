/*
 * Wraps the page view in a reader with a tool bar holding zoom buttons and a zoom label, fit
 * modes, a page number box, a search field with previous and next buttons, and a status line. A
 * stack shows either a message or the view. ShowFile shows a message and asks TPdfPages to open
 * the data, and Opened then switches to the view or shows the error. The page box and the view
 * keep each other in step without looping, and the zoom label and fit buttons follow ZoomChanged.
 * Searches go to TPdfPages and come back through Found into TakeHits; StartFind steps through one
 * page's hits locally without searching again.
 */
#include "uPdfViewer.h"

#include "uPdfView.h"

#include "device/uPdfPages.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include <cmath>

namespace {
// Auto-raise, tool tip and accessible name are set from the same inputs, so every reader button is
// set up alike.
QToolButton* MakeButton(QWidget* AParent, const char* AName, const QString& AText, const QString& ATip)
{
    auto* button = new QToolButton(AParent);
    button->setObjectName(QLatin1String(AName));
    button->setText(AText);
    button->setToolTip(ATip);
    button->setAccessibleName(ATip);
    button->setAutoRaise(true);
    return button;
}

void AddShortcut(QWidget* AOwner, const char* AName, const QKeySequence& AKeys, const std::function<void()>& ARun)
{
    auto* shortcut = new QShortcut(AKeys, AOwner);
    shortcut->setObjectName(QLatin1String(AName));
    // Only while the reader has the focus: the dialog around it has shortcuts of its own.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // The owner is the connection's context, so the lambda is dropped together with the owner.
    QObject::connect(shortcut, &QShortcut::activated, AOwner, ARun);
}

// Pictures are recognised by extension only, ignoring letter case.
bool IsPicture(const QString& AFileExt)
{
    const QString ext = AFileExt.toLower();
    return ext == QLatin1String(".png") || ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg");
}
} // namespace

TPdfViewer::TPdfViewer(QWidget* AParent)
    : QWidget(AParent)
    , FView(new TPdfView(this))
    , FStack(new QStackedWidget(this))
    , FMessage(new QLabel(this))
    , FPage(new QSpinBox(this))
    , FPageCount(new QLabel(this))
    , FZoom(new QLabel(this))
    , FFitWidth(MakeButton(this, "btnPdfFitWidth", QStringLiteral("↔"), QStringLiteral("Seitenbreite")))
    , FFitPage(MakeButton(this, "btnPdfFitPage", QStringLiteral("▯"), QStringLiteral("Ganze Seite")))
    , FFind(new QLineEdit(this))
    , FStatus(new QLabel(this))
{
    setObjectName(QStringLiteral("pdfViewer"));
    auto* zoomOut = MakeButton(this, "btnPdfZoomOut", QStringLiteral("−"), QStringLiteral("Verkleinern (Strg+Minus)"));
    auto* zoomIn = MakeButton(this, "btnPdfZoomIn", QStringLiteral("+"), QStringLiteral("Vergrößern (Strg+Plus)"));
    auto* findPrevious =
        MakeButton(this, "btnPdfFindPrevious", QStringLiteral("▲"), QStringLiteral("Vorheriger Treffer (Umschalt+F3)"));
    auto* findNext = MakeButton(this, "btnPdfFindNext", QStringLiteral("▼"), QStringLiteral("Nächster Treffer (F3)"));
    FFitWidth->setCheckable(true);
    FFitPage->setCheckable(true);
    FFitWidth->setChecked(true);
    FPage->setObjectName(QStringLiteral("spinPdfPage"));
    FPage->setAccessibleName(QStringLiteral("Seite"));
    // The range is 0 to 0 until a file opens; Opened then sets the real range.
    FPage->setRange(0, 0);
    // Without keyboard tracking, the view jumps only when a typed number is confirmed, not at each
    // digit.
    FPage->setKeyboardTracking(false);
    FPageCount->setObjectName(QStringLiteral("lblPdfPageCount"));
    FZoom->setObjectName(QStringLiteral("lblPdfZoom"));
    FFind->setObjectName(QStringLiteral("edtPdfFind"));
    FFind->setPlaceholderText(QStringLiteral("Im Dokument suchen"));
    FFind->setAccessibleName(QStringLiteral("Im Dokument suchen"));
    FStatus->setObjectName(QStringLiteral("lblPdfStatus"));
    FMessage->setObjectName(QStringLiteral("lblPdfMessage"));
    FMessage->setAlignment(Qt::AlignCenter);
    FMessage->setWordWrap(true);
    FStack->setObjectName(QStringLiteral("stackPdf"));
    FStack->addWidget(FMessage);
    FStack->addWidget(FView);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(4, 2, 4, 2);
    for (QWidget* widget : std::initializer_list<QWidget*>{zoomOut, FZoom, zoomIn, FFitWidth, FFitPage, FPage,
                                                           FPageCount, FFind, findPrevious, findNext})
        bar->addWidget(widget);
    // The stretch gives the status label all the space left in the bar.
    bar->addWidget(FStatus, 1);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addLayout(bar);
    box->addWidget(FStack, 1);

    connect(zoomIn, &QToolButton::clicked, FView, &TPdfView::ZoomIn);
    connect(zoomOut, &QToolButton::clicked, FView, &TPdfView::ZoomOut);
    connect(FFitWidth, &QToolButton::clicked, this, [this] { FView->SetZoomMode(TPdfZoomMode::FitWidth); });
    connect(FFitPage, &QToolButton::clicked, this, [this] { FView->SetZoomMode(TPdfZoomMode::FitPage); });
    connect(FView, &TPdfView::ZoomChanged, this, &TPdfViewer::ShowZoom);
    connect(FView, &TPdfView::CurrentPageChanged, this, &TPdfViewer::ShowPageNumber);
    connect(FView, &TPdfView::Message, this, &TPdfViewer::SetStatus);
    // The check avoids scrolling when the box only echoes the page the view already shows.
    connect(FPage, &QSpinBox::valueChanged, this, [this](int APage) {
        if (APage - 1 != FView->CurrentPage())
            FView->GoToPage(APage - 1);
    });
    connect(findNext, &QToolButton::clicked, this, &TPdfViewer::FindNext);
    connect(findPrevious, &QToolButton::clicked, this, &TPdfViewer::FindPrevious);
    connect(FFind, &QLineEdit::returnPressed, this, &TPdfViewer::FindNext);
    // A changed search text forgets the hits, so the next search starts from the current page
    // instead of stepping through the old hits.
    connect(FFind, &QLineEdit::textChanged, this, [this] {
        FHitText.clear();
        FView->ClearHits();
    });
    connect(&FView->Pages(), &TPdfPages::Opened, this, &TPdfViewer::Opened);
    connect(&FView->Pages(), &TPdfPages::Found, this, &TPdfViewer::TakeHits);

    AddShortcut(this, "scPdfFind", QKeySequence::Find, [this] {
        FFind->setFocus(Qt::ShortcutFocusReason);
        FFind->selectAll();
    });
    AddShortcut(this, "scPdfFindNext", QKeySequence(Qt::Key_F3), [this] { FindNext(); });
    AddShortcut(this, "scPdfFindPrevious", QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindPrevious(); });
    AddShortcut(this, "scPdfZoomIn", QKeySequence::ZoomIn, [this] { FView->ZoomIn(); });
    AddShortcut(this, "scPdfZoomInEquals", QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { FView->ZoomIn(); });
    AddShortcut(this, "scPdfZoomOut", QKeySequence::ZoomOut, [this] { FView->ZoomOut(); });
    // The stack starts on an empty message until a file is shown.
    ShowMessage(QString());
}

void TPdfViewer::ShowFile(const QString& AFileExt, const QByteArray& AData)
{
    SetStatus(QString());
    // Files other than PDF and the picture types are not opened; the message points the user to
    // sharing instead.
    if (AFileExt.compare(QLatin1String(".pdf"), Qt::CaseInsensitive) != 0 && !IsPicture(AFileExt)) {
        ShowMessage(QStringLiteral("Dateien vom Typ \"%1\" lassen sich hier nicht anzeigen. Über \"Teilen\" können "
                                   "Sie die Datei öffnen oder speichern.")
                        .arg(AFileExt));
        return;
    }
    ShowMessage(QStringLiteral("Das Dokument wird geöffnet …"));
    // The view's first-page scale is passed on with the data, as the view's FirstPageScale is
    // meant for.
    FView->Pages().Open(AData, IsPicture(AFileExt), FView->FirstPageScale());
}

void TPdfViewer::ShowMessage(const QString& AText)
{
    FMessage->setText(AText);
    FStack->setCurrentWidget(FMessage);
}

QString TPdfViewer::MessageText() const
{
    // Empty while the view is shown, so the message label's old text is not reported.
    return FStack->currentWidget() == FMessage ? FMessage->text() : QString();
}

QString TPdfViewer::StatusText() const
{
    return FStatus->text();
}

void TPdfViewer::Opened()
{
    const TPdfFacts& facts = FView->Pages().Facts();
    // A non-empty error from opening keeps the message page up, now showing that error.
    if (!facts.Error.isEmpty()) {
        ShowMessage(facts.Error);
        return;
    }
    // Hits of an earlier file are dropped here; the view clears its own marks in its own Opened
    // handler.
    FHitText.clear();
    const int count = static_cast<int>(facts.PageSizes.size());
    FPage->setRange(1, count);
    FPageCount->setText(QStringLiteral("von %1").arg(count));
    FStack->setCurrentWidget(FView);
    FView->setFocus(Qt::OtherFocusReason);
}

void TPdfViewer::FindNext()
{
    StartFind(true);
}

void TPdfViewer::FindPrevious()
{
    StartFind(false);
}

void TPdfViewer::StartFind(bool AForward)
{
    const QString text = FFind->text();
    if (text.isEmpty() || !FView->Pages().IsOpen())
        return;
    FFindForward = AForward;
    int from = FView->CurrentPage();
    // Repeating the same text while hits are shown steps through them, and only past the first or
    // last hit does the search move to the neighbouring page. Example: with three hits shown and
    // index 2 current, forward gives index 3, which is outside the list, so the search resumes
    // from the next page.
    if (FHitText == text && FView->HitPage() >= 0) {
        const int next = FView->HitIndex() + (AForward ? 1 : -1);
        if (next >= 0 && next < FView->HitPlaces().size()) {
            FView->ShowHits(FView->HitPage(), FView->HitPlaces(), next);
            SetStatus(QStringLiteral("Treffer %1 von %2 auf Seite %3")
                          .arg(next + 1)
                          .arg(FView->HitPlaces().size())
                          .arg(FView->HitPage() + 1));
            return;
        }
        from = FView->HitPage() + (AForward ? 1 : -1);
    }
    FView->Pages().Find(text, from, AForward);
}

void TPdfViewer::TakeHits(const QString& AText, const TPdfHits& AHits)
{
    // A search for a text changed meanwhile has no say.
    if (AText != FFind->text())
        return;
    // A page below 0 means the search found nothing.
    if (AHits.Page < 0) {
        FHitText.clear();
        FView->ClearHits();
        SetStatus(QStringLiteral("\"%1\" wurde nicht gefunden.").arg(AText));
        return;
    }
    FHitText = AText;
    // A forward search shows the page's first hit and a backward one its last, so further stepping
    // continues in the search direction.
    const int current = FFindForward ? 0 : static_cast<int>(AHits.Places.size()) - 1;
    FView->ShowHits(AHits.Page, AHits.Places, current);
    SetStatus(
        QStringLiteral("Treffer %1 von %2 auf Seite %3").arg(current + 1).arg(AHits.Places.size()).arg(AHits.Page + 1));
}

void TPdfViewer::ShowPageNumber(int APage)
{
    // Signals are blocked so that setting the box does not send the view to the page again.
    const QSignalBlocker blocker(FPage);
    FPage->setValue(APage + 1);
}

void TPdfViewer::ShowZoom(double AZoom)
{
    // The zoom is shown as a whole percent: 0.988 shows as 99 %.
    FZoom->setText(QStringLiteral("%1 %").arg(std::lround(AZoom * 100)));
    FFitWidth->setChecked(FView->ZoomMode() == TPdfZoomMode::FitWidth);
    FFitPage->setChecked(FView->ZoomMode() == TPdfZoomMode::FitPage);
}

void TPdfViewer::SetStatus(const QString& AText)
{
    FStatus->setText(AText);
}
