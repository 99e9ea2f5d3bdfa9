#include "uOfflineNotice.h"

TOfflineNotice::TOfflineNotice(QWidget* AParent)
    : QLabel(AParent)
{
    setObjectName(QStringLiteral("lblOfflineNotice"));
    setProperty("styleLookup", QStringLiteral("offlinenoticelabel"));
    setWordWrap(true);
    setContentsMargins(8, 4, 8, 4);
    // Not a style of its own in every style sheet: the palette's tool tip colours stand out in all of them.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    hide();
}

QString TOfflineNotice::NoticeText(const QDateTime& AStoredAt)
{
    return QStringLiteral("Offline – Stand vom %1").arg(AStoredAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
}

void TOfflineNotice::ShowStoredAt(const QDateTime& AStoredAt)
{
    FStoredAt = AStoredAt;
    if (!AStoredAt.isValid()) {
        hide();
        clear();
        return;
    }
    setText(NoticeText(AStoredAt));
    setAccessibleName(text());
    show();
}
