#pragma once

#include <QDateTime>
#include <QLabel>

/// The line that tells the user a list or dialog shows its offline copy because the server cannot be reached:
/// "Offline – Stand vom 17.12.2026 09:12". Hidden while the shown data is fresh.
class TOfflineNotice : public QLabel
{
    Q_OBJECT

public:
    explicit TOfflineNotice(QWidget* AParent);

    /// Shows the notice for a copy of AStoredAt; an invalid time hides it.
    void ShowStoredAt(const QDateTime& AStoredAt);
    [[nodiscard]] const QDateTime& StoredAt() const { return FStoredAt; }

    [[nodiscard]] static QString NoticeText(const QDateTime& AStoredAt);

private:
    QDateTime FStoredAt;
};
