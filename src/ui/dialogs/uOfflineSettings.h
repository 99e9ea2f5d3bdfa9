#pragma once

#include <QObject>

class IAnswerCache;
class QListWidget;
class QListWidgetItem;
class QSpinBox;
class QToolButton;

/// The settings dialog's rows for the offline copies: the bound "Offline-Speicher" in MB, and with the size used
/// "Offline-Daten löschen" (after a question whose default is "Nein"). It reads and changes the copies only
/// through the dispatcher's store; without one (or before the first login) the rows are disabled.
class TOfflineSettings : public QObject
{
    Q_OBJECT

public:
    TOfflineSettings(QWidget* AOwner, QListWidget* AListBox, IAnswerCache* ACache);

    /// Shows the stored bound and the size used.
    void Load();
    /// Stores the bound when it was changed.
    void Save();

    [[nodiscard]] static QString UsedText(qint64 ABytes);
    /// The detail line of "Offline-Daten löschen": the size used.
    [[nodiscard]] static QString UsedDetail(qint64 ABytes);

private:
    void ClearCopies();
    void ShowUsed();

    IAnswerCache* FCache;
    QSpinBox* FSpinLimit = nullptr;
    QListWidgetItem* FItemClear = nullptr;
    QToolButton* FBtnClear = nullptr;
    int FLoadedLimitMB = -1;
};
