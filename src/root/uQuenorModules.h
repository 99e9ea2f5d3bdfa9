#pragma once

#include "ui/lists/uWindowServices.h"

#include <memory>

class QWidget;
class IAnswerCache;
class TAddressBookSyncTimer;
class TAutoLock;
class TDesktopNotifier;
class TInboxChecker;
class TDesktopOpener;
class TErrorDisplay;
class TLoginFlow;
class TSession;
class TdmDatabase;
class TdmMain;
class TdmStyle;
class IUIListener;

/// The program's composition root: owns the databases, the dispatcher, the session with the stores of the UI
/// state, the style, the openers and the login flow, and wires them once, in one place. Every window is built
/// with its Services(); the program and every test build this same object.
class TQuenorModules
{
public:
    /// ADatabase: the databases' module (the program's default folder, or a test's own).
    explicit TQuenorModules(std::unique_ptr<TdmDatabase> ADatabase);
    ~TQuenorModules();
    TQuenorModules(const TQuenorModules&) = delete;
    TQuenorModules& operator=(const TQuenorModules&) = delete;

    [[nodiscard]] TdmDatabase& Database() const { return *FDatabase; }
    [[nodiscard]] TdmMain& Dispatcher() const { return *FDispatcher; }
    [[nodiscard]] TSession& Session() const { return *FSession; }
    [[nodiscard]] TdmStyle& Style() const { return *FStyle; }
    [[nodiscard]] IUIListener& Openers() const;
    [[nodiscard]] TDesktopOpener& Desktop() const { return *FDesktop; }
    [[nodiscard]] const TWindowServices& Services() const { return FServices; }
    [[nodiscard]] TLoginFlow& LoginFlow() const { return *FLoginFlow; }
    [[nodiscard]] TErrorDisplay& ErrorDisplay() const { return *FErrorDisplay; }
    [[nodiscard]] TAutoLock& AutoLock() const { return *FAutoLock; }
    [[nodiscard]] TAddressBookSyncTimer& AddressBookSync() const { return *FAddressBookSync; }
    [[nodiscard]] TInboxChecker& InboxChecker() const { return *FInboxChecker; }
    [[nodiscard]] TDesktopNotifier& Notifier() const { return *FNotifier; }

    /// Closes every dialog and the windows of the login flow, the main window among them.
    void CloseWindows();
    /// The window system is gone and the process ends from inside the event loop: the databases are closed
    /// here, before the engine's exit handler. Nothing of this object may be used afterwards.
    void ReleaseDatabasesAtExit();

private:
    class TOpeners;

    std::unique_ptr<TdmDatabase> FDatabase;
    std::unique_ptr<IAnswerCache> FAnswerCache;
    std::unique_ptr<TdmMain> FDispatcher;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TErrorDisplay> FErrorDisplay;
    std::unique_ptr<TdmStyle> FStyle;
    std::unique_ptr<TDesktopOpener> FDesktop;
    std::unique_ptr<TOpeners> FOpeners;
    TWindowServices FServices;
    std::unique_ptr<TLoginFlow> FLoginFlow;
    std::unique_ptr<TAutoLock> FAutoLock;
    std::unique_ptr<TAddressBookSyncTimer> FAddressBookSync;
    std::unique_ptr<TInboxChecker> FInboxChecker;
    std::unique_ptr<TDesktopNotifier> FNotifier;

    /// New work in the inbox: a desktop notification, a badge on the main window until the inbox is opened.
    void WireInboxChecker();
};
