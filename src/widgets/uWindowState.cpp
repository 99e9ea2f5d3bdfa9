/*
 * Saves and restores a window's geometry, its size alone, or a single integer in the store, each
 * kept as bytes under a name. Every read goes through Load and every write through Keep. Both turn
 * the store's Exception into a log line, and Load then returns an empty value, so each Restore
 * function sees nothing usable and returns false. Restored geometry is checked against the screens
 * by ScreenOf and FitsAScreen, and the window is put back as it was when the check fails. Sizes
 * are kept as the text "WIDTHxHEIGHT" and checked against the window's own screen.
 */
#include "uWindowState.h"

#include "app/uWindowStateStore.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace {
// The store is a database: a failure to read or write there costs the user a window position, never more.
QByteArray Load(IWindowStateStore& AStore, const QString& AName)
{
    try {
        return AStore.WindowState(AName);
    } catch (const Exception& e) {
        Log(QStringLiteral("WindowState: ") + e.Message());
        return {};
    }
}

void Keep(IWindowStateStore& AStore, const QString& AName, const QByteArray& AValue)
{
    try {
        AStore.SetWindowState(AName, AValue);
    } catch (const Exception& e) {
        Log(QStringLiteral("WindowState: ") + e.Message());
    }
}

/// The screen the rectangle lies on mostly, nullptr when it touches none.
const QScreen* ScreenOf(const QRect& ARect)
{
    // Keeps the screen with the largest overlap. Because the comparison is strict, a tie keeps the
    // earlier screen, and an empty overlap (area 0) never replaces nullptr. The area is multiplied
    // in qint64 so that large rectangles cannot overflow int. Example: a rect overlapping screen A
    // by 300x600 and screen B by 500x600 gives B.
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(ARect);
        const qint64 area = static_cast<qint64>(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

/// Visible enough to be grabbed again: at least 100 by 50 pixels of it on a screen, and not larger than it.
bool FitsAScreen(const QRect& ARect)
{
    const QScreen* screen = ScreenOf(ARect);
    if (!screen)
        return false;
    const QRect available = screen->availableGeometry();
    const QRect common = available.intersected(ARect);
    // qMin lets a small window count as visible when all of it shows. An 80x40 window needs 80x40
    // on screen, while a 1000x700 one needs only 100x50. The second pair of conditions rejects a
    // rect wider or taller than the available area of the screen it mostly lies on.
    return common.width() >= qMin(100, ARect.width()) && common.height() >= qMin(50, ARect.height()) &&
           ARect.width() <= available.width() && ARect.height() <= available.height();
}

const QScreen* ScreenOfWindow(const QWidget* AWindow)
{
    // A widget not yet shown may report no screen, so the primary screen is used instead. Callers
    // still handle a null result.
    if (const QScreen* screen = AWindow->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}
} // namespace

bool RestoreWindowGeometry(IWindowStateStore& AStore, QWidget* AWindow, const QString& AName)
{
    const QByteArray value = Load(AStore, AName);
    if (value.isEmpty())
        return false;
    // restoreGeometry changes the window before its result can be judged, so the state and
    // geometry are taken first to be put back on rejection.
    const QRect before = AWindow->geometry();
    const Qt::WindowStates states = AWindow->windowState();
    // A maximized window skips the screen check; its frame is given by the screen it is maximized
    // on.
    if (AWindow->restoreGeometry(value) && (AWindow->isMaximized() || FitsAScreen(AWindow->geometry())))
        return true;
    // Stored for another screen, or not a geometry at all.
    AWindow->setWindowState(states);
    AWindow->setGeometry(before);
    return false;
}

void SaveWindowGeometry(IWindowStateStore& AStore, const QWidget* AWindow, const QString& AName)
{
    Keep(AStore, AName, AWindow->saveGeometry());
}

bool RestoreWindowSize(IWindowStateStore& AStore, QWidget* AWindow, const QString& AName)
{
    // "800x600" splits into two parts. An empty value gives one part and "1x2x3" gives three, and
    // both return false here.
    const QList<QByteArray> parts = Load(AStore, AName).split('x');
    if (parts.size() != 2)
        return false;
    bool widthOk = false;
    bool heightOk = false;
    const QSize size(parts.at(0).toInt(&widthOk), parts.at(1).toInt(&heightOk));
    // Too small to be a size the user chose.
    const QSize smallest = AWindow->minimumSize().expandedTo(QSize(200, 150));
    if (!widthOk || !heightOk || size.width() < smallest.width() || size.height() < smallest.height())
        return false;
    const QScreen* screen = ScreenOfWindow(AWindow);
    if (!screen || size.width() > screen->availableGeometry().width() ||
        size.height() > screen->availableGeometry().height())
        return false;
    AWindow->resize(size);
    return true;
}

void SaveWindowSize(IWindowStateStore& AStore, const QWidget* AWindow, const QString& AName)
{
    // Writes the "WIDTHxHEIGHT" text that RestoreWindowSize splits on 'x'.
    Keep(AStore, AName, QByteArray::number(AWindow->width()) + 'x' + QByteArray::number(AWindow->height()));
}

bool RestoreWindowValue(IWindowStateStore& AStore, const QString& AName, int AMinimum, int AMaximum, int& AValue)
{
    bool ok = false;
    // An empty or non-numeric value fails toInt, and AValue is left as the caller set it.
    const int value = Load(AStore, AName).toInt(&ok);
    if (!ok || value < AMinimum || value > AMaximum)
        return false;
    AValue = value;
    return true;
}

void SaveWindowValue(IWindowStateStore& AStore, const QString& AName, int AValue)
{
    Keep(AStore, AName, QByteArray::number(AValue));
}
