#pragma once

#include "widgets/uShareButton.h"

#include <QObject>
#include <QPointer>

#include <atomic>

class IDesktopOpener;
class QIcon;
class QListWidget;
class QTime;
class TdmMain;

namespace Ui {
class TfrmDialogSettings;
}

/// The log tab of the settings dialog. Its list shows the lines this run has logged, each after the time it
/// was logged at, and takes those logged later, from any thread; "Log löschen" empties list and log after asking, "Ans
/// Ende des Logs" shows the last line, and the share button hands the lines out as a text file.
class TSettingsLogView : public QObject
{
    Q_OBJECT

public:
    /// Takes over the log tab of the form: its list, its toolbar and the two actions of the toolbar.
    TSettingsLogView(Ui::TfrmDialogSettings& AForm, TdmMain& ADispatcher, IDesktopOpener& ADesktop);
    ~TSettingsLogView() override;

    /// The image of the log, on its tab and on each line.
    [[nodiscard]] static QIcon LogIcon();

    [[nodiscard]] TFileShareButton* ShareButton() const { return FShareButton; }
    /// Fits the height of each line to the list's width; the list's own resizes do it anyway.
    void LayoutLog();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void actSettingsLogClearExecute();
    void actSettingsLogToEndExecute();
    void AddLogLine(const QTime& ATime, const QString& ALine);
    [[nodiscard]] int LogItemHeight(const QString& AText) const;
    void RequestLogFile(QString& AFullName, QString& AFileDesc, bool& ADeleteSourceAfterAction);

    QListWidget* const FList;
    // The toolbar owns the button; it may be gone before this view is.
    QPointer<TFileShareButton> FShareButton;
    int FLogObserver = 0;
    /// Counts the clears of the list; a line logged before the last clear is not shown.
    std::atomic<int> FLogGeneration{0};
};
