#pragma once

#include "fContextBase.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class IUiStateStore;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QToolButton;
class TBadge;
class TConnectionNotice;
class TStoreStyleChangedEvent;
class TfrmContextContact;
class TfrmContextReference;
class TfrmContextWorkflow;
class TfrmContextWorkplace;

namespace Ui {
class TfrmMain;
}

/// The program's frame after unlocking: a toolbar with the context buttons and the menu button, the four
/// context views (created when first shown), the status bar with the busy indicator and the main menu.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    /// Narrower windows start with the navigation panes collapsed.
    static constexpr int cNavigationPaneWidth = 640;

    /// The services' UI state keeps the tab shown last and what the views remember between runs; the
    /// settings, lock and password windows open through its openers.
    explicit TfrmMain(const TWindowServices& AServices, QWidget* AParent = nullptr);
    ~TfrmMain() override;

    /// Drops what the window shows of the old data before a reset: every object, selection and settings
    /// dialog, the lists, remembered entries, search texts and selections of every view, and the status notice.
    void ClearForReset();
    /// Sets the navigation mode from the width again, as after every unlock.
    void AfterUnlock();
    void LockApp();
    /// The list of the program's keys (F1, and an entry of the main menu).
    void ShowShortcuts();

    [[nodiscard]] TMultiViewMode MultiViewMode() const { return FMultiViewMode; }
    [[nodiscard]] TfrmContextWorkplace* ContextWorkplace() const { return FfrmWorkplace; }
    [[nodiscard]] TfrmContextWorkflow* ContextWorkflow() const { return FfrmWorkflow; }
    [[nodiscard]] TfrmContextReference* ContextReferences() const { return FfrmReferences; }
    [[nodiscard]] TfrmContextContact* ContextContacts() const { return FfrmContacts; }
    /// The popup menu (PopupMainMenu) with its list box ListBoxMainMenu.
    [[nodiscard]] QFrame* PopupMainMenu() const { return FPopupMainMenu; }
    /// The item of the main menu by its component name (lbiMainMenuSettings, ...).
    [[nodiscard]] QListWidgetItem* MainMenuItem(const QString& AName) const;

    void ChangeTabLeft();
    void ChangeTabRight();
    /// Shows how many requests run; the busy indicator is visible while there is one.
    void SetRequestsUnderWay(int ACount);
    /// A notice of work that runs on its own, in the status bar until it is replaced; empty clears it. Too
    /// long a notice is shortened with "…" and stands whole in its tool tip.
    void ShowStatusNotice(const QString& AText);
    [[nodiscard]] QString StatusNotice() const { return FStatusNotice; }
    /// The number of new items in the inbox, as a badge on the "Workflow" button until the inbox is opened;
    /// 0 takes it away.
    void SetInboxBadge(int ACount);
    [[nodiscard]] int InboxBadge() const;
    /// Brings the window forward on the workflow view's inbox, asked for anew.
    void ShowInbox();

signals:
    /// The user asked for the inbox.
    void InboxOpened();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    std::unique_ptr<Ui::TfrmMain> FUi;
    TMultiViewMode FMultiViewMode = TMultiViewMode::Panel;
    TWindowServices FServices;
    /// The tab as last read from or written to the store.
    IUiStateStore& FUiState;
    QString FStoredLastTab;
    TfrmContextWorkplace* FfrmWorkplace = nullptr;
    TfrmContextWorkflow* FfrmWorkflow = nullptr;
    TfrmContextReference* FfrmReferences = nullptr;
    TfrmContextContact* FfrmContacts = nullptr;
    QFrame* FPopupMainMenu = nullptr;
    QListWidget* FListBoxMainMenu = nullptr;
    QLabel* FLblStatusBarLeft = nullptr;
    QLabel* FLblStatusBarRight = nullptr;
    QProgressBar* FBusy = nullptr;
    QLabel* FLblRequests = nullptr;
    QToolButton* FBtnCancelRequests = nullptr;
    TConnectionNotice* FConnectionNotice = nullptr;
    QString FStatusNotice;
    TBadge* FInboxBadge = nullptr;

    /// Keeps the geometry and the navigation pane widths for the next run.
    void SaveWindowState() const;
    /// Closing this window ends the program: every other window closes with it, then the event loop ends.
    void CloseProgram();
    void FitStatusNotice();
    void CreatePopupMainMenu();
    void CreateShortcuts();
    void FormShow();
    void SetNavigationMode(TMultiViewMode AMode);
    void ResizeToolbarButtons();
    void RestoreLastTab();
    void SaveLastTab();
    void TabChange();
    template <typename TView> void ActivateContext(TView*& AView, QToolButton* AButton, QWidget* ATab);
    void ActivateTab(QWidget* ATab);
    [[nodiscard]] QList<TfrmContextBase*> ExistingContexts() const;
    void ShowMainMenu();
    void MainMenuClick(QListWidgetItem* AItem);
    void OnStoreStyleChangedEvent(std::unique_ptr<TStoreStyleChangedEvent> AEvent);
};
