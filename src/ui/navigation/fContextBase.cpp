/*
 * Builds the view of one context: a list box of fixed navigation items and remembered sub-entries,
 * beside a data area holding the context's lists, split by a splitter. A click, Enter or an
 * arrow-key move looks up the item's handler in FHandlers and runs it. DispatchForList is how a
 * list asks for rows; it records the request for Retry and renders answers, cached copies and
 * errors through the request tracker's callbacks. Remembered entries carry a group and key in item
 * data, are capped per group and are written to the UI state store after every change. The pane is
 * either docked in the splitter (Panel) or a fixed-width strip reparented over the data area when
 * shown (NavigationPane), and FPanelWidth carries the docked width across both modes and across
 * runs.
 */
#include "fContextBase.h"

#include "ui_fContextBase.h"

#include "app/dMain.h"
#include "app/uRequestTracker.h"
#include "app/uStoreEvents.h"
#include "app/uUiStateStore.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uExceptions.h"
#include "core/uHtmlReducer.h"
#include "core/uSupport.h"
#include "ui/lists/eListBase.h"
#include "widgets/dResources.h"
#include "widgets/dStyle.h"
#include "widgets/uStateView.h"
#include "widgets/uWindowState.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {
constexpr int cItemHeight = 44;
constexpr int cControlItemHeight = 50;
// Left margin of item controls inside an item, so they begin at 100 px.
constexpr int cControlsLeft = 100;
constexpr int cSubMenuIndent = 10;
// Below this pane width every item control is hidden (see UpdatePaneControls).
constexpr int cNarrowPane = 100;
constexpr int cPanelWidth = 300;
// Width of the collapsed strip, and also the lower bound when a stored panel width is restored.
constexpr int cCollapsedWidth = 40;
constexpr int cSplitterWidth = 5;
// Upper bound applied when a stored panel width is restored.
constexpr int cMaxPanelWidth = 4000;
const QString cChooseList = QStringLiteral("Wählen Sie links eine Liste.");

/// Remembered entries stand indented below their navigation item.
class TNavigationDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        // The option is copied because the passed one is const; only items with a group role, the
        // remembered entries, are shifted right.
        QStyleOptionViewItem option(AOption);
        if (AIndex.data(cSubMenuGroupRole).isValid())
            option.rect.setLeft(option.rect.left() + cSubMenuIndent);
        QStyledItemDelegate::paint(APainter, option, AIndex);
    }
};

/// Splits a stored entry into key and caption; false when it is no valid entry.
bool SplitStoredEntry(const QString& AValue, bool ASearchGroup, QString& AKey, QString& ACaption)
{
    // A search stores its text as key and caption; when the text itself holds "=" the first "=" is not
    // the separator, so the exact form X + "=" + X is recognised first.
    if (ASearchGroup && AValue.size() % 2 == 1) {
        // Example: "a=b=a=b" has 7 characters and half is 3. The character at 3 is '=' and "a=b"
        // equals "a=b", so key and caption both become "a=b" instead of key "a" and caption
        // "b=a=b".
        const qsizetype half = AValue.size() / 2;
        if (AValue.at(half) == QLatin1Char('=') && AValue.left(half) == AValue.mid(half + 1)) {
            AKey = AValue.left(half);
            ACaption = AKey;
            return !AKey.isEmpty();
        }
    }
    // Otherwise the first '=' separates. An entry without one, or with an empty key or caption, is
    // rejected and LoadSubMenuItems skips it.
    const qsizetype separator = AValue.indexOf(QLatin1Char('='));
    if (separator < 0)
        return false;
    AKey = AValue.left(separator);
    ACaption = AValue.mid(separator + 1);
    return !AKey.isEmpty() && !ACaption.isEmpty();
}
} // namespace

TfrmContextBase::TfrmContextBase(const TWindowServices& AServices, QWidget* AParent)
    : QWidget(AParent)
    , FUi(std::make_unique<Ui::TfrmContextBase>())
    , FServices(AServices)
    , FUiState(AServices.UiState)
    , FRequests(std::make_unique<TRequestTracker>(AServices.Dispatcher, this))
{
    FUi->setupUi(this);
    // The delegate is parented to the list box, which owns it.
    FUi->lbMenu->setItemDelegate(new TNavigationDelegate(FUi->lbMenu));
    // The filters on lbMenu (keys), mvMain (resize, for control visibility) and panelMain (resize,
    // for the overlay) all feed eventFilter.
    FUi->lbMenu->installEventFilter(this);
    FUi->mvMain->installEventFilter(this);
    FUi->panelMain->installEventFilter(this);
    FUi->btnMultiViewShow->setIcon(TdmResources::Icon(27));
    // Only the data side stretches, so on a resize the pane keeps its width and the data area
    // takes the rest.
    FUi->splitterMultiview->setStretchFactor(0, 0);
    FUi->splitterMultiview->setStretchFactor(1, 1);
    FUi->splitterMultiview->setSizes({cPanelWidth, 1000});
    // Only a drag in docked mode updates FPanelWidth; in NavigationPane mode the first splitter
    // size is the fixed strip and must not overwrite the remembered width.
    connect(FUi->splitterMultiview, &QSplitter::splitterMoved, this, [this] {
        if (FMode == TMultiViewMode::Panel)
            FPanelWidth = FUi->splitterMultiview->sizes().value(0, FPanelWidth);
    });
    connect(FUi->lbMenu, &QListWidget::itemClicked, this, &TfrmContextBase::RunItem);
    // Mouse events reach the viewport, not the list box, so it needs its own filter; eventFilter
    // swallows right presses there.
    FUi->lbMenu->viewport()->installEventFilter(this);
    FUi->lbMenu->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FUi->lbMenu, &QWidget::customContextMenuRequested, this, &TfrmContextBase::ShowEntryMenu);
    FEntryMenu = new QMenu(this);
    FEntryMenu->setObjectName(QStringLiteral("mnuNavigationEntry"));
    QAction* remove = FEntryMenu->addAction(QStringLiteral("Entfernen"));
    remove->setObjectName(QStringLiteral("actRemoveEntry"));
    connect(remove, &QAction::triggered, this, [this] {
        // The entry may have gone while the menu was open (a reset, a fourth search).
        for (int i = 0; i < FUi->lbMenu->count(); ++i)
            if (FUi->lbMenu->item(i) == FEntryMenuItem)
                RemoveSubMenuItem(FEntryMenuItem);
        // Cleared whether or not the entry was still present, so a later menu never acts on a
        // stale pointer.
        FEntryMenuItem = nullptr;
    });
    connect(FUi->btnMultiViewShow, &QToolButton::clicked, this, [this] { ShowPane(!PaneShown()); });
    // Applies the docked layout. SetMultiViewMode first calls ShowPane(false), which returns at
    // once because FMode is still Panel.
    SetMultiViewMode(TMultiViewMode::Panel);
    FServices.Dispatcher.FluxSubscribe(this, &TfrmContextBase::OnStoreChange);
}

TfrmContextBase::~TfrmContextBase()
{
    // Paired with the subscription made in the constructor.
    FServices.Dispatcher.FluxUnSubscribe(this);
}

QListWidget* TfrmContextBase::MenuListBox() const
{
    return FUi->lbMenu;
}

QWidget* TfrmContextBase::DataArea() const
{
    return FUi->layoutData;
}

QWidget* TfrmContextBase::PaneWidget() const
{
    return FUi->mvMain;
}

void TfrmContextBase::SetMultiViewMode(TMultiViewMode AMode)
{
    // Collapsing first puts a floating pane back into the splitter before the mode and the layout
    // change.
    ShowPane(false);
    FMode = AMode;
    QSplitter* splitter = FUi->splitterMultiview;
    if (AMode == TMultiViewMode::Panel) {
        splitter->setHandleWidth(cSplitterWidth);
        FUi->mvMain->setMinimumWidth(cCollapsedWidth);
        FUi->mvMain->setMaximumWidth(QWIDGETSIZE_MAX);
        FUi->ToolBarMultiView->hide();
        FUi->btnMultiViewShow->hide();
        FUi->lbMenu->show();
        // Example: a splitter 500 wide with FPanelWidth 300 gets sizes 300 and 300. The total is
        // raised to at least 600, which covers a splitter not yet laid out.
        const int total = qMax(splitter->width(), cPanelWidth * 2);
        splitter->setSizes({FPanelWidth, total - FPanelWidth});
    } else {
        // The width the user gave the docked pane; a view not yet shown has no width of its own.
        if (FUi->mvMain->isVisible() && FUi->mvMain->width() > cCollapsedWidth)
            FPanelWidth = FUi->mvMain->width();
        // With no handle in NavigationPane mode the strip cannot be dragged wider.
        splitter->setHandleWidth(0);
        FUi->mvMain->setFixedWidth(cCollapsedWidth);
        // The width the docked pane had goes to the data area.
        splitter->setSizes({cCollapsedWidth, qMax(0, splitter->width() - cCollapsedWidth)});
        FUi->ToolBarMultiView->show();
        FUi->btnMultiViewShow->show();
        FUi->lbMenu->hide();
    }
    // The mode change alters mvMain's width, which decides whether item controls show.
    UpdatePaneControls();
}

void TfrmContextBase::RestorePanelWidth()
{
    // The value is stored under objectName plus "PanelWidth" and bounded by cCollapsedWidth and
    // cMaxPanelWidth; when it cannot be read nothing changes.
    if (!RestoreWindowValue(Services().UiState, objectName() + QStringLiteral("PanelWidth"), cCollapsedWidth,
                            cMaxPanelWidth, FPanelWidth))
        return;
    // In NavigationPane mode only FPanelWidth changes; it takes effect when the pane floats or the
    // view returns to Panel mode.
    if (FMode == TMultiViewMode::Panel) {
        QSplitter* splitter = FUi->splitterMultiview;
        splitter->setSizes({FPanelWidth, qMax(0, qMax(splitter->width(), cPanelWidth * 2) - FPanelWidth)});
    }
}

void TfrmContextBase::SavePanelWidth() const
{
    // Uses the same key as RestorePanelWidth, so objectName must be set, and the same, before
    // either call.
    SaveWindowValue(Services().UiState, objectName() + QStringLiteral("PanelWidth"), FPanelWidth);
}

bool TfrmContextBase::PaneShown() const
{
    // The pane counts as shown exactly while mvMain is a child of panelMain, which only
    // ShowPane(true) arranges. In Panel mode it is never shown.
    return FMode == TMultiViewMode::NavigationPane && FUi->mvMain->parentWidget() == FUi->panelMain;
}

void TfrmContextBase::ShowPane(bool AShow)
{
    // Acts only in NavigationPane mode and only on a change, so repeated calls and calls in Panel
    // mode do nothing.
    if (FMode != TMultiViewMode::NavigationPane || AShow == PaneShown())
        return;
    QWidget* pane = FUi->mvMain;
    if (AShow) {
        // Out of the splitter and over the data area; the data area keeps its place.
        pane->setParent(FUi->panelMain);
        pane->setMinimumWidth(cCollapsedWidth);
        pane->setMaximumWidth(QWIDGETSIZE_MAX);
        FUi->lbMenu->show();
        // Geometry is set before show so the pane appears at its final size, and raise puts it
        // above the data area's children.
        PlaceOverlay();
        pane->show();
        pane->raise();
        FUi->lbMenu->setFocus();
    } else {
        FUi->lbMenu->hide();
        pane->setFixedWidth(cCollapsedWidth);
        // insertWidget moves the pane back to index 0 of the splitter. show follows because
        // reparenting hides a widget.
        FUi->splitterMultiview->insertWidget(0, pane);
        pane->show();
        FUi->splitterMultiview->setSizes({cCollapsedWidth, qMax(0, FUi->splitterMultiview->width() - cCollapsedWidth)});
    }
    UpdatePaneControls();
}

void TfrmContextBase::PlaceOverlay()
{
    const QWidget* panel = FUi->panelMain;
    // The pane is FPanelWidth wide, clipped to panelMain: a 300 px pane over a 250 px panel is 250
    // px wide, at full height.
    FUi->mvMain->setGeometry(0, 0, qMin(FPanelWidth, panel->width()), panel->height());
}

QListWidgetItem* TfrmContextBase::NavigationItem(const QString& AName) const
{
    // Linear search that returns the first item with the name, or nullptr.
    for (int i = 0; i < FUi->lbMenu->count(); ++i) {
        QListWidgetItem* item = FUi->lbMenu->item(i);
        if (item->data(cNavigationNameRole).toString() == AName)
            return item;
    }
    return nullptr;
}

QList<QListWidgetItem*> TfrmContextBase::SubMenuItems(int AGroup) const
{
    QList<QListWidgetItem*> items;
    for (int i = 0; i < FUi->lbMenu->count(); ++i) {
        QListWidgetItem* item = FUi->lbMenu->item(i);
        const QVariant group = item->data(cSubMenuGroupRole);
        // Fixed items have no group role, so isValid excludes them; the results come in row order.
        if (group.isValid() && group.toInt() == AGroup)
            items << item;
    }
    return items;
}

QListWidgetItem* TfrmContextBase::AddNavigationItem(const QString& AName, const QString& AText, int AIcon,
                                                    TClickHandler AHandler, bool ASelectable)
{
    // Passing the list box as parent appends the item and gives the list box ownership.
    auto* item = new QListWidgetItem(TdmResources::Icon(AIcon), AText, FUi->lbMenu);
    item->setData(cNavigationNameRole, AName);
    item->setSizeHint(QSize(0, cItemHeight));
    item->setToolTip(PlainToolTip(AText));
    // An item with only ItemIsEnabled cannot be selected, but a click still emits itemClicked and
    // runs its handler.
    if (!ASelectable)
        item->setFlags(Qt::ItemIsEnabled);
    // An item without a handler gets no FHandlers entry, and RunItem then does nothing for it.
    if (AHandler)
        FHandlers.insert(item, std::move(AHandler));
    return item;
}

void TfrmContextBase::SetItemControls(QListWidgetItem* AItem, const QList<QWidget*>& AControls, bool AStretchFirst)
{
    // A holder widget lays the controls over the item. Each control is also kept in FPaneControls
    // so that a narrow pane hides it.
    auto* holder = new QWidget(FUi->lbMenu);
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(cControlsLeft, 5, 5, 5);
    layout->setSpacing(5);
    // Without AStretchFirst a leading stretch pushes the controls to the right edge; with it the
    // first control takes the remaining width.
    if (!AStretchFirst)
        layout->addStretch(1);
    for (int i = 0; i < AControls.size(); ++i) {
        layout->addWidget(AControls[i], AStretchFirst && i == 0 ? 1 : 0);
        FPaneControls << AControls[i];
    }
    AItem->setSizeHint(QSize(0, cControlItemHeight));
    FUi->lbMenu->setItemWidget(AItem, holder);
    UpdatePaneControls();
}

QLineEdit* TfrmContextBase::CreateSearchEdit()
{
    auto* edit = new QLineEdit(FUi->lbMenu);
    edit->setObjectName(QStringLiteral("editSearch"));
    edit->setMaxLength(cMaxSearchLength);
    edit->setPlaceholderText(QStringLiteral("Suchbegriff"));
    edit->setClearButtonEnabled(true);
    edit->setAccessibleName(QStringLiteral("Suchbegriff"));
    // Qt's clear button shows only its icon; a screen reader needs its name.
    for (QAbstractButton* button : edit->findChildren<QAbstractButton*>())
        button->setAccessibleName(QStringLiteral("Suchbegriff löschen"));
    edit->setMinimumHeight(30);
    // Kept so that ClearForReset can empty every search text.
    FSearchEdits << edit;
    return edit;
}

QToolButton* TfrmContextBase::CreateItemButton(const QString& AName, const QString& AStyleLookup, const QIcon& AIcon,
                                               const QString& AHint)
{
    auto* button = new QToolButton(FUi->lbMenu);
    button->setObjectName(AName);
    button->setFixedSize(40, 30);
    button->setIcon(AIcon);
    button->setIconSize(QSize(20, 20));
    button->setToolTip(AHint);
    button->setAccessibleName(AHint);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    TdmStyle::SetStyleLookup(button, AStyleLookup);
    return button;
}

void TfrmContextBase::UpdatePaneControls()
{
    // Example: the 40 px collapsed strip is below cNarrowPane, so all item controls hide; a docked
    // pane of 300 px shows them.
    const bool wide = FUi->mvMain->width() >= cNarrowPane;
    for (QWidget* control : std::as_const(FPaneControls))
        control->setVisible(wide);
}

void TfrmContextBase::AddListToDataArea(TfamListBase* AList)
{
    FUi->layoutData->layout()->addWidget(AList);
    FLists.push_back(AList);
    // Each new list shows the "choose a list" placeholder until a request is dispatched for it.
    AList->ShowPlaceholder(cChooseList);
    connect(AList->StateView(), &TStateView::CancelRequested, this,
            [this, AList] { FRequests->Cancel(AList->objectName()); });
    connect(AList->StateView(), &TStateView::RetryRequested, this, [this, AList] {
        // Retry repeats the last command and expression recorded for this list and keeps its
        // current empty text. Before any dispatch, or after ClearLists, there is nothing to retry.
        const auto last = FLastRequests.constFind(AList);
        if (last != FLastRequests.cend())
            DispatchForList(AList, last->first, last->second, AList->EmptyText());
    });
}

void TfrmContextBase::ShowList(TfamListBase* AList)
{
    for (TfamListBase* list : FLists)
        list->setVisible(list == AList);
}

void TfrmContextBase::DispatchForList(TfamListBase* AList, int32_t ACmd, const QString& AExpr,
                                      const QString& AEmptyText)
{
    // Recorded before asking, so Retry can repeat the request even when it fails.
    FLastRequests.insert(AList, {ACmd, AExpr});
    AList->SetEmptyText(AEmptyText.isEmpty() ? QStringLiteral("Keine Einträge") : AEmptyText);
    AList->ShowLoading();
    // An error of the server takes away the offline copy shown meanwhile: the server refused what it showed.
    auto copyShown = std::make_shared<bool>(false);
    // A server answer renders with the second argument true, an offline copy with false.
    FRequests->AskCached(
        AList->objectName(), std::make_unique<TFluxAction>(NewGuidString(), ACmd, AExpr),
        [AList](const TStoreChangedEvent& AAnswer) { AList->RenderAnswer(AAnswer, true); },
        [AList, copyShown](const TStoreChangedEvent& ACopy) {
            AList->RenderAnswer(ACopy, false);
            *copyShown = true;
        },
        [AList, copyShown](const TStoreErrorEvent& AError) {
            // Only when a copy was rendered are its rows replaced by empty ones under the error's
            // Guid, before the failure shows.
            if (*copyShown)
                AList->Render({}, AError.Guid());
            // The failure stands where the rows would; an unreachable server also has its one notice.
            AList->ShowFailure(AError.Cancelled() ? QStringLiteral("Das Laden wurde abgebrochen.") : AError.Data(),
                               AError.Detail());
        });
}

void TfrmContextBase::ClearLists()
{
    // The selection is cleared first so no item stays highlighted over an emptied list; emptying
    // FLastRequests leaves Retry nothing to repeat.
    FUi->lbMenu->clearSelection();
    FUi->lbMenu->setCurrentItem(nullptr);
    FRequests->ForgetAll();
    FLastRequests.clear();
    for (TfamListBase* list : FLists)
        list->ShowPlaceholder(cChooseList);
}

void TfrmContextBase::ClearForReset()
{
    QListWidget* menu = FUi->lbMenu;
    // Walks backwards because deleting an item shifts the rows after it. Only remembered entries,
    // the items with a group role, go, and their handlers with them. The store is not written.
    for (int i = menu->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = menu->item(i);
        if (item->data(cSubMenuGroupRole).isValid()) {
            FHandlers.remove(item);
            delete item;
        }
    }
    for (QLineEdit* edit : std::as_const(FSearchEdits))
        edit->clear();
    ClearLists();
}

void TfrmContextBase::OnStoreChange(std::unique_ptr<TStoreChangedEvent> AEvent)
{
    // The one program-wide answer: after a disconnect nothing shown or asked for is valid any more.
    if (AEvent->ActionType() == cActionDisconnected)
        ClearLists();
}

void TfrmContextBase::RunItem(QListWidgetItem* AItem)
{
    if (!AItem)
        return;
    const auto handler = FHandlers.constFind(AItem);
    if (handler == FHandlers.cend() || !*handler)
        return;
    // A copy: the handler may delete entries, this one among them.
    const TClickHandler run = *handler;
    // A floating pane collapses before the handler runs, so it no longer covers the list the
    // handler shows.
    ShowPane(false);
    run(AItem);
}

void TfrmContextBase::RemoveSubMenuItem(QListWidgetItem* AItem)
{
    // Fixed items have no group role and are ignored, so Delete or the menu on them does nothing.
    if (!AItem || !AItem->data(cSubMenuGroupRole).isValid())
        return;
    const int group = AItem->data(cSubMenuGroupRole).toInt();
    QListWidget* menu = FUi->lbMenu;
    // Read before the delete, because afterwards the list box already points at another item.
    const bool wasCurrent = menu->currentItem() == AItem;
    FHandlers.remove(AItem);
    // Cleared so the menu's Entfernen action cannot match a deleted pointer.
    if (FEntryMenuItem == AItem)
        FEntryMenuItem = nullptr;
    delete AItem;
    // The list box would make the next entry current, which would then stand highlighted over another list.
    if (wasCurrent) {
        menu->clearSelection();
        menu->setCurrentItem(nullptr);
    }
    // Stores the group without this entry, so it does not come back on the next load.
    SaveSubMenuItems(group);
}

void TfrmContextBase::ShowEntryMenu(const QPoint& APosition)
{
    QListWidgetItem* item = FUi->lbMenu->itemAt(APosition);
    // The menu opens only for remembered entries. The item is kept in FEntryMenuItem rather than
    // made current, so the highlight stays where it is.
    if (!item || !item->data(cSubMenuGroupRole).isValid())
        return;
    FEntryMenuItem = item;
    FEntryMenu->popup(FUi->lbMenu->viewport()->mapToGlobal(APosition));
}

void TfrmContextBase::MoveByKey(QEvent* AEvent)
{
    QListWidget* menu = FUi->lbMenu;
    QListWidgetItem* before = menu->currentItem();
    // The list box moves as it always does; only what follows the move is added here.
    FForwardingKey = true;
    QCoreApplication::sendEvent(menu, AEvent);
    FForwardingKey = false;
    QListWidgetItem* after = menu->currentItem();
    // Nothing runs when the key did not move the current item, for example Up on the first row.
    if (!after || after == before)
        return;
    const auto handler = FHandlers.constFind(after);
    if (handler == FHandlers.cend() || !*handler)
        return;
    // The pane stays open over the data area while the user walks through it; Enter or a click closes it.
    const TClickHandler run = *handler;
    run(after);
}

QListWidgetItem* TfrmContextBase::AddSubMenuItem(QListWidgetItem* AParentItem, const QString& ACaption,
                                                 const TClickHandler& AHandler, int AMaximum, const QString& AKey,
                                                 int AGroup)
{
    QListWidget* menu = FUi->lbMenu;
    const QList<QListWidgetItem*> entries = SubMenuItems(AGroup);
    // A key already in the group is only made current and returned; no handler runs and nothing is
    // saved.
    for (QListWidgetItem* entry : entries) {
        if (entry->data(cSubMenuKeyRole).toString() == AKey) {
            menu->setCurrentItem(entry);
            return entry;
        }
    }
    const int parentRow = menu->row(AParentItem);
    // Entries at rows parentRow + AMaximum and beyond are deleted, back to front. Example: with
    // AMaximum 3, the parent at row 2 and entries at rows 3, 4 and 5, the one at row 5 goes; the
    // new entry lands at row 3, leaving three.
    if (entries.size() >= AMaximum) {
        for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
            if (menu->row(entries[i]) >= parentRow + AMaximum) {
                FHandlers.remove(entries[i]);
                delete entries[i];
            }
        }
    }
    // New entries always go directly under the parent, so the group reads newest first.
    QListWidgetItem* item = InsertSubMenuItem(AParentItem, parentRow + 1, ACaption, AHandler, AKey, AGroup);
    menu->setCurrentItem(item);
    SaveSubMenuItems(AGroup);
    return item;
}

QListWidgetItem* TfrmContextBase::InsertSubMenuItem(QListWidgetItem* AParentItem, int ARow, const QString& ACaption,
                                                    const TClickHandler& AHandler, const QString& AKey, int AGroup)
{
    // The entry takes the parent's icon; it is created without a list and insertItem places it at
    // ARow.
    auto* item = new QListWidgetItem(AParentItem->icon(), ACaption);
    item->setData(cSubMenuGroupRole, AGroup);
    item->setData(cSubMenuKeyRole, AKey);
    item->setSizeHint(QSize(0, cItemHeight));
    item->setToolTip(PlainToolTip(ACaption));
    FUi->lbMenu->insertItem(ARow, item);
    FHandlers.insert(item, AHandler);
    return item;
}

void TfrmContextBase::SaveSubMenuItems(int AGroup)
{
    QStringList values;
    for (const QListWidgetItem* entry : SubMenuItems(AGroup))
        values << entry->data(cSubMenuKeyRole).toString() + QLatin1Char('=') + entry->text();
    try {
        // A store that throws is reported through the dispatcher instead of propagating out of the
        // UI handler.
        FUiState.SetRememberedEntries(AGroup, values);
    } catch (const Exception& e) {
        FServices.Dispatcher.ReportError(e.Message());
    }
}

void TfrmContextBase::LoadSubMenuItems(QListWidgetItem* AParentItem, int AGroup, const TClickHandler& AHandler,
                                       int AMaximum, bool ASearchGroup)
{
    // The row counts up, so restored entries keep their stored order directly below the parent.
    int row = FUi->lbMenu->row(AParentItem) + 1;
    try {
        for (const QString& value : FUiState.RememberedEntries(AGroup, AMaximum)) {
            QString key;
            QString caption;
            // Malformed values are skipped silently.
            if (!SplitStoredEntry(value, ASearchGroup, key, caption))
                continue;
            InsertSubMenuItem(AParentItem, row++, caption, AHandler, key, AGroup);
        }
    } catch (const Exception& e) {
        // A failure part way through keeps the entries already inserted.
        FServices.Dispatcher.ReportError(e.Message());
    }
    // After a load no entry is current, because no list has been asked for yet.
    FUi->lbMenu->clearSelection();
    FUi->lbMenu->setCurrentItem(nullptr);
}

bool TfrmContextBase::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // A resize of the pane updates control visibility; a resize of panelMain refits a floating
    // pane.
    if (AWatched == FUi->mvMain && AEvent->type() == QEvent::Resize) {
        UpdatePaneControls();
    } else if (AWatched == FUi->panelMain && AEvent->type() == QEvent::Resize) {
        if (PaneShown())
            PlaceOverlay();
    } else if (AWatched == FUi->lbMenu->viewport() &&
               (AEvent->type() == QEvent::MouseButtonPress || AEvent->type() == QEvent::MouseButtonDblClick) &&
               static_cast<QMouseEvent*>(AEvent)->button() == Qt::RightButton) {
        // A right click opens the entry's menu; the highlight stays with the list shown.
        return true;
    } else if (AWatched == FUi->lbMenu && AEvent->type() == QEvent::KeyPress && !FForwardingKey) {
        // Forwarded presses from MoveByKey were excluded above, so the list box handles those
        // itself.
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        // Enter runs the current item as a click does, which also collapses a floating pane.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            RunItem(FUi->lbMenu->currentItem());
            return true;
        }
        // Delete counts only without modifiers, and only remembered entries react to it.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            RemoveSubMenuItem(FUi->lbMenu->currentItem());
            return true;
        }
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Navigation keys with no modifier, or from the keypad, go through MoveByKey; with
            // Shift or Ctrl they fall through to the list box.
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                MoveByKey(AEvent);
                return true;
            }
            break;
        default:
            break;
        }
        // Escape is consumed only while the pane floats; otherwise it passes on.
        if (key->key() == Qt::Key_Escape && PaneShown()) {
            ShowPane(false);
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}
