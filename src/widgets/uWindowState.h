#pragma once

#include <QString>

class IWindowStateStore;
class QWidget;

// Windows keep their geometry between runs in the store handed in; a store that fails costs a position, no more.

/// Restores the geometry stored under the name. A missing, unreadable or corrupt value, and one that would
/// put the window off every screen or make it larger than its screen, leaves the window as it is and
/// returns false, so that the caller gives it its default.
bool RestoreWindowGeometry(IWindowStateStore& AStore, QWidget* AWindow, const QString& AName);
void SaveWindowGeometry(IWindowStateStore& AStore, const QWidget* AWindow, const QString& AName);

/// Only the size, for dialogs that are placed over their owner each time; the same fallback as above.
bool RestoreWindowSize(IWindowStateStore& AStore, QWidget* AWindow, const QString& AName);
void SaveWindowSize(IWindowStateStore& AStore, const QWidget* AWindow, const QString& AName);

/// A single number (a pane width, ...); false, and AValue untouched, when nothing usable is stored or it
/// lies outside [AMinimum, AMaximum].
bool RestoreWindowValue(IWindowStateStore& AStore, const QString& AName, int AMinimum, int AMaximum, int& AValue);
void SaveWindowValue(IWindowStateStore& AStore, const QString& AName, int AValue);
