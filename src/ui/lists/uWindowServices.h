#pragma once

class IDesktopOpener;
class IUIListener;
class IUiStateStore;
class TdmMain;
class TdmStyle;

/// What every window is built with. The composition root owns each of them and outlives the windows; a
/// window keeps its own copy of these references and looks nothing up.
struct TWindowServices
{
    /// The dispatcher that the window's requests go through.
    TdmMain& Dispatcher;
    /// Last tab, remembered entries, sort orders and window geometry.
    IUiStateStore& UiState;
    /// The two looks of the program.
    TdmStyle& Style;
    /// The windows the window opens without knowing them.
    IUIListener& Openers;
    /// The desktop's programs for files, mail addresses and telephone numbers.
    IDesktopOpener& Desktop;
};
