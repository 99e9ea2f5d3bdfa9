#include "uScreenshot.h"

#include "dStyle.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

QString ScreenshotDir()
{
    return qEnvironmentVariable("QUENOR_SCREENSHOT_DIR");
}

bool SaveScreenshot(QWidget* AWidget, const QString& AName)
{
    const QString dir = ScreenshotDir();
    if (dir.isEmpty() || !AWidget || AName.isEmpty())
        return false;
    if (!QDir().mkpath(dir))
        return false;
    // Only the file name part of the name: a name never leads out of the folder.
    const QString name =
        QStringLiteral("%1-%2.png").arg(AName.section(QLatin1Char('/'), -1), TdmStyle::Instance().StyleName());
    return AWidget->grab().save(QDir(dir).filePath(name), "PNG");
}
