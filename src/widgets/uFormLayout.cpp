/*
 * Layout helpers for forms: moving a form's children into another widget, sizing list views by
 * item purpose, centering a toolbar's title label, and formatting switches, tab controls and list
 * boxes for narrow or wide widths. The helpers share no state. SetToolbarTitle creates the title
 * label on first use, and CenterToolbarTitle throws unless that label already exists.
 */
#include "uFormLayout.h"

#include "core/uExceptions.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>

namespace {
const QString cTitleLabel = QStringLiteral("lblTitle");
constexpr int cTitleMargin = 20;
constexpr int cNarrowListBox = 640;

// A missing property yields 0, so GetListViewHeight then adds nothing for that row kind.
int IntProperty(const QObject* AObject, const char* AName)
{
    const QVariant value = AObject->property(AName);
    return value.isValid() ? value.toInt() : 0;
}

QLabel* TitleLabel(QWidget* AToolbar)
{
    // Only a direct child with this name is found; a label nested deeper in the toolbar is not.
    return AToolbar->findChild<QLabel*>(cTitleLabel, Qt::FindDirectChildrenOnly);
}

/// The layout that holds the widget, searched through nested layouts; null when none does.
QLayout* LayoutHolding(QLayout* ALayout, QWidget* AWidget)
{
    // Searches depth first through sub-layouts. An item that holds a widget has no layout, so that
    // branch ends with null.
    if (!ALayout)
        return nullptr;
    if (ALayout->indexOf(AWidget) >= 0)
        return ALayout;
    for (int i = 0; i < ALayout->count(); ++i)
        if (QLayout* found = LayoutHolding(ALayout->itemAt(i)->layout(), AWidget))
            return found;
    return nullptr;
}

bool IsMemo(const QWidget* AWidget)
{
    return qobject_cast<const QTextEdit*>(AWidget) || qobject_cast<const QPlainTextEdit*>(AWidget);
}

void SetMargins(QWidget* AWidget, std::optional<int> ALeft, std::optional<int> ATop, std::optional<int> ARight,
                std::optional<int> ABottom)
{
    QMargins margins = AWidget->contentsMargins();
    // Each empty optional keeps the current margin, so SetMargins(w, 10, nullopt, nullopt,
    // nullopt) changes only the left one.
    margins.setLeft(ALeft.value_or(margins.left()));
    margins.setTop(ATop.value_or(margins.top()));
    margins.setRight(ARight.value_or(margins.right()));
    margins.setBottom(ABottom.value_or(margins.bottom()));
    AWidget->setContentsMargins(margins);
}
} // namespace

void EmbedForm(QWidget* ATarget, QWidget* AForm)
{
    QuenorAssert(ATarget && AForm, "EmbedForm", "target or form missing");
    QLayout* layout = ATarget->layout();
    if (!layout) {
        // An existing layout on the target is used as it is; otherwise a vertical one with no
        // margins or spacing is made.
        layout = new QVBoxLayout(ATarget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // Only direct children move, and windows owned by the form stay with it. The hidden state is
    // read before setParent, which hides a widget, and is set again afterwards.
    const QList<QWidget*> children = AForm->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child->isWindow())
            continue;
        const bool hidden = child->isHidden();
        child->setParent(ATarget);
        layout->addWidget(child);
        child->setVisible(!hidden);
    }
}

QSize GetScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

int ToolButtonWidth(int ACurrentWidth)
{
    Q_UNUSED(ACurrentWidth)
    return 40;
}

int GetListViewHeight(const QListView* AListView, int AMinimum, int AMaximum)
{
    QuenorAssert(AListView != nullptr, "GetListViewHeight", "list view missing");
    int height = 0;
    if (const QAbstractItemModel* model = AListView->model()) {
        const int itemHeight = IntProperty(AListView, "ItemHeight");
        for (int row = 0; row < model->rowCount(AListView->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, AListView->modelColumn(), AListView->rootIndex());
            // Header and footer rows take fixed heights from the view's properties. Other rows
            // take the larger of their size hint and the ItemHeight property.
            switch (static_cast<TListItemPurpose>(index.data(cListItemPurposeRole).toInt())) {
            case TListItemPurpose::Header:
                height += IntProperty(AListView, "HeaderHeight");
                break;
            case TListItemPurpose::Footer:
                height += IntProperty(AListView, "FooterHeight");
                break;
            default:
                height += std::max(AListView->sizeHintForIndex(index).height(), itemHeight);
                break;
            }
        }
    }
    // A bound of 0 is ignored. With a minimum of 100, a maximum of 400 and rows that add up to
    // 520, the result is 400.
    if (AMinimum != 0 && height < AMinimum)
        height = AMinimum;
    if (AMaximum != 0 && height > AMaximum)
        height = AMaximum;
    return height;
}

int GetListViewTextWidth(const QListView* AListView, int AMinimum)
{
    QuenorAssert(AListView != nullptr, "GetListViewTextWidth", "list view missing");
    // Starts at AMinimum, so the result is never smaller; each row adds the width of its display
    // text in the view's font.
    int width = AMinimum;
    if (const QAbstractItemModel* model = AListView->model()) {
        const QFontMetrics metrics = AListView->fontMetrics();
        for (int row = 0; row < model->rowCount(AListView->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, AListView->modelColumn(), AListView->rootIndex());
            width = std::max(width, metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()));
        }
    }
    return width;
}

void FormatSwitch(QWidget* ASwitch)
{
    QuenorAssert(ASwitch != nullptr, "FormatSwitch", "switch missing");
    // Widgets have no outer margins; the room around the switch becomes part of its fixed size.
    ASwitch->setContentsMargins(0, 10, 40, 10);
    // The fixed size of 80 by 44 is a 40px switch plus its 40px right margin, and 24px plus the
    // 10px top and bottom margins.
    ASwitch->setFixedSize(40 + 40, 24 + 10 + 10);
}

void SetToolbarTitle(QWidget* AToolbar, const QString& AText)
{
    QuenorAssert(AToolbar != nullptr, "SetToolbarTitle", "toolbar missing");
    QLabel* label = TitleLabel(AToolbar);
    if (!label) {
        label = new QLabel(AToolbar);
        label->setObjectName(cTitleLabel);
        // Titles are names of the server's objects.
        label->setTextFormat(Qt::PlainText);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(0xFF808080));
        label->setPalette(palette);
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignCenter);
        // Clicks go through to the toolbar.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setMinimumHeight(AToolbar->height());
        label->setContentsMargins(cTitleMargin, 0, cTitleMargin, 0);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // A QToolBar takes the label as a widget action. Another widget gets it in its box layout,
        // and a horizontal one is created if it has no layout; any other kind of layout leaves the
        // label unplaced.
        if (auto* toolbar = qobject_cast<QToolBar*>(AToolbar)) {
            toolbar->addWidget(label);
        } else {
            auto* box = qobject_cast<QBoxLayout*>(AToolbar->layout());
            if (!AToolbar->layout())
                box = new QHBoxLayout(AToolbar);
            if (box)
                box->addWidget(label, 1);
        }
    }
    label->setText(AText);
    // The label is centered again after each change of text, and the toolbar is then fixed at 36px
    // high.
    CenterToolbarTitle(AToolbar);
    AToolbar->setFixedHeight(36);
}

void CenterToolbarTitle(QWidget* AToolbar)
{
    QLabel* label = AToolbar ? TitleLabel(AToolbar) : nullptr;
    if (!label)
        throw EAssertionFailed(QStringLiteral("Label nicht gefunden"));
    // The margins go back to the base values first, so the position read below does not depend on
    // an earlier centering.
    label->setContentsMargins(cTitleMargin, 0, cTitleMargin, 0);
    // Activating the layout first makes the label's x and width current before they are read.
    if (AToolbar->layout())
        AToolbar->layout()->activate();
    const int left = label->x();
    const int right = AToolbar->width() - label->width() - left;
    // The narrower side gets the extra margin. With a toolbar 400 wide and the label at 100, 250
    // wide, right is 50, so the right margin becomes 100-50+20 = 70. The text then spans 120 to
    // 280, centered at 200.
    if (right < left)
        SetMargins(label, std::nullopt, std::nullopt, left - right + cTitleMargin, std::nullopt);
    else if (right > left)
        SetMargins(label, right - left + cTitleMargin, std::nullopt, std::nullopt, std::nullopt);
}

void FormatTabControl(QTabWidget* ATabControl)
{
    QuenorAssert(ATabControl != nullptr, "FormatTabControl", "tab control missing");
    // Every page fills its own background.
    for (int i = 0; i < ATabControl->count(); ++i)
        ATabControl->widget(i)->setAutoFillBackground(true);
    QFont font = ATabControl->tabBar()->font();
    // Only the tab bar's font changes, to 12px; the pages keep their fonts.
    font.setPixelSize(12);
    ATabControl->tabBar()->setFont(font);
}

void HideVirtualKeyboard()
{
    QInputMethod* inputMethod = QGuiApplication::inputMethod();
    if (inputMethod && inputMethod->isVisible())
        inputMethod->hide();
}

void FormatListBox(QListWidget* AListBox)
{
    QuenorAssert(AListBox != nullptr, "FormatListBox", "list box missing");
    // Below 640px wide the list counts as narrow: rows are 100 high with text at the top, against
    // 50 high and vertically centered otherwise. Each memo in a row adds 75.
    const bool narrow = AListBox->width() < cNarrowListBox;
    // Updates are off for the whole loop, so the list repaints once at the end.
    AListBox->setUpdatesEnabled(false);
    for (int row = 0; row < AListBox->count(); ++row) {
        QListWidgetItem* item = AListBox->item(row);
        const auto purpose = static_cast<TListItemPurpose>(item->data(cListItemPurposeRole).toInt());
        if (purpose == TListItemPurpose::Header) {
            // Headers are 40 high and footers 20. The width is kept but clamped, so an invalid
            // hint width of -1 becomes 0.
            item->setSizeHint(QSize(std::max(item->sizeHint().width(), 0), 40));
            continue;
        }
        if (purpose == TListItemPurpose::Footer) {
            item->setSizeHint(QSize(std::max(item->sizeHint().width(), 0), 20));
            continue;
        }
        int height = narrow ? 100 : 50;
        item->setTextAlignment(Qt::AlignLeft | (narrow ? Qt::AlignTop : Qt::AlignVCenter));
        if (QWidget* itemWidget = AListBox->itemWidget(item)) {
            const QList<QWidget*> children = itemWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (QWidget* child : children) {
                if (IsMemo(child))
                    height += 75;
                // A control may sit in a nested layout, or in none at all.
                QLayout* box = LayoutHolding(itemWidget->layout(), child);
                // The alignment comes from the layout item holding the child. A child in no layout
                // has none and counts as not sided.
                const Qt::Alignment alignment = box ? box->itemAt(box->indexOf(child))->alignment() : Qt::Alignment();
                const bool sided = alignment & (Qt::AlignLeft | Qt::AlignRight);
                // Narrow rows push sided controls to the left with 10px left and 32px vertical
                // margins. Wide rows push them to the right, and an unsided control gets a 300px
                // left margin instead.
                if (narrow) {
                    SetMargins(child, 10, 32, std::nullopt, 32);
                    if (sided && box)
                        box->setAlignment(child, Qt::AlignLeft);
                } else {
                    SetMargins(child, std::nullopt, 7, std::nullopt, 7);
                    if (sided && box)
                        box->setAlignment(child, Qt::AlignRight);
                    else if (!sided)
                        SetMargins(child, 300, std::nullopt, std::nullopt, std::nullopt);
                }
            }
        }
        item->setSizeHint(QSize(std::max(item->sizeHint().width(), 0), height));
    }
    AListBox->setUpdatesEnabled(true);
}
