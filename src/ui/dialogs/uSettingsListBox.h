#pragma once

#include <QList>
#include <QString>

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QSpinBox;
class QWidget;

// The rows of a settings list box: a bold group header, or an item of a text, a detail line and its controls.
// Switches and spin boxes keep to the side of their row; edits take the room from the text on.

QListWidgetItem* AddSettingsHeader(QListWidget* AListBox, const QString& AText);
/// The item's widget carries AName; the controls move into it.
QListWidgetItem* AddSettingsItem(QListWidget* AListBox, const QString& AName, const QString& AText,
                                 const QString& ADetail, const QList<QWidget*>& AControls);
/// A check box that looks like a slide switch (style "switchstyle").
[[nodiscard]] QCheckBox* NewSettingsSwitch(QWidget* AOwner, const QString& AName);
[[nodiscard]] QSpinBox* NewSettingsSpin(QWidget* AOwner, const QString& AName, int AMinimum, int AMaximum);
/// A holder that keeps its control at the start of the room an edit would take.
[[nodiscard]] QWidget* LeftAligned(QWidget* AControl, const QString& AName);
/// FormatListBox, with the side controls of wide lists kept together at the right end of their rows.
void LayoutSettingsListBox(QListWidget* AListBox);
