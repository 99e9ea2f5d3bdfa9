#include "dStyle.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QWidget>

#include <memory>

namespace {
const char* const cStyleLookupProperty = "styleLookup";
const char* const cStyleNameProperty = "styleName";

QString ReadSheet(const QString& AResource)
{
    QFile file(AResource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

/// The fixed palette of the full style: light surfaces and dark text whatever the desktop uses, so the
/// sheet's colours and the palette-drawn parts (list items, edits) always match.
QPalette SterlingPalette()
{
    QPalette palette;
    const QColor window(0xF3, 0xF5, 0xF8);
    const QColor text(0x1C, 0x27, 0x33);
    const QColor base(0xFF, 0xFF, 0xFF);
    const QColor accent(0x1F, 0x5F, 0x9E);
    const QColor muted(0x8A, 0x94, 0xA0);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0xEC, 0xF0, 0xF5));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0xE4, 0xE9, 0xEF));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, base);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, base);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFB, 0xE6));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::Light, base);
    palette.setColor(QPalette::Midlight, QColor(0xE4, 0xE9, 0xEF));
    palette.setColor(QPalette::Mid, QColor(0xC5, 0xCD, 0xD6));
    palette.setColor(QPalette::Dark, QColor(0x9A, 0xA5, 0xB1));
    palette.setColor(QPalette::Shadow, QColor(0x50, 0x5A, 0x66));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, muted);
    return palette;
}
} // namespace

// Outside any namespace: the resource initialiser is declared where the macro stands.
static void InitStyleResources()
{
    // The sheets live in this static library; its resource initialiser must run explicitly.
    static const bool done = [] {
        Q_INIT_RESOURCE(styles);
        return true;
    }();
    Q_UNUSED(done)
}

TdmStyle::TdmStyle(QObject* AOwner)
    : QObject(AOwner)
{
    setObjectName(QStringLiteral("dmStyle"));
    InitStyleResources();
}

TdmStyle::~TdmStyle() = default;

void TdmStyle::SetStyle(QWidget* AForm, bool AUseStyle)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app && (!FApplied || FSterling != AUseStyle)) {
        if (!FApplied)
            FDesktopPalette = QApplication::palette();
        // The palette first: the sheet is polished against it.
        QApplication::setPalette(AUseStyle ? SterlingPalette() : FDesktopPalette);
        app->setStyleSheet(StyleSheet(AUseStyle));
        FApplied = true;
        FSterling = AUseStyle;
    }
    if (AForm)
        AForm->setProperty(cStyleNameProperty, AUseStyle ? QStringLiteral("Sterling") : QStringLiteral("Default"));
}

QString TdmStyle::StyleName() const
{
    return FApplied && FSterling ? QStringLiteral("Sterling") : QStringLiteral("Default");
}

QString TdmStyle::StyleNameOf(const QWidget* AWidget)
{
    const QWidget* window = AWidget ? AWidget->window() : nullptr;
    const QString name = window ? window->property(cStyleNameProperty).toString() : QString();
    return name.isEmpty() ? QStringLiteral("Default") : name;
}

QString TdmStyle::StyleSheet(bool ASterling)
{
    InitStyleResources();
    return ReadSheet(ASterling ? QStringLiteral(":/styles/sterling.qss") : QStringLiteral(":/styles/default.qss"));
}

void TdmStyle::SetStyleLookup(QWidget* AWidget, const QString& AStyleLookup)
{
    if (!AWidget || AWidget->property(cStyleLookupProperty).toString() == AStyleLookup)
        return;
    AWidget->setProperty(cStyleLookupProperty, AStyleLookup);
    // A sheet selecting on a dynamic property sees a change only after the widget is polished again.
    AWidget->style()->unpolish(AWidget);
    AWidget->style()->polish(AWidget);
    AWidget->update();
}

QString TdmStyle::StyleLookup(const QWidget* AWidget)
{
    return AWidget ? AWidget->property(cStyleLookupProperty).toString() : QString();
}
