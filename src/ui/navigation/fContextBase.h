#pragma once

#include "ui/lists/uFMXUIListener.h"
#include "ui/lists/uWindowServices.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIcon;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class TStoreChangedEvent;
class IUiStateStore;
class TRequestTracker;
class TfamListBase;
class QToolButton;

namespace Ui {
class TfrmContextBase;
}

/// How the navigation pane of a view is presented: docked beside the data area, or collapsed to its
/// button and slid over the data area on demand.
enum class TMultiViewMode
{
    Panel,
    NavigationPane,
};

/// Item data of the navigation list boxes: the component name of a fixed item, and the group and key of a
/// remembered entry.
inline constexpr int cNavigationNameRole = Qt::UserRole + 1;
inline constexpr int cSubMenuGroupRole = Qt::UserRole + 2;
inline constexpr int cSubMenuKeyRole = Qt::UserRole + 3;

/// The longest search text the views accept; the remembered entry must fit the meta value column.
inline constexpr int cMaxSearchLength = 255;

/// What a search list shows when nothing matches the text.
[[nodiscard]] inline QString NoHitsText(const QString& ASearch)
{
    return QStringLiteral("Keine Treffer für „%1“").arg(ASearch);
}

/// A view of one context of the main window: a navigation pane with the items of the context on the left,
/// the context's lists on the right. A click on an item, or moving to it with the arrow keys, asks for the
/// lists' rows, so the highlighted item and the list shown always belong together; each list renders only the
/// answer to the last request it made. A right click opens the menu of a remembered entry without moving the
/// highlight; Delete or its "Entfernen" removes the entry.
class TfrmContextBase : public QWidget
{
    Q_OBJECT

public:
    using TClickHandler = std::function<void(QListWidgetItem* AItem)>;

    /// The services' UI state keeps the view's remembered entries between runs.
    TfrmContextBase(const TWindowServices& AServices, QWidget* AParent = nullptr);
    ~TfrmContextBase() override;

    void SetMultiViewMode(TMultiViewMode AMode);
    [[nodiscard]] TMultiViewMode MultiViewMode() const { return FMode; }
    /// In navigation-pane mode slides the pane over the data area (true) or collapses it to its button.
    void ShowPane(bool AShow);
    [[nodiscard]] bool PaneShown() const;
    /// The width of the docked navigation pane; the user's last one is kept between runs under the view's name.
    [[nodiscard]] int PanelWidth() const { return FPanelWidth; }
    void RestorePanelWidth();
    void SavePanelWidth() const;

    [[nodiscard]] QListWidget* MenuListBox() const;
    /// The fixed navigation item of the component name (lbiInbox, ...); nullptr when the view has none.
    [[nodiscard]] QListWidgetItem* NavigationItem(const QString& AName) const;
    /// The remembered entries of the group, top to bottom.
    [[nodiscard]] QList<QListWidgetItem*> SubMenuItems(int AGroup) const;
    [[nodiscard]] const std::vector<TfamListBase*>& Lists() const { return FLists; }

    /// Empties every list and the selection of the navigation items, and forgets the requests under way.
    void ClearLists();
    /// As ClearLists, and drops every remembered entry and search text as well: after a reset nothing of the
    /// old data may show, nor be stored into the new database. Stores nothing itself.
    void ClearForReset();

protected:
    [[nodiscard]] const TWindowServices& Services() const { return FServices; }
    [[nodiscard]] IUIListener& Openers() const { return FServices.Openers; }
    /// Adds a fixed navigation item at the end of lbMenu.
    QListWidgetItem* AddNavigationItem(const QString& AName, const QString& AText, int AIcon,
                                       TClickHandler AHandler = {}, bool ASelectable = true);
    /// Places the controls inside the item, right of its text (from 100 px on), and gives the item the
    /// height for them. The controls are hidden while the pane is narrower than 100.
    void SetItemControls(QListWidgetItem* AItem, const QList<QWidget*>& AControls, bool AStretchFirst);

    /// The search edit of a view, limited to cMaxSearchLength characters.
    [[nodiscard]] QLineEdit* CreateSearchEdit();
    /// A 40 by 30 button inside a navigation item.
    [[nodiscard]] QToolButton* CreateItemButton(const QString& AName, const QString& AStyleLookup, const QIcon& AIcon,
                                                const QString& AHint);

    /// Creates a list of the view in the data area, filling it.
    template <typename TList> TList* AddList(const QString& AName)
    {
        auto* list = new TList(FServices, DataArea());
        list->setObjectName(AName);
        AddListToDataArea(list);
        return list;
    }
    /// Makes the list visible and every other list of the view invisible.
    void ShowList(TfamListBase* AList);

    /// Asks for the list's rows: from now on the list renders only the answer to this request. Until it
    /// comes the list says that it loads; an answer without rows shows AEmptyText ("Keine Einträge" when empty).
    void DispatchForList(TfamListBase* AList, int32_t ACmd, const QString& AExpr, const QString& AEmptyText = {});
    [[nodiscard]] TRequestTracker& Requests() const { return *FRequests; }

    /// Adds or finds the remembered entry of the key in the group below the item (see the .cpp).
    QListWidgetItem* AddSubMenuItem(QListWidgetItem* AParentItem, const QString& ACaption,
                                    const TClickHandler& AHandler, int AMaximum, const QString& AKey, int AGroup);
    /// Restores the stored entries of the group below the item. For a search group (key and caption the
    /// same text) a stored "X=X" restores the text X even when it contains "=".
    void LoadSubMenuItems(QListWidgetItem* AParentItem, int AGroup, const TClickHandler& AHandler, int AMaximum,
                          bool ASearchGroup);
    void SaveSubMenuItems(int AGroup);

    /// Runs the click handler of the item, as a click on it does.
    void RunItem(QListWidgetItem* AItem);
    /// Drops the remembered entry (a search, a chosen reference number or category) and stores its group
    /// without it; a fixed item stays. The list it showed stays as it is, with nothing highlighted.
    void RemoveSubMenuItem(QListWidgetItem* AItem);

    [[nodiscard]] QWidget* DataArea() const;
    [[nodiscard]] QWidget* PaneWidget() const;

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    std::unique_ptr<Ui::TfrmContextBase> FUi;
    TWindowServices FServices;
    IUiStateStore& FUiState;
    std::unique_ptr<TRequestTracker> FRequests;
    TMultiViewMode FMode = TMultiViewMode::Panel;
    std::vector<TfamListBase*> FLists;
    QHash<const QListWidgetItem*, TClickHandler> FHandlers;
    /// The last request of each list, for its "Erneut versuchen".
    QHash<const TfamListBase*, std::pair<int32_t, QString>> FLastRequests;
    QList<QWidget*> FPaneControls;
    QList<QLineEdit*> FSearchEdits;
    int FPanelWidth = 300;

    void OnStoreChange(std::unique_ptr<TStoreChangedEvent> AEvent);
    void AddListToDataArea(TfamListBase* AList);
    QListWidgetItem* InsertSubMenuItem(QListWidgetItem* AParentItem, int ARow, const QString& ACaption,
                                       const TClickHandler& AHandler, const QString& AKey, int AGroup);
    void UpdatePaneControls();
    void PlaceOverlay();
    /// Lets the list box move its current item by the key, then loads the item moved to.
    void MoveByKey(QEvent* AEvent);
    void ShowEntryMenu(const QPoint& APosition);

    QMenu* FEntryMenu = nullptr;
    QListWidgetItem* FEntryMenuItem = nullptr;
    bool FForwardingKey = false;
};
