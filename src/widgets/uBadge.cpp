/*
 * Shows a count in a small round label laid over the top right corner of a button. SetCount sets
 * the text and visibility and then calls Place. The button's event filter calls Place again on
 * each resize, so the badge keeps to the button's right edge.
 */
#include "uBadge.h"

#include <QAbstractButton>
#include <QEvent>

#include <algorithm>

namespace {
constexpr int cHeight = 16;
/// Larger numbers stand as "99+": the mark must not cover the button's text.
constexpr int cLargestShown = 99;
} // namespace

TBadge::TBadge(QAbstractButton* AButton)
    : QLabel(AButton)
    , FButton(AButton)
{
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setProperty("styleLookup", QStringLiteral("badge"));
    // The corner radius is half the fixed height (8px for 16), so both ends of the label are fully
    // round.
    setStyleSheet(QStringLiteral("QLabel { background-color: #c62828; color: white; border-radius: %1px; "
                                 "font-size: 10px; font-weight: bold; padding: 0px 4px; }")
                      .arg(cHeight / 2));
    setFixedHeight(cHeight);
    AButton->installEventFilter(this);
    hide();
}

void TBadge::SetCount(int ACount)
{
    // A negative count becomes 0 and so hides the badge; 150, for example, shows as "99+".
    FCount = std::max(0, ACount);
    setText(FCount > cLargestShown ? QStringLiteral("%1+").arg(cLargestShown) : QString::number(FCount));
    setVisible(FCount > 0);
    Place();
    // Keeps the badge above any sibling widgets of the button that were added after it.
    raise();
}

bool TBadge::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FButton && AEvent->type() == QEvent::Resize)
        Place();
    return QLabel::eventFilter(AWatched, AEvent);
}

void TBadge::Place()
{
    // The width is never less than the height, so a single digit gives a 16 by 16 circle and
    // longer texts stretch it into a pill.
    const int width = std::max(cHeight, sizeHint().width());
    setFixedWidth(width);
    // Sits 2px in from the right and the top; on a button narrower than the badge the x position
    // is clamped to 0.
    move(std::max(0, FButton->width() - width - 2), 2);
}
