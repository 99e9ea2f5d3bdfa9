#pragma once

#include <QString>

class IWindowStateStore;
class QWidget;

/// The store in which windows keep their geometry between runs; the program installs it at start-up.
/// Without one (nullptr) nothing is restored or kept.
void SetWindowStateStore(IWindowStateStore* AStore);

/// Restores the geometry stored under the name. A missing, unreadable or corrupt value, and one that would
/// put the window off every screen or make it larger than its screen, leaves the window as it is and
/// returns false, so that the caller gives it its default.
bool RestoreWindowGeometry(QWidget* AWindow, const QString& AName);
void SaveWindowGeometry(const QWidget* AWindow, const QString& AName);

/// Only the size, for dialogs that are placed over their owner each time; the same fallback as above.
bool RestoreWindowSize(QWidget* AWindow, const QString& AName);
void SaveWindowSize(const QWidget* AWindow, const QString& AName);

/// A single number (a pane width, ...); false, and AValue untouched, when nothing usable is stored or it
/// lies outside [AMinimum, AMaximum].
bool RestoreWindowValue(const QString& AName, int AMinimum, int AMaximum, int& AValue);
void SaveWindowValue(const QString& AName, int AValue);
