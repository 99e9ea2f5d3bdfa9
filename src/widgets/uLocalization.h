#pragma once

class QCoreApplication;

/// Qt's own texts (buttons, context menus, file and print dialogs, key names) in German, like everything
/// else the user sees. False when Qt's German translations are not installed; the texts stay English then.
bool InstallGermanTranslations(QCoreApplication& AApp);

/// Dates, times and numbers the German way, whatever the environment's locale says.
void SetGermanLocale();
