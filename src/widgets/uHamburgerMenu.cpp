/*
 * A frameless popup frame around a list widget that shows headers and action rows and runs the
 * chosen action. AddHeader and AddItem append rows and resize the popup at once; an action row
 * keeps only its action's object name, and FActionList holds guarded pointers to the actions.
 * ShowMenu first copies text and enabled state from the actions into the rows, then sizes the
 * popup and puts it below the anchor. A click or Enter on a row reaches ItemClick, which closes
 * the popup and triggers the first listed action with that object name.
 */
#include "uHamburgerMenu.h"

#include "dResources.h"
#include "uFormLayout.h"

#include <QAction>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int cIconSize = 16;
// Besides the text start, this width goes into UpdateSize; the item padding is cTextLeft -
// cIconSize, 24 - 16 = 8 px.
constexpr int cTextLeft = 24;
constexpr int cItemHeight = 40;
constexpr int cHeaderHeight = 30;
// Holds the action's object name; header rows have none, so their lookup gives an empty string and
// they are skipped.
constexpr int cActionRole = Qt::UserRole + 10;

// Paints the icon once, at 16 by 16, onto a transparent pixmap at the given opacity; a null icon
// comes back unchanged.
QIcon FadedIcon(const QIcon& AIcon, qreal AOpacity)
{
    if (AIcon.isNull())
        return AIcon;
    const QPixmap source = AIcon.pixmap(cIconSize, cIconSize);
    QPixmap faded(source.size());
    // Copying the ratio keeps the faded pixmap at the source's logical size on scaled screens.
    faded.setDevicePixelRatio(source.devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(AOpacity);
    painter.drawPixmap(0, 0, source);
    return QIcon(faded);
}

qreal ScreenScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}
} // namespace

THamburgerMenu::THamburgerMenu(QWidget* AOwner)
    : QFrame(AOwner, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("HamburgerMenu"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    // The two pixels these margins add to the height are the + 2 in UpdateSize.
    layout->setContentsMargins(1, 1, 1, 1);
    FListView = new QListWidget(this);
    FListView->setObjectName(QStringLiteral("lvMenu"));
    FListView->setIconSize(QSize(cIconSize, cIconSize));
    FListView->setFrameShape(QFrame::NoFrame);
    FListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // GetListViewHeight reads these properties, so they must match the size hints that AddItem and
    // AddHeader give.
    FListView->setProperty("ItemHeight", cItemHeight);
    FListView->setProperty("HeaderHeight", cHeaderHeight);
    FListView->setStyleSheet(QStringLiteral("QListWidget::item { padding-left: %1px; }").arg(cTextLeft - cIconSize));
    layout->addWidget(FListView);
    // A click can bring both signals; ItemClick ignores the second because the popup is already
    // closed.
    connect(FListView, &QListWidget::itemClicked, this, &THamburgerMenu::ItemClick);
    connect(FListView, &QListWidget::itemActivated, this, &THamburgerMenu::ItemClick);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
}

THamburgerMenu::~THamburgerMenu() = default;

void THamburgerMenu::AddHeader(const QString& AText)
{
    FListView->setUpdatesEnabled(false);
    auto* item = new QListWidgetItem(AText, FListView);
    item->setData(cListItemPurposeRole, static_cast<int>(TListItemPurpose::Header));
    // Enabled but not selectable, so a header never shows as selected.
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = FListView->font();
    font.setBold(true);
    item->setFont(font);
    item->setSizeHint(QSize(0, cHeaderHeight));
    FListView->setUpdatesEnabled(true);
    UpdateSize();
}

void THamburgerMenu::AddItem(QAction* AAction)
{
    // A deleted action turns this pointer null, and FindAction passes it over.
    FActionList.append(QPointer<QAction>(AAction));
    FListView->setUpdatesEnabled(false);
    auto* item = new QListWidgetItem(AAction->icon(), AAction->text(), FListView);
    // Two actions with the same object name both lead to the first one listed; an action with an
    // empty name is never run.
    item->setData(cActionRole, AAction->objectName());
    item->setSizeHint(QSize(0, cItemHeight));
    FListView->setUpdatesEnabled(true);
    UpdateSize();
}

void THamburgerMenu::UpdateSize()
{
    const int oldWidth = width();
    // Minimum 20, no maximum. Example: one header and three items give 30 + 3 × 40 = 150, plus 2 =
    // 152.
    const int height = GetListViewHeight(FListView, 20, 0) + 2;
    // Example: widest text 100 on a screen with ratio 2 gives 100 + 128 + 24 = 252.
    const int width = GetListViewTextWidth(FListView, 50) + static_cast<int>(64 * ScreenScale()) + cTextLeft;
    // Anchored at its right edge: the right edge stays where it was.
    if (isVisible())
        move(x() + oldWidth - width, y());
    resize(width, height);
}

void THamburgerMenu::UpdateItems()
{
    // Only a changed text can change the width; colours and icons do not.
    bool changed = false;
    for (int row = 0; row < FListView->count(); ++row) {
        QListWidgetItem* item = FListView->item(row);
        const QString name = item->data(cActionRole).toString();
        if (name.isEmpty())
            continue;
        QAction* action = FindAction(name);
        if (!action)
            continue;
        if (action->text() != item->text()) {
            item->setText(action->text());
            changed = true;
        }
        const bool enabled = action->isEnabled();
        item->setForeground(QColor::fromRgba(enabled ? cEnabledColor : cDisabledColor));
        // A disabled action's icon is drawn at 10 % opacity.
        item->setIcon(enabled ? action->icon() : FadedIcon(action->icon(), 0.1));
    }
    if (changed)
        UpdateSize();
}

void THamburgerMenu::ShowMenu(QWidget* AAnchor)
{
    UpdateItems();
    // This runs even when UpdateItems did not resize, and before the move, because the move uses
    // the new width.
    UpdateSize();
    QWidget* anchor = AAnchor ? AAnchor : parentWidget();
    if (anchor) {
        const QPoint bottomRight = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
        move(bottomRight.x() - width(), bottomRight.y());
    }
    show();
    setFocus();
    FListView->setFocus();
    // Without poShowSelection the popup opens with no row selected.
    if (!FOptions.testFlag(TPopupMenuOption::poShowSelection))
        FListView->clearSelection();
}

void THamburgerMenu::ItemClick(QListWidgetItem* AItem)
{
    if (!IsOpen() || !AItem)
        return;
    // The popup is gone before the action runs, also for a header or an unknown name.
    close();
    const QString name = AItem->data(cActionRole).toString();
    if (name.isEmpty())
        return;
    QAction* action = FindAction(name);
    // Disabled rows stay clickable, so this check is what keeps a disabled action from running.
    if (action && action->isEnabled())
        action->trigger();
}

QAction* THamburgerMenu::FindAction(const QString& AName) const
{
    for (const QPointer<QAction>& action : FActionList)
        if (action && action->objectName() == AName)
            return action.data();
    return nullptr;
}
