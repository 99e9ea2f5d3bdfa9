/*
 * Installs German translations for Qt's own texts from Qt's translations folder and sets German as
 * the default locale.
 */
#include "uLocalization.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallGermanTranslations(QCoreApplication& AApp)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool installed = false;
    // qtbase holds the widgets' texts; qt_de pulls in the other modules' catalogues.
    for (const char* name : {"qtbase_de", "qt_de"}) {
        auto* translator = new QTranslator(&AApp);
        if (translator->load(QString::fromLatin1(name), folder) && QCoreApplication::installTranslator(translator)) {
            installed = true;
        } else {
            // A catalogue that fails to load or install is deleted; an installed one belongs to
            // AApp. The result is true if at least one was installed.
            delete translator;
        }
    }
    return installed;
}

void SetGermanLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}
