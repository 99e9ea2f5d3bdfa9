/*
 * A plain-text label placed over a list's viewport and ignoring the mouse, placed by FitToList
 * whenever the no-hit text is shown and whenever the viewport is resized.
 */
#include "uListFilterNotice.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace {
constexpr int cNoticeMargin = 20;
constexpr int cNoticeHeight = 60;
} // namespace

TListFilterNotice::TListFilterNotice(QAbstractScrollArea* AList)
    : QLabel(AList->viewport())
    , FViewport(AList->viewport())
{
    setObjectName(QStringLiteral("lblListNoHit"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    // Clicks and the wheel belong to the list below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);
    hide();
    FViewport->installEventFilter(this);
}

void TListFilterNotice::ShowNoHit(const QString& ATyped)
{
    if (ATyped.isEmpty()) {
        hide();
        return;
    }
    setText(QStringLiteral("Keine Treffer für „%1“").arg(ATyped));
    FitToList();
    show();
}

bool TListFilterNotice::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FViewport && AEvent->type() == QEvent::Resize)
        FitToList();
    return QLabel::eventFilter(AWatched, AEvent);
}

void TListFilterNotice::FitToList()
{
    // A 300-pixel viewport gives a label 260 wide at (20, 20), 60 high; at 40 pixels or less the
    // width stays at 1.
    setGeometry(cNoticeMargin, cNoticeMargin, std::max(FViewport->width() - 2 * cNoticeMargin, 1), cNoticeHeight);
}
