#pragma once

#include <QFlags>
#include <QFrame>
#include <QList>
#include <QPointer>

class QAction;
class QListWidget;
class QListWidgetItem;

enum class TPopupMenuOption
{
    poShowSelection = 0x1,
};
Q_DECLARE_FLAGS(TPopupMenuOptions, TPopupMenuOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPopupMenuOptions)

/// A popup with a header and a list of actions (text and icon). Disabled actions are shown grey with a
/// faded icon and do not run; a click on an enabled one closes the popup and runs it. The menu does not own
/// its actions; each item knows its action by the action's object name.
class THamburgerMenu : public QFrame
{
    Q_OBJECT

public:
    explicit THamburgerMenu(QWidget* AOwner);
    ~THamburgerMenu() override;

    [[nodiscard]] TPopupMenuOptions Options() const { return FOptions; }
    void SetOptions(TPopupMenuOptions AValue) { FOptions = AValue; }
    [[nodiscard]] QListWidget* ListView() const { return FListView; }

    void AddHeader(const QString& AText);
    void AddItem(QAction* AAction);
    /// Refreshes texts, icons and enabled looks from the actions and opens the popup below the anchor
    /// (its right edge at the anchor's right edge); without an anchor below the owner.
    void ShowMenu(QWidget* AAnchor = nullptr);
    [[nodiscard]] bool IsOpen() const { return isVisible(); }

    /// Text colours of enabled and disabled items.
    static constexpr QRgb cEnabledColor = 0xFF000000;
    static constexpr QRgb cDisabledColor = 0xFFD3D3D3;

private:
    void UpdateSize();
    void UpdateItems();
    void ItemClick(QListWidgetItem* AItem);
    [[nodiscard]] QAction* FindAction(const QString& AName) const;

    QListWidget* FListView = nullptr;
    QList<QPointer<QAction>> FActionList;
    TPopupMenuOptions FOptions;
};
