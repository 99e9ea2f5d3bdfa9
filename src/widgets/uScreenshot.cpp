#include "uScreenshot.h"

#include "dStyle.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {
/// Only the file name part of a name: a name never leads out of the folder.
QString FilePart(const QString& AName)
{
    return AName.section(QLatin1Char('/'), -1);
}

/// The window with the popups it has open drawn over it.
QPixmap Picture(QWidget* AWidget)
{
    QPixmap picture = AWidget->grab();
    QPainter painter(&picture);
    for (QWidget* popup : QApplication::topLevelWidgets()) {
        if (popup == AWidget || !popup->isVisible() || popup->windowType() != Qt::Popup)
            continue;
        if (!popup->parentWidget() || popup->parentWidget()->window() != AWidget)
            continue;
        painter.drawPixmap(AWidget->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    return picture;
}
} // namespace

QString ScreenshotDir()
{
    return qEnvironmentVariable("QUENOR_SCREENSHOT_DIR");
}

bool SaveScreenshot(QWidget* AWidget, const QString& AName, const QString& AVariant)
{
    const QString dir = ScreenshotDir();
    if (dir.isEmpty() || !AWidget || FilePart(AName).isEmpty())
        return false;
    if (!QDir().mkpath(dir))
        return false;
    QString name = FilePart(AName) + QLatin1Char('-') + TdmStyle::StyleNameOf(AWidget);
    if (!FilePart(AVariant).isEmpty())
        name += QLatin1Char('-') + FilePart(AVariant);
    return Picture(AWidget).save(QDir(dir).filePath(name + QStringLiteral(".png")), "PNG");
}
