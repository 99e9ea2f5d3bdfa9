#pragma once

#include <QString>

class QWidget;

/// The folder named by QUENOR_SCREENSHOT_DIR; empty when screenshots are off.
[[nodiscard]] QString ScreenshotDir();
/// In screenshot mode writes the widget as "<dir>/<AName>-<style>.png", the style being the one in force
/// ("Sterling" or "Default"), or as "<dir>/<AName>-<style>-<AVariant>.png" with a variant (size, palette, ...).
/// The popups the window has open are drawn over it where they stand. False when the mode is off or the file
/// could not be written.
bool SaveScreenshot(QWidget* AWidget, const QString& AName, const QString& AVariant = {});
