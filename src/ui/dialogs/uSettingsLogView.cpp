/*
 * Runs the log tab of the settings dialog. On construction the list is filled with the lines
 * logged so far, each with its time, and an observer is registered that queues each later line to
 * the GUI thread. Clearing raises a generation counter, so lines queued before the clear are
 * dropped. A resize filter recomputes the wrapped height of every line. The share button gets the
 * list's text as a temporary file that is removed after sharing. The destructor removes the
 * observer before anything else.
 */
#include "uSettingsLogView.h"

#include "widgets/uMessageDialogs.h"

#include "core/uSupport.h"
#include "device/uFileActions.h"
#include "widgets/dResources.h"
#include "widgets/uFormLayout.h"
#include "widgets/uShareButton.h"

#include "ui_fDialogSettings.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QListWidget>
#include <QTime>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int cIconLog = 5;
constexpr int cIconLogClear = 69;
// The lowest height of a log line, in pixels, used by LogItemHeight.
constexpr int cLogItemHeight = 30;
// The font size of the list, in pixels, which LogItemHeight measures with.
constexpr int cLogTextSize = 13;
} // namespace

TSettingsLogView::TSettingsLogView(Ui::TfrmDialogSettings& AForm, TdmMain& ADispatcher, IDesktopOpener& ADesktop)
    : FList(AForm.lvSettingsLog)
{
    connect(AForm.actSettingsLogClear, &QAction::triggered, this, &TSettingsLogView::actSettingsLogClearExecute);
    connect(AForm.actSettingsLogToEnd, &QAction::triggered, this, &TSettingsLogView::actSettingsLogToEndExecute);
    AForm.actSettingsLogClear->setIcon(TdmResources::Icon(TdmResources::ImageIndex(cIconLogClear)));
    AForm.btnSettingsLogClear->setDefaultAction(AForm.actSettingsLogClear);
    AForm.btnSettingsLogToEnd->setDefaultAction(AForm.actSettingsLogToEnd);
    AForm.btnSettingsLogToEnd->setArrowType(Qt::DownArrow);
    AForm.btnSettingsLogClear->setFixedWidth(ToolButtonWidth(AForm.btnSettingsLogClear->width()));
    AForm.btnSettingsLogToEnd->setFixedWidth(ToolButtonWidth(AForm.btnSettingsLogToEnd->width()));
    // The share button asks for its file only when it is used; RequestLogFile writes it then.
    FShareButton = new TFileShareButton(ADispatcher, ADesktop, AForm.toolbarSettingsLog,
                                        [this](QString& AFullName, QString& AFileDesc, bool& ADeleteSourceAfterAction) {
                                            RequestLogFile(AFullName, AFileDesc, ADeleteSourceAfterAction);
                                        });
    AForm.toolbarSettingsLog->layout()->addWidget(FShareButton);

    QFont font = FList->font();
    font.setPixelSize(cLogTextSize);
    FList->setFont(font);
    // Wrapped lines differ in height, so each item keeps its own size hint.
    FList->setUniformItemSizes(false);
    const QList<TLoggedLine> lines = LoggedLinesWithTimes();
    for (const TLoggedLine& line : lines)
        AddLogLine(line.Time, line.Text);
    // Lines logged on other threads arrive here on the GUI thread; those from before a clear are dropped.
    FLogObserver = AddLogObserver([this](const QString& ALine) {
        // The generation is read on the logging thread, at the time of logging, which is why the
        // counter is atomic.
        const int generation = FLogGeneration.load();
        // The observer runs as the line is logged; the line reaches the list a moment later.
        const QTime time = QTime::currentTime();
        // With this object as context, the call runs on the object's thread, and Qt drops it if
        // the object has been destroyed before then.
        QMetaObject::invokeMethod(
            this,
            [this, time, ALine, generation] {
                // Example: a line captured at generation 0, followed by a clear that raises the
                // counter to 1, is not shown.
                if (generation == FLogGeneration.load())
                    AddLogLine(time, ALine);
            },
            Qt::QueuedConnection);
    });
    // Each line is laid out for the list's width, also when the list was hidden behind another tab.
    FList->installEventFilter(this);
}

TSettingsLogView::~TSettingsLogView()
{
    // Removing the observer first stops new lines from being queued while the members are torn
    // down.
    RemoveLogObserver(FLogObserver);
    // The share button wipes the copy of the log it made.
    delete FShareButton;
}

QIcon TSettingsLogView::LogIcon()
{
    return TdmResources::Icon(TdmResources::ImageIndex(cIconLog));
}

bool TSettingsLogView::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FList && AEvent->type() == QEvent::Resize)
        LayoutLog();
    return QObject::eventFilter(AWatched, AEvent);
}

void TSettingsLogView::actSettingsLogClearExecute()
{
    TMessageDialogs::ConfirmYesNo(QStringLiteral("Soll das Protokoll geleert werden?"), TMsgDlgType::mtConfirmation,
                                  [this] {
                                      // The counter is raised before the list is emptied, so lines
                                      // already queued from before this point are dropped.
                                      ++FLogGeneration;
                                      FList->clear();
                                      ClearLoggedLines();
                                  },
                                  {});
}

void TSettingsLogView::actSettingsLogToEndExecute()
{
    if (FList->count() == 0)
        return;
    FList->setCurrentRow(FList->count() - 1);
    FList->scrollToBottom();
}

void TSettingsLogView::AddLogLine(const QTime& ATime, const QString& ALine)
{
    // The list keeps at most cLogMemoryLines lines, and the oldest one goes first; takeItem hands
    // the item back, so it is deleted here.
    if (FList->count() >= cLogMemoryLines)
        delete FList->takeItem(0);
    // Example: "08:15:02  connected", with two spaces between time and text.
    const QString text = ATime.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + ALine;
    auto* item = new QListWidgetItem(LogIcon(), text, FList);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setSizeHint(QSize(0, LogItemHeight(text)));
}

int TSettingsLogView::LogItemHeight(const QString& AText) const
{
    // Long log lines wrap; each keeps at least the item height.
    const int textWidth = std::max(100, FList->viewport()->width() - FList->iconSize().width() - 16);
    const QRect bounds =
        QFontMetrics(FList->font()).boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, AText);
    // Eight pixels of padding are added; a one-row text 16 pixels high gives 24, which is raised
    // to 30.
    return std::max(cLogItemHeight, bounds.height() + 8);
}

void TSettingsLogView::LayoutLog()
{
    // Each resize measures every line again, up to the line cap.
    for (int row = 0; row < FList->count(); ++row)
        FList->item(row)->setSizeHint(QSize(0, LogItemHeight(FList->item(row)->text())));
}

void TSettingsLogView::RequestLogFile(QString& AFullName, QString& AFileDesc, bool& ADeleteSourceAfterAction)
{
    QStringList lines;
    for (int row = 0; row < FList->count(); ++row)
        lines << FList->item(row)->text();
    AFullName = ReserveOwnerOnlyFile(GetTempDataPath(), QStringLiteral("Quenor-Protokoll.txt"));
    // The lines are joined by newlines, with one newline at the end, and written as UTF-8.
    WriteFileData(AFullName, lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    AFileDesc = QStringLiteral("Quenor-Protokoll");
    // The share button deletes the file after its action.
    ADeleteSourceAfterAction = true;
}
