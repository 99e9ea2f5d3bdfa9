#pragma once

#include <QSize>
#include <QString>

class QListView;
class QListWidget;
class QTabWidget;
class QWidget;

/// The model role that marks a list item as header or footer (TListItemPurpose); other items have none.
inline constexpr int cListItemPurposeRole = 0x7F00;
enum class TListItemPurpose
{
    None,
    Header,
    Footer,
};

/// Moves every child widget of the form into the target (appended to the target's layout, made if it has
/// none). The form keeps its actions and receives its events, but shows nothing any more.
void EmbedForm(QWidget* ATarget, QWidget* AForm);
/// The size of the primary screen; an empty size without one.
[[nodiscard]] QSize GetScreenSize();
/// The width of a toolbar icon button: 40 whatever the current width.
[[nodiscard]] int ToolButtonWidth(int ACurrentWidth);
/// The sum of the item heights: headers count the list's HeaderHeight, footers its FooterHeight, others
/// the greater of their own height and the list's ItemHeight (the list's properties of these names, 0 when
/// absent); then held within a minimum and a maximum where these are not 0.
[[nodiscard]] int GetListViewHeight(const QListView* AListView, int AMinimum, int AMaximum);
/// The widest item text measured with the list's font, at least the minimum.
[[nodiscard]] int GetListViewTextWidth(const QListView* AListView, int AMinimum);
/// Switch 40 by 24 with room of 10 above and below and 40 to its right.
void FormatSwitch(QWidget* ASwitch);
/// Puts the text into the toolbar's title label "lblTitle" (made on first use), centres it on the toolbar
/// and gives the toolbar the height 36.
void SetToolbarTitle(QWidget* AToolbar, const QString& AText);
/// Centres "lblTitle" on the whole toolbar by widening its margin on the shorter side; without the label
/// EAssertionFailed "Label nicht gefunden".
void CenterToolbarTitle(QWidget* AToolbar);
/// Every tab opaque, with font size 12.
void FormatTabControl(QTabWidget* ATabControl);
/// Hides the virtual keyboard where the platform shows one; nothing on the desktop.
void HideVirtualKeyboard();
/// Lays out the rows of a settings-like list box: narrow lists (below 640) get tall rows with the controls
/// below the text, wide ones short rows with the controls on the right.
void FormatListBox(QListWidget* AListBox);
