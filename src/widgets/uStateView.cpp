/*
 * Shows, in place of some content, a loading spinner, a "server does not answer" notice, a failure
 * or an empty notice, with Retry and Cancel buttons. Every Show... method goes through SetState,
 * which sets the label, shows or hides the spinner and buttons and hides the whole view for
 * vsContent. A single-shot timer started by ShowLoading moves the view to vsHung if nothing else
 * has been shown by then. Any other state stops that timer.
 */
#include "uStateView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

/// A turning ring of dots; it turns only while it is visible.
class TSpinner : public QWidget
{
public:
    explicit TSpinner(QWidget* AParent)
        : QWidget(AParent)
        , FTimer(new QTimer(this))
    {
        setObjectName(QStringLiteral("spinnerState"));
        setFixedSize(32, 32);
        FTimer->setInterval(80);
        // Each 80 ms tick moves the step on by one, wrapping after the eighth dot, and repaints.
        // At 8 steps that is one full turn every 640 ms.
        connect(FTimer, &QTimer::timeout, this, [this] {
            FStep = (FStep + 1) % cDots;
            update();
        });
    }

protected:
    // The timer runs only between show and hide, so a hidden spinner costs no ticks or repaints.
    void showEvent(QShowEvent*) override { FTimer->start(); }
    void hideEvent(QHideEvent*) override { FTimer->stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        QColor color = palette().color(QPalette::WindowText);
        for (int i = 0; i < cDots; ++i) {
            // The dot of the current step is darkest; those behind it fade.
            color.setAlphaF(0.15f + 0.85f * static_cast<float>((i - FStep + cDots) % cDots) / (cDots - 1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // save/restore makes each rotation start again from the centred origin instead of
            // adding up.
            painter.save();
            // Each dot is 45 degrees further round. At radius 11 with a dot radius of 3 it reaches
            // 14 px from the centre, inside the 16 px half of the 32 px box.
            painter.rotate(360.0 * i / cDots);
            painter.drawEllipse(QPointF(0, -11), 3, 3);
            painter.restore();
        }
    }

private:
    static constexpr int cDots = 8;
    QTimer* FTimer;
    int FStep = 0;
};

TStateView::TStateView(QWidget* AParent)
    : QWidget(AParent)
    , FHungTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("viewState"));
    // Escape reaches the view while it stands in for a list that had the focus.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addStretch(1);
    FSpinner = new TSpinner(this);
    layout->addWidget(FSpinner, 0, Qt::AlignHCenter);
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("lblState"));
    // Plain text keeps markup in a caller's or server's message from being rendered.
    FLabel->setTextFormat(Qt::PlainText);
    FLabel->setWordWrap(true);
    FLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(FLabel);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    FBtnRetry = new QPushButton(QStringLiteral("Erneut versuchen"), this);
    FBtnRetry->setObjectName(QStringLiteral("btnStateRetry"));
    FBtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    FBtnCancel->setObjectName(QStringLiteral("btnStateCancel"));
    buttons->addWidget(FBtnRetry);
    buttons->addWidget(FBtnCancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(2);
    connect(FBtnRetry, &QPushButton::clicked, this, &TStateView::RetryRequested);
    connect(FBtnCancel, &QPushButton::clicked, this, &TStateView::CancelRequested);

    // Single-shot: one timeout per ShowLoading. Calling start again restarts the full interval.
    FHungTimer->setSingleShot(true);
    FHungTimer->setInterval(cDefaultHungAfterMs);
    connect(FHungTimer, &QTimer::timeout, this, &TStateView::ShowHung);
    // The view starts hidden, which matches the initial state vsContent.
    hide();
}

TStateView::~TStateView() = default;

QString TStateView::Text() const
{
    return FLabel->text();
}

void TStateView::SetHungAfterMs(int AMilliseconds)
{
    FHungTimer->setInterval(AMilliseconds);
}

void TStateView::ShowLoading()
{
    SetState(TViewState::vsLoading, QStringLiteral("Wird geladen…"), {});
    FHungTimer->start();
}

void TStateView::ShowHung()
{
    // A timeout that arrives after the state has already moved on leaves that state alone.
    if (FState == TViewState::vsLoading)
        SetState(TViewState::vsHung, QStringLiteral("Der Server antwortet nicht."), {});
}

void TStateView::ShowFailed(const QString& AText, const QString& ADetail)
{
    SetState(TViewState::vsFailed, AText, ADetail);
}

void TStateView::ShowEmpty(const QString& AText)
{
    SetState(TViewState::vsEmpty, AText, {});
}

void TStateView::ShowContent()
{
    SetState(TViewState::vsContent, {}, {});
}

void TStateView::SetState(TViewState AState, const QString& AText, const QString& ADetail)
{
    if (AState != TViewState::vsLoading)
        FHungTimer->stop();
    // StateChanged is emitted only on a real change. Showing vsFailed again with a new text
    // updates the label silently.
    const bool changed = FState != AState;
    FState = AState;
    FLabel->setText(AText);
    FLabel->setToolTip(ADetail);
    setAccessibleName(AText);
    const bool waiting = AState == TViewState::vsLoading || AState == TViewState::vsHung;
    FSpinner->setVisible(waiting);
    // vsEmpty shows the label alone, with no spinner and no buttons.
    FBtnRetry->setVisible(AState == TViewState::vsHung || AState == TViewState::vsFailed);
    FBtnCancel->setVisible(waiting);
    setVisible(AState != TViewState::vsContent);
    if (changed)
        emit StateChanged(AState);
}

void TStateView::keyPressEvent(QKeyEvent* AEvent)
{
    const bool waiting = FState == TViewState::vsLoading || FState == TViewState::vsHung;
    // Escape cancels only while loading or hung and only without modifiers. Every other key goes
    // on to QWidget, and from there to the parent.
    if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier && waiting) {
        AEvent->accept();
        emit CancelRequested();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}
