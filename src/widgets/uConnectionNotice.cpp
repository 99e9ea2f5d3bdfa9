/*
 * Shows a bar that mirrors the dispatcher's unreachable-server state. The constructor builds the
 * label and an optional settings button, connects ServerReachabilityChanged to Update and calls
 * Update once. Update copies the text, the tool tip and the visibility from the dispatcher, so the
 * notice holds no state of its own apart from the settings callback.
 */
#include "uConnectionNotice.h"

#include "app/dMain.h"
#include "core/uHtmlReducer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TConnectionNotice::TConnectionNotice(TdmMain& ADispatcher, std::function<void()> AOpenSettings, QWidget* AParent)
    : QFrame(AParent)
    , FDispatcher(ADispatcher)
    , FOpenSettings(std::move(AOpenSettings))
{
    setObjectName(QStringLiteral("frameConnectionNotice"));
    setAttribute(Qt::WA_StyledBackground);
    setFrameShape(QFrame::StyledPanel);
    // A screen reader announces the notice when it appears, as a status message.
    setAccessibleName(QStringLiteral("Verbindungshinweis"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 6, 4);
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("lblConnectionNotice"));
    FLabel->setTextFormat(Qt::PlainText);
    FLabel->setWordWrap(true);
    layout->addWidget(FLabel, 1);
    FBtnSettings = new QPushButton(QStringLiteral("Verbindungseinstellungen…"), this);
    FBtnSettings->setObjectName(QStringLiteral("btnConnectionSettings"));
    // The button appears only when a callback exists; SetOpenSettings keeps this in step when the
    // callback changes later.
    FBtnSettings->setVisible(static_cast<bool>(FOpenSettings));
    layout->addWidget(FBtnSettings);
    connect(FBtnSettings, &QPushButton::clicked, this, [this] {
        // The callback is read at click time, so a later SetOpenSettings takes effect without
        // reconnecting the signal.
        if (FOpenSettings)
            FOpenSettings();
    });
    connect(&FDispatcher, &TdmMain::ServerReachabilityChanged, this, &TConnectionNotice::Update);
    // Without this first call the bar would keep an empty label and its default visibility until
    // the dispatcher next signals a change.
    Update();
}

TConnectionNotice::~TConnectionNotice() = default;

QString TConnectionNotice::Text() const
{
    return FLabel->text();
}

void TConnectionNotice::SetOpenSettings(std::function<void()> AOpenSettings)
{
    FOpenSettings = std::move(AOpenSettings);
    FBtnSettings->setVisible(static_cast<bool>(FOpenSettings));
}

void TConnectionNotice::Update()
{
    FLabel->setText(FDispatcher.UnreachableText());
    const QString detail = FDispatcher.UnreachableDetail();
    // An empty detail clears the tool tip instead of showing an empty one.
    setToolTip(detail.isEmpty() ? QString() : PlainToolTip(detail));
    setVisible(FDispatcher.ServerUnreachable());
}
