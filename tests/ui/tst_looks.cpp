// Every window of the program in both styles, on a wide and a narrow screen, under a light and a dark desktop
// palette, against the real demo server: no text cut off, nothing outside its window, every text readable. With
// QUENOR_SCREENSHOT_DIR set, each window is also written there as <window>-<style>-<size>-<palette>.png.
#include "TestDemoServer.h"
#include "ui/login/TestLogin.h"

#include "app/uFluxActions.h"
#include "app/uStoreEvents.h"
#include "core/uAppComServerCmdConsts.h"
#include "core/uEventBus.h"
#include "ui/dialogs/fDialogEditAddress.h"
#include "ui/dialogs/fDialogEditBriefcase.h"
#include "ui/dialogs/fDialogEditContact.h"
#include "ui/dialogs/fDialogEditDocument.h"
#include "ui/dialogs/fDialogEditFollowup.h"
#include "ui/dialogs/fDialogEditWorkflow.h"
#include "ui/dialogs/fDialogSelectCategories.h"
#include "ui/dialogs/fDialogSelectEmailTelephone.h"
#include "ui/dialogs/fDialogSelectFolders.h"
#include "ui/dialogs/fDialogSettings.h"
#include "ui/dialogs/uDialogOpeners.h"
#include "widgets/uHamburgerMenu.h"
#include "widgets/uScreenshot.h"
#include "widgets/uShareButton.h"
#include "widgets/uStateView.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <type_traits>

namespace {

// Navigation items are found by the name stored under this data role, not by their visible text.
constexpr int cNavigationNameRole = Qt::UserRole + 1;
// Lowest text-to-background contrast ratio accepted. The ratio runs from 1 (one colour) to 21
// (black on white).
constexpr double cMinimumContrast = 3.0;

// One case: Sterling chooses the program's Sterling style over the default one, Dark chooses
// DarkPalette() over the style's standard palette, and Size is the size every window is brought
// to.
struct TLooksCase
{
    const char* Name;
    bool Sterling;
    bool Dark;
    QSize Size;
};

/// A dark desktop theme's palette, as a desktop with a dark colour scheme hands it to the program.
QPalette DarkPalette()
{
    // Every role is set for all colour groups. Afterwards only the three text roles get a separate
    // Disabled colour, the placeholder grey.
    QPalette palette;
    const QColor text(0xFC, 0xFC, 0xFC);
    const QColor disabled(0x72, 0x76, 0x7A);
    palette.setColor(QPalette::Window, QColor(0x2A, 0x2E, 0x32));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x1B, 0x1E, 0x20));
    palette.setColor(QPalette::AlternateBase, QColor(0x23, 0x26, 0x29));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x31, 0x36, 0x3B));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(0xFF, 0xFF, 0xFF));
    palette.setColor(QPalette::Highlight, QColor(0x3D, 0xAE, 0xE9));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::ToolTipBase, QColor(0x31, 0x36, 0x3B));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Link, QColor(0x1D, 0x99, 0xF3));
    palette.setColor(QPalette::Light, QColor(0x40, 0x46, 0x4C));
    palette.setColor(QPalette::Midlight, QColor(0x36, 0x3B, 0x40));
    palette.setColor(QPalette::Mid, QColor(0x4D, 0x53, 0x59));
    palette.setColor(QPalette::Dark, QColor(0x14, 0x16, 0x18));
    palette.setColor(QPalette::Shadow, QColor(0x0B, 0x0C, 0x0D));
    // Disabled labels and buttons are skipped by the contrast check, so this colour is never
    // measured.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

double Luminance(QRgb AColor)
{
    // Linearises an sRGB channel; the small values below the threshold follow the linear segment
    // of the curve.
    const auto channel = [](int AValue) {
        const double c = AValue / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // Weighted sum of the linear channels: black gives 0.0 and white gives 1.0.
    return 0.2126 * channel(qRed(AColor)) + 0.7152 * channel(qGreen(AColor)) + 0.0722 * channel(qBlue(AColor));
}

double Contrast(QRgb A, QRgb B)
{
    // The ratio is symmetric. Black and white give (1 + 0.05) / (0 + 0.05) = 21, and two equal
    // colours give 1.
    const double a = Luminance(A);
    const double b = Luminance(B);
    return (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
}

/// The contrast of the text in the picture: its most frequent colour is the background, the pixel farthest
/// from it belongs to the text. Zero for a picture without a single pixel.
double TextContrast(const QImage& APicture)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < APicture.height(); ++y)
        for (int x = 0; x < APicture.width(); ++x)
            ++counts[APicture.pixel(x, y) | 0xFF000000];
    if (counts.isEmpty())
        return 0;
    // On a tie, the first colour found in the hash's order is kept, which is not a fixed order.
    QRgb background = counts.cbegin().key();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    // Starts at 1, so a picture of a single colour yields 1 and fails the minimum. The maximum
    // over all colours means a single far-off pixel is enough to pass.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = qMax(best, Contrast(background, it.key()));
    return best;
}

QString Describe(const QWidget* AWidget)
{
    // For example "QLabel lblTest", or "QLabel (unnamed)" for a widget without an object name.
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(AWidget->metaObject()->className()),
                                       AWidget->objectName().isEmpty() ? QStringLiteral("(unnamed)")
                                                                       : AWidget->objectName());
}

/// The text a button shows, without the mnemonic marker.
QString ShownText(const QAbstractButton* AButton)
{
    // Tool buttons that show only their icon have no shown text and are skipped by the caller;
    // FollowStyle with an icon is treated the same way.
    if (const auto* tool = qobject_cast<const QToolButton*>(AButton))
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly ||
            (tool->toolButtonStyle() == Qt::ToolButtonFollowStyle && !tool->icon().isNull()))
            return {};
    QString text = AButton->text();
    return text.remove(QLatin1Char('&'));
}

/// The part of the button that holds its text: without its border, and right of its icon or indicator.
QRect TextArea(const QAbstractButton* AButton)
{
    // Takes 3 px off every side for the border. For a button with a 16 px icon, the text then
    // starts 3 + 16 + 4 = 23 px from the left edge.
    QRect area = AButton->rect().adjusted(3, 3, -3, -3);
    int lead = 0;
    if (qobject_cast<const QCheckBox*>(AButton) || qobject_cast<const QRadioButton*>(AButton))
        lead = AButton->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, AButton) + 4;
    else if (!AButton->icon().isNull())
        lead = AButton->iconSize().width() + 4;
    area.setLeft(area.left() + lead);
    return area;
}

/// The faults a person sees first: a text cut off, a control outside the window's visible area, and a text
/// too faint against its background. Each fault is one line naming the widget.
QStringList LookFaults(QWidget* AWindow)
{
    QStringList faults;
    // The window is grabbed once; every contrast check crops from this one picture.
    const QImage picture = AWindow->grab().toImage();
    const QRect windowRect = AWindow->rect();
    // Skips widgets hidden within the window and widgets that are top-level windows of their own,
    // such as popups.
    for (QWidget* widget : AWindow->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(AWindow) || widget->window() != AWindow)
            continue;
        auto* label = qobject_cast<QLabel*>(widget);
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!label && !button)
            continue;
        QString text;
        int needed = 0;
        QRect textArea;
        if (label) {
            // Pixmap labels and labels that look like rich text are skipped, because their width
            // cannot be measured from the text.
            if (!label->pixmap().isNull() || Qt::mightBeRichText(label->text()))
                continue;
            text = label->text();
            const int margin = label->margin();
            textArea = label->contentsRect().adjusted(margin, margin, -margin, -margin);
            // A word-wrapped label needs no fixed width, so it never gets a width fault.
            needed = label->wordWrap() ? 0 : label->fontMetrics().horizontalAdvance(text);
        } else {
            text = ShownText(button);
            textArea = TextArea(button);
            needed = button->fontMetrics().horizontalAdvance(text);
        }
        if (text.trimmed().isEmpty())
            continue;
        const QString name = Describe(widget) + QStringLiteral(" \"") + text + QLatin1Char('"');
        if (needed > textArea.width())
            faults << QStringLiteral("%1: text cut off (%2 px for %3 px)").arg(name).arg(needed).arg(textArea.width());
        // Gives 2 px of tolerance before the font height counts as cut off.
        if (widget->fontMetrics().height() > textArea.height() + 2)
            faults << QStringLiteral("%1: text cut off in height (%2 px for %3 px)")
                          .arg(name)
                          .arg(widget->fontMetrics().height())
                          .arg(textArea.height());
        // What the ancestors let through, up to a scrolling area that shows the rest on demand.
        QRect visible(widget->mapTo(AWindow, QPoint(0, 0)), widget->size());
        bool scrolled = false;
        for (QWidget* parent = widget->parentWidget(); parent && parent != AWindow; parent = parent->parentWidget()) {
            // The scroll area itself, or its viewport, whose parent is the scroll area. Either one
            // means that the rest can be scrolled into view, so the position check is skipped.
            if (qobject_cast<QAbstractScrollArea*>(parent) ||
                qobject_cast<QAbstractScrollArea*>(parent->parentWidget()))
                scrolled = true;
            visible &= QRect(parent->mapTo(AWindow, QPoint(0, 0)), parent->size());
        }
        visible &= windowRect;
        // Push and tool buttons centre their text, labels use their own alignment, and check boxes
        // and radio buttons start at the left.
        Qt::Alignment alignment = Qt::AlignCenter;
        if (label)
            alignment = label->alignment();
        else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            alignment = Qt::AlignLeft | Qt::AlignVCenter;
        // The rectangle the text really takes: its needed width, capped at the area's width, and
        // the full area height, aligned inside the text area and mapped to the window.
        const QRect wanted = QStyle::alignedRect(widget->layoutDirection(), alignment,
                                                 QSize(qMin(needed, textArea.width()), textArea.height()), textArea)
                                 .translated(widget->mapTo(AWindow, QPoint(0, 0)));
        // Shrunk by 2 px at the top and bottom, so antialiasing or a rounding of a pixel does not
        // count as outside.
        if (!scrolled && !visible.contains(wanted.adjusted(0, 2, 0, -2)))
            faults << QStringLiteral("%1: outside the visible area of the window").arg(name);
        // Disabled widgets and widgets with no visible part are not checked for contrast.
        if (!widget->isEnabled() || visible.isEmpty())
            continue;
        // Only the part of the text area that can be seen is measured.
        const QRect crop = textArea.translated(widget->mapTo(AWindow, QPoint(0, 0))).intersected(visible);
        const double contrast = TextContrast(picture.copy(crop));
        if (contrast < cMinimumContrast)
            faults << QStringLiteral("%1: contrast %2:1").arg(name).arg(contrast, 0, 'f', 2);
    }
    // Controls inside list items stay off the item's own text.
    for (QListWidget* list : AWindow->findChildren<QListWidget*>()) {
        if (!list->isVisibleTo(AWindow))
            continue;
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            QWidget* holder = list->itemWidget(item);
            // Only visible items that have both a widget and text of their own can have that text
            // covered.
            if (!holder || item->isHidden() || item->text().isEmpty())
                continue;
            const QRect itemRect = list->visualItemRect(item);
            // A text alignment of 0 means none was set; the list then draws the text left-aligned
            // and vertically centred.
            const int alignment = item->textAlignment() ? item->textAlignment() : int(Qt::AlignLeft | Qt::AlignVCenter);
            // The rectangle the item's text takes, shrunk by 2 px on each side so that touching
            // edges do not count.
            const QRect text =
                list->fontMetrics().boundingRect(itemRect, alignment, item->text()).adjusted(2, 2, -2, -2);
            // A holder lays its controls out; anything else is the control itself.
            const QList<QWidget*> controls =
                holder->layout() ? holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly) : QList<QWidget*>{holder};
            for (QWidget* control : controls) {
                // The holder itself is always checked, but a child only when it is visible.
                if (control != holder && !control->isVisibleTo(holder))
                    continue;
                // A frame draws over its margins; other controls keep them empty.
                const QRect drawn = qobject_cast<QFrame*>(control) ? control->rect() : control->contentsRect();
                // Maps to viewport coordinates, which are the coordinates visualItemRect() uses.
                const QRect placed = drawn.translated(control->mapTo(list->viewport(), QPoint(0, 0)));
                if (placed.intersects(text))
                    faults << QStringLiteral("%1 covers the text \"%2\" of its item in %3")
                                  .arg(Describe(control), item->text().section(QLatin1Char('\n'), 0, 0),
                                       Describe(list));
            }
        }
    }
    return faults;
}

// Each case starts the program, logs in and walks through all windows against a demo server
// process of its own.
class Looks : public TLoginFixture, public testing::WithParamInterface<TLooksCase>
{
protected:
    void SetUp() override
    {
        // The runtime folder is shared by all cases, so it must exist before any of them sets it.
        ASSERT_TRUE(Runtime().isValid());
        // The document dialog's temporary files go to a folder of this test's own.
        qputenv("XDG_RUNTIME_DIR", Runtime().path().toUtf8());
        const TLooksCase& c = GetParam();
        // The desktop's palette as the program finds it at start.
        QApplication::setPalette(c.Dark ? DarkPalette() : QApplication::style()->standardPalette());
        TLoginFixture::SetUp();
        // For example "1024x768-dark" or "500x800-light"; this variant is passed on with each
        // screenshot.
        FVariant = QStringLiteral("%1x%2-%3")
                       .arg(c.Size.width())
                       .arg(c.Size.height())
                       .arg(c.Dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }

    void TearDown() override
    {
        TLoginFixture::TearDown();
        // Done after the base teardown, so the next case starts from the standard palette.
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    /// Brings the window to the size of the case and lets its layout follow. A window that cannot become that
    /// small is a fault; it is looked at in its smallest size.
    void Settle(QWidget* AWindow)
    {
        ASSERT_NE(AWindow, nullptr);
        const QSize size = GetParam().Size;
        // Activating the layout right after the resize makes the window's minimum size reflect its
        // content.
        AWindow->resize(size);
        if (AWindow->layout())
            AWindow->layout()->activate();
        // For example, a window with a minimum width of 600 in a 500x800 case gives 600x800. That
        // size is reported as a fault, and the window is still looked at in it.
        const QSize possible = size.expandedTo(AWindow->minimumSize());
        EXPECT_EQ(possible, size) << Describe(AWindow).toStdString() << " needs at least " << AWindow->minimumWidth()
                                  << "x" << AWindow->minimumHeight();
        // The resize and the show reach the window asynchronously, so the test waits until both
        // have taken effect.
        ASSERT_EVENTUALLY(AWindow->isVisible() && AWindow->size() == possible)
            << Describe(AWindow).toStdString() << " is " << AWindow->width() << "x" << AWindow->height();
        // The layout is activated a second time and pending events are processed, so the grab sees
        // the final geometry.
        if (AWindow->layout())
            AWindow->layout()->activate();
        QCoreApplication::processEvents();
    }

    /// Checks the window as it is now and, in screenshot mode, writes its picture.
    void Look(QWidget* AWindow, const QString& AName)
    {
        SCOPED_TRACE(AName.toStdString());
        const QStringList faults = LookFaults(AWindow);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // Pictures are written only when a screenshot folder is set; the checks run either way.
        if (!ScreenshotDir().isEmpty()) {
            EXPECT_TRUE(SaveScreenshot(AWindow, AName, FVariant));
        }
    }

    void SettleAndLook(QWidget* AWindow, const QString& AName)
    {
        Settle(AWindow);
        Look(AWindow, AName);
    }

    void UseDemoServer() { UseServerPort(FServer.Port()); }

    void UseServerPort(int APort)
    {
        // Starts from the current connection settings, so only the port and the demo credentials
        // change.
        TConnectionSettings connection = Dispatcher().ConnectionSettings();
        connection.Port = APort;
        connection.Username = QStringLiteral("demo");
        connection.Password = QStringLiteral("demo");
        Dispatcher().FluxDispatch(
            std::make_unique<TFluxConnectionSettingsAction>(cActionConnectionSettings, connection));
    }

    QWidget* CurrentContext()
    {
        auto* tabs = MainWindow()->findChild<QStackedWidget*>(QStringLiteral("tabControlMain"));
        // Null when the main window has no "tabControlMain" stack.
        return tabs ? tabs->currentWidget() : nullptr;
    }

    /// Clicks the navigation item of the visible context and waits until the list shows rows.
    void Fill(const char* AItem, const char* AList)
    {
        QWidget* context = CurrentContext();
        ASSERT_NE(context, nullptr);
        auto* menu = context->findChild<QListWidget*>(QStringLiteral("lbMenu"));
        ASSERT_NE(menu, nullptr);
        QListWidgetItem* item = nullptr;
        // There is no break in this loop, so with duplicate names the last matching item is
        // clicked.
        for (int i = 0; i < menu->count(); ++i)
            if (menu->item(i)->data(cNavigationNameRole).toString() == QLatin1String(AItem))
                item = menu->item(i);
        ASSERT_NE(item, nullptr) << AItem;
        // The item is scrolled into view first, so the centre of its rectangle can actually be
        // clicked.
        menu->scrollToItem(item);
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(item).center());
        auto* list = context->findChild<TfamListBase*>(QString::fromLatin1(AList));
        ASSERT_NE(list, nullptr) << AList;
        // Returns only once the list is visible and its table holds at least one row.
        ASSERT_EVENTUALLY(list->isVisible() && list->MemTable()->rowCount() > 0);
    }

    /// Clicks the navigation item of the visible context, sliding the pane open first where it is collapsed.
    void ClickNavigation(const char* AItem)
    {
        // The button is visible only while the pane is collapsed; clicking it slides the pane
        // open.
        auto* show = CurrentContext()->findChild<QToolButton*>(QStringLiteral("btnMultiViewShow"));
        ASSERT_NE(show, nullptr);
        if (show->isVisible())
            QTest::mouseClick(show, Qt::LeftButton);
        auto* menu = CurrentContext()->findChild<QListWidget*>(QStringLiteral("lbMenu"));
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < menu->count(); ++i) {
            QListWidgetItem* item = menu->item(i);
            if (item->data(cNavigationNameRole).toString() == QLatin1String(AItem)) {
                menu->scrollToItem(item);
                QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(item).center());
                return;
            }
        }
        // Reached only when no item carries the name.
        FAIL() << AItem;
    }

    /// The contacts list while it waits, after the server could not be reached, and when nothing matches.
    void LookAtListStates()
    {
        auto* list = CurrentContext()->findChild<TfamListBase*>(QStringLiteral("famListContacts"));
        ASSERT_NE(list, nullptr);
        // A server that listens but never answers, so the request stays pending and the list stays
        // in its loading state.
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        const int port = silent.serverPort();
        UseServerPort(port);
        ClickNavigation("lbiLastRecentlyUsed");
        ASSERT_EVENTUALLY(list->StateView()->State() == TViewState::vsLoading);
        Look(MainWindow(), QStringLiteral("main-list-loading"));
        silent.close();
        // The request that waits goes with the old connection.
        UseServerPort(port);
        ClickNavigation("lbiFavorites");
        // Waits for both the list's failed state and the dispatcher's unreachable flag.
        ASSERT_EVENTUALLY(list->StateView()->State() == TViewState::vsFailed && Dispatcher().ServerUnreachable());
        Look(MainWindow(), QStringLiteral("main-list-unreachable"));
        UseDemoServer();
        ClickNavigation("lbiSearch");
        auto* search = CurrentContext()->findChild<QLineEdit*>(QStringLiteral("editSearch"));
        ASSERT_NE(search, nullptr);
        // A search term the demo data has no match for, so the list ends up empty.
        QTest::keyClicks(search, QStringLiteral("Zeppelin"));
        QTest::keyClick(search, Qt::Key_Return);
        ASSERT_EVENTUALLY(list->StateView()->State() == TViewState::vsEmpty);
        Look(MainWindow(), QStringLiteral("main-list-empty"));
    }

    /// The context of the tab with its list filled; in navigation-pane mode also with the pane slid open.
    void LookAtContext(const char* ATab, const char* AItem, const char* AList, const QString& AName)
    {
        SCOPED_TRACE(ATab);
        // The workplace has no button of its own and is reached with Ctrl+1, which needs the main
        // window to be active.
        if (QLatin1String(ATab) == QLatin1String("tabWorkplace")) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(MainWindow()));
            QTest::keyClick(MainWindow(), Qt::Key_1, Qt::ControlModifier);
        } else {
            Click(MainWindow(), QLatin1String(ATab) == QLatin1String("tabWorkflow")     ? "btnMainWorkflow"
                                : QLatin1String(ATab) == QLatin1String("tabReferences") ? "btnMainReferences"
                                                                                        : "btnMainContacts");
        }
        ASSERT_EVENTUALLY(CurrentContext() && CurrentContext()->objectName() == QLatin1String(ATab));
        auto* show = CurrentContext()->findChild<QToolButton*>(QStringLiteral("btnMultiViewShow"));
        ASSERT_NE(show, nullptr);
        // Only in navigation-pane mode: the open pane is looked at under the "-pane" suffix before
        // the list is filled.
        if (show->isVisible()) {
            QTest::mouseClick(show, Qt::LeftButton);
            QCoreApplication::processEvents();
            Look(MainWindow(), AName + QStringLiteral("-pane"));
        }
        // A null item looks at the context without filling a list.
        if (AItem)
            Fill(AItem, AList);
        QCoreApplication::processEvents();
        Look(MainWindow(), AName);
    }

    /// Opens an object dialog, waits for its data and looks at it.
    template <typename TDialog> void LookAtObject(int32_t ABoldId, const QList<int32_t>& AList, const QString& AName)
    {
        SCOPED_TRACE(AName.toStdString());
        // A QPointer becomes null if the dialog deletes itself on close, which the final wait
        // allows for.
        QPointer<TfrmDialogEditBase> dialog =
            TfrmDialogEditBase::Show<TDialog>(FModules->Services(), MainWindow(), ABoldId, AList);
        // Waits until the dialog's table holds at least one record.
        ASSERT_EVENTUALLY(dialog && dialog->MemTable()->RecordCount() > 0);
        SettleAndLook(dialog, AName);
        // Compiled only for the document dialog, the one with a share button.
        if constexpr (std::is_same_v<TDialog, TfrmDialogEditDocument>) {
            // The share button's menu over the dialog.
            auto* document = static_cast<TfrmDialogEditDocument*>(dialog.data());
            QTest::mouseClick(document->ShareButton(), Qt::LeftButton);
            ASSERT_EVENTUALLY(document->ShareButton()->ShareMenu()->IsOpen());
            Look(dialog, AName + QStringLiteral("-share"));
            // The share menu is hidden before the dialog is closed.
            document->ShareButton()->ShareMenu()->hide();
        }
        dialog->close();
        // The dialog is gone or hidden.
        ASSERT_EVENTUALLY(!dialog || !dialog->isVisible());
    }

    /// Opens a selection dialog, waits for its first level and looks at it.
    template <typename TDialog> void LookAtSelection(const QString& ATitle, const QString& AName)
    {
        SCOPED_TRACE(AName.toStdString());
        QPointer<TfrmDialogSelectTree> dialog =
            TfrmDialogSelectBase::Show<TDialog>(FModules->Services(), MainWindow(), ATitle);
        // Waits until the first level of the selection list holds at least one record.
        ASSERT_EVENTUALLY(dialog && dialog->List()->MemTable()->RecordCount() > 0);
        SettleAndLook(dialog, AName);
        dialog->close();
        ASSERT_EVENTUALLY(!dialog || !dialog->isVisible());
    }

    /// Opens the main menu and clicks its item, as the user does.
    void ClickMainMenuItem(const char* AName)
    {
        Click(MainWindow(), "btnMainMenu");
        ASSERT_EVENTUALLY(MainWindow()->PopupMainMenu()->isVisible());
        QListWidgetItem* item = MainWindow()->MainMenuItem(QString::fromLatin1(AName));
        ASSERT_NE(item, nullptr) << AName;
        QListWidget* list = item->listWidget();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        // Clicking the item must also close the popup menu.
        ASSERT_EVENTUALLY(!MainWindow()->PopupMainMenu()->isVisible());
    }

    // One demo server process per case; the test checks that it runs before it uses it.
    TDemoServerProcess FServer;
    /// One runtime folder for every case of the process: the engine keeps its lock files there from its first
    /// attachment on, as the program does for its whole run.
    static QTemporaryDir& Runtime()
    {
        static QTemporaryDir folder;
        return folder;
    }
    // The size and palette part of the screenshot names, set in SetUp.
    QString FVariant;
};

TEST_P(Looks, EveryWindowShowsItsTextsWholeAndReadable)
{
    ASSERT_TRUE(FServer.Running());
    // The style is chosen before the first window is made, so the password and login windows
    // already use it.
    TSettings settings = Dispatcher().Settings();
    settings.UseStyle = GetParam().Sterling;
    Dispatcher().FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionSettings, settings));

    // First start: the password window, then the login window.
    Flow().CreateForms();
    TfrmPasswordChangeReset* create = Flow().CurrentPasswordWindow();
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(Style().StyleName(), GetParam().Sterling ? QStringLiteral("Sterling") : QStringLiteral("Default"));
    SettleAndLook(create, QStringLiteral("password-create"));
    SubmitPasswordWindow(cGoodPassword, cGoodPassword);
    ASSERT_EVENTUALLY(VisibleLoginWindows() == 1);
    SettleAndLook(Flow().CurrentLoginWindow(), QStringLiteral("login"));
    EnterPassword(cGoodPassword);
    ASSERT_NE(MainWindow(), nullptr);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    // Connects only after login, once the main window exists.
    UseDemoServer();
    // The settings live in the database opened by the login; the style is chosen there again.
    Dispatcher().FluxDispatch(std::make_unique<TFluxSettingsAction>(cActionSettings, settings));
    // Makes the program apply the style anew; the wait below confirms it took effect.
    Dispatcher().FluxDispatch(std::make_unique<TFluxAction>(NewGuidString(), cActionStyleChanged, QString()));
    ASSERT_EVENTUALLY(Style().UsesSterling() == GetParam().Sterling);

    // The main window shown again at the size, as after an unlock: the navigation mode follows the width.
    MainWindow()->hide();
    MainWindow()->resize(GetParam().Size);
    MainWindow()->show();
    Settle(MainWindow());
    // The workplace has no button; the keyboard reaches it while no popup has taken the focus yet.
    LookAtContext("tabWorkplace", nullptr, nullptr, QStringLiteral("main-workplace"));
    // The context made at the first show keeps its mode; the menu item twice gives every context the mode of the
    // width, as a first show at this width would.
    const TMultiViewMode mode = MainWindow()->MultiViewMode();
    // Switching twice must end in the mode it started in, and that mode must match the width
    // threshold.
    ClickMainMenuItem("lbiMainMenuSwitchNavigationPane");
    ClickMainMenuItem("lbiMainMenuSwitchNavigationPane");
    ASSERT_EQ(MainWindow()->MultiViewMode(), mode);
    EXPECT_EQ(mode, GetParam().Size.width() < TfrmMain::cNavigationPaneWidth ? TMultiViewMode::NavigationPane
                                                                             : TMultiViewMode::Panel);
    LookAtContext("tabWorkflow", "lbiInbox", "famListWorkflows", QStringLiteral("main-workflow"));
    LookAtContext("tabReferences", "lbiFavorites", "famListFolderObjects", QStringLiteral("main-references"));
    // A failed automatic sync stands in the status bar, shortened where the window is narrow.
    MainWindow()->ShowStatusNotice(QStringLiteral("Die automatische Adressbuch-Synchronisierung ist fehlgeschlagen: "
                                                  "Der Server ist nicht erreichbar (Verbindung abgelehnt)."));
    LookAtContext("tabContacts", "lbiFavorites", "famListContacts", QStringLiteral("main-contacts"));
    MainWindow()->ShowStatusNotice(QString());
    LookAtListStates();
    Click(MainWindow(), "btnMainMenu");
    ASSERT_EVENTUALLY(MainWindow()->PopupMainMenu()->isVisible());
    Look(MainWindow(), QStringLiteral("main-menu"));
    Look(MainWindow()->PopupMainMenu(), QStringLiteral("popup-menu"));
    MainWindow()->PopupMainMenu()->hide();

    // The settings dialog, each of its tabs.
    ClickMainMenuItem("lbiMainMenuSettings");
    QPointer<TfrmDialogSettings> settingsDialog;
    // The pointer is assigned inside the wait, so the dialog found is the one that became visible.
    ASSERT_EVENTUALLY((settingsDialog = MainWindow()->findChild<TfrmDialogSettings*>()) && settingsDialog->isVisible());
    Settle(settingsDialog);
    auto* settingsTabs = settingsDialog->findChild<QTabWidget*>(QStringLiteral("tcSettings"));
    ASSERT_NE(settingsTabs, nullptr);
    for (int i = 0; i < settingsTabs->count(); ++i) {
        QTabBar* bar = settingsTabs->tabBar();
        // Each tab is reached by clicking the tab bar; the index check makes sure the click
        // landed.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        ASSERT_EQ(settingsTabs->currentIndex(), i);
        QCoreApplication::processEvents();
        // The screenshot name uses the tab page's object name from its 12th character on.
        Look(settingsDialog, QStringLiteral("dialog-settings-") + settingsTabs->widget(i)->objectName().mid(11));
    }
    QTest::mouseClick(settingsDialog->ButtonCancel(), Qt::LeftButton);
    ASSERT_EVENTUALLY(!settingsDialog || !settingsDialog->isVisible());

    // The ids are records of the demo data; the list holds the records the dialog can step
    // between.
    LookAtObject<TfrmDialogEditWorkflow>(3001, {3001, 3002}, QStringLiteral("dialog-workflow"));
    LookAtObject<TfrmDialogEditFollowup>(4001, {4001, 4002}, QStringLiteral("dialog-followup"));
    LookAtObject<TfrmDialogEditPerson>(1001, {1001, 2001}, QStringLiteral("dialog-person"));
    LookAtObject<TfrmDialogEditCompany>(2001, {1001, 2001}, QStringLiteral("dialog-company"));
    LookAtObject<TfrmDialogEditAddress>(5001, {5001}, QStringLiteral("dialog-address"));
    LookAtObject<TfrmDialogEditBriefcase>(7001, {7001}, QStringLiteral("dialog-briefcase"));
    LookAtObject<TfrmDialogEditDocument>(6001, {6001, 6003}, QStringLiteral("dialog-document"));
    LookAtSelection<TfrmDialogSelectFolders>(QStringLiteral("Aktenzeichen auswählen"),
                                             QStringLiteral("select-folders"));
    LookAtSelection<TfrmDialogSelectCategories>(QStringLiteral("Kategorie auswählen"),
                                                QStringLiteral("select-categories"));

    Flow().ShowPasswordChangeDialog(TLoginResetMode::ChangePassword);
    TfrmPasswordChangeReset* change = Flow().CurrentPasswordWindow();
    SettleAndLook(change, QStringLiteral("password-change"));
    // The change window is cancelled, so the password stays the same for the unlock below.
    Click(change, "btnAppPasswordCancel");

    // Locking hides the main window and shows the login window, which is looked at as the lock
    // window.
    Flow().ShowLockDialog();
    ASSERT_EVENTUALLY(!MainWindow()->isVisible());
    SettleAndLook(Flow().CurrentLoginWindow(), QStringLiteral("lock"));
    EnterPassword(cGoodPassword);
    ASSERT_EVENTUALLY(MainWindow()->isVisible());
    // No message box may have come up during the whole walk.
    EXPECT_TRUE(TMessageDialogs::ShownMessages().isEmpty())
        << TMessageDialogs::ShownMessages().join(QLatin1Char('\n')).toStdString();
}

// All eight combinations of style, palette and size: 1024x768 is the wide screen and 500x800 the
// narrow one.
INSTANTIATE_TEST_SUITE_P(Windows, Looks,
                         testing::Values(TLooksCase{"SterlingWideLight", true, false, QSize(1024, 768)},
                                         TLooksCase{"SterlingWideDark", true, true, QSize(1024, 768)},
                                         TLooksCase{"SterlingNarrowLight", true, false, QSize(500, 800)},
                                         TLooksCase{"SterlingNarrowDark", true, true, QSize(500, 800)},
                                         TLooksCase{"DefaultWideLight", false, false, QSize(1024, 768)},
                                         TLooksCase{"DefaultWideDark", false, true, QSize(1024, 768)},
                                         TLooksCase{"DefaultNarrowLight", false, false, QSize(500, 800)},
                                         TLooksCase{"DefaultNarrowDark", false, true, QSize(500, 800)}),
                         [](const testing::TestParamInfo<TLooksCase>& AInfo) { return std::string(AInfo.param.Name); });

/// The checks themselves find the faults they are for.
struct TFaultCase
{
    const char* Name;
    std::function<void(QWidget* AWindow)> Build;
    // An empty Fault means the window must show no fault at all; otherwise some fault line must
    // contain this text.
    QString Fault;
};

class LookChecks : public testing::TestWithParam<TFaultCase>
{
};

TEST_P(LookChecks, FindTheFault)
{
    QWidget window;
    // Uses the standard light palette, so the outcome does not depend on the palette a Looks case
    // left behind.
    window.setPalette(QApplication::style()->standardPalette());
    window.resize(300, 120);
    GetParam().Build(&window);
    window.show();
    // The window must be exposed before it is grabbed, or the picture would not show the drawn
    // content.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QStringList faults = LookFaults(&window);
    if (GetParam().Fault.isEmpty()) {
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    } else {
        EXPECT_TRUE(faults.join(QLatin1Char('\n')).contains(GetParam().Fault))
            << faults.join(QLatin1Char('\n')).toStdString();
    }
}

QLabel* AddLabel(QWidget* AWindow, const QString& AText, const QRect& AGeometry)
{
    auto* label = new QLabel(AText, AWindow);
    // Every test label has the same name, so the expected fault text can name it.
    label->setObjectName(QStringLiteral("lblTest"));
    label->setGeometry(AGeometry);
    return label;
}

// In the 300x120 window: the CutOff label is 40 px wide, the OutsideTheWindow label spans x 260 to
// 460, and the faint text differs only slightly from its background.
INSTANTIATE_TEST_SUITE_P(
    Faults, LookChecks,
    testing::Values(
        TFaultCase{"Readable", [](QWidget* W) { AddLabel(W, QStringLiteral("Kennwort"), QRect(10, 10, 200, 30)); },
                   QString()},
        TFaultCase{"CutOff",
                   [](QWidget* W) { AddLabel(W, QStringLiteral("Einstellungen ändern"), QRect(10, 10, 40, 30)); },
                   QStringLiteral("lblTest \"Einstellungen ändern\": text cut off")},
        TFaultCase{"OutsideTheWindow",
                   [](QWidget* W) { AddLabel(W, QStringLiteral("Kennwort"), QRect(260, 10, 200, 30)); },
                   QStringLiteral("outside the visible area")},
        TFaultCase{"Faint",
                   [](QWidget* W) {
                       QLabel* label = AddLabel(W, QStringLiteral("Kennwort"), QRect(10, 10, 200, 30));
                       QPalette palette = label->palette();
                       // The text colour is the window colour darkened only a little, so the
                       // measured contrast stays far below 3.
                       palette.setColor(QPalette::WindowText, palette.color(QPalette::Window).darker(115));
                       label->setPalette(palette);
                   },
                   QStringLiteral("contrast")},
        TFaultCase{"ItemTextCovered",
                   [](QWidget* W) {
                       auto* list = new QListWidget(W);
                       list->setGeometry(0, 0, 300, 120);
                       auto* item = new QListWidgetItem(QStringLiteral("Bemerkung"), list);
                       // An item 100 px tall; the plain-text edit set as its widget covers the
                       // whole item, the item's own text included.
                       item->setSizeHint(QSize(0, 100));
                       auto* memo = new QPlainTextEdit;
                       memo->setObjectName(QStringLiteral("memoTest"));
                       list->setItemWidget(item, memo);
                   },
                   QStringLiteral("memoTest covers the text \"Bemerkung\"")},
        TFaultCase{"ButtonCutOff",
                   [](QWidget* W) {
                       auto* button = new QPushButton(QStringLiteral("Adressbuch-Synchronisierung"), W);
                       button->setObjectName(QStringLiteral("btnTest"));
                       // A 60 px wide button cannot hold this text, so the button branch of the
                       // width check must report it.
                       button->setGeometry(10, 10, 60, 30);
                   },
                   QStringLiteral("btnTest \"Adressbuch-Synchronisierung\": text cut off")}),
    [](const testing::TestParamInfo<TFaultCase>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
