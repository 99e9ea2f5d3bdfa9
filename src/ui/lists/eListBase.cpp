/*
 * Builds the list frame base: a toolbar with sort selector, filter field and buttons, an offline
 * notice, an item view over a memory table, and a state view standing in for the rows while
 * loading, failed or empty. Render and RenderAnswer load dataset streams into the table; the
 * view's delegate then asks GetItemContent, and through it the subclass's FillItem, for each row's
 * texts and icon. The table's current row and the view's selection follow each other, with
 * FSyncingSelection stopping the echo. The sort choice is read from and written to the UI state
 * under the frame's object name.
 */
#include "eListBase.h"

#include "app/dMain.h"
#include "app/uStoreEvents.h"
#include "app/uUiStateStore.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "net/uDatasetStream.h"
#include "uBoldObjects.h"
#include "uListFilterField.h"
#include "widgets/dResources.h"
#include "widgets/uOfflineNotice.h"
#include "widgets/uStateView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The bar is as tall as a tool button, so the buttons fill it without vertical margin.
constexpr int cToolbarHeight = 40;
constexpr int cToolButtonSize = 40;
constexpr int cToolIconSize = 24;

// Gives every toolbar button the same fixed 40x40 size with a 24-pixel icon, shown as icon only
// and flat until hovered.
void SetupToolButton(QToolButton* AButton, const QString& AName, const QString& AStyle)
{
    AButton->setObjectName(AName);
    AButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    AButton->setFixedSize(cToolButtonSize, cToolButtonSize);
    AButton->setIconSize(QSize(cToolIconSize, cToolIconSize));
    AButton->setAutoRaise(true);
    // The name of the look the style gives the button.
    AButton->setProperty("styleLookup", AStyle);
}
// Suffixes added to a column name to form both the table's index field string and the stored sort
// order: "Name" descending becomes "Name:DN", ascending "Name:N".
const QString cDescending = QStringLiteral(":DN");
const QString cAscending = QStringLiteral(":N");

// Both a press and a double-click press count, so a fast second right click is caught too.
bool IsRightButtonPress(const QEvent* AEvent)
{
    return (AEvent->type() == QEvent::MouseButtonPress || AEvent->type() == QEvent::MouseButtonDblClick) &&
           static_cast<const QMouseEvent*>(AEvent)->button() == Qt::RightButton;
}

QString ShortTimeFormat(const QLocale& ALocale)
{
    // The short format names the time zone on some systems; the lists show wall-clock times.
    QString format = ALocale.timeFormat(QLocale::ShortFormat);
    format.remove(QLatin1Char('t'));
    // Trimming drops the space the removed letter leaves behind, so "HH:mm t" becomes "HH:mm".
    return format.trimmed();
}
} // namespace

// Widens a two-digit year, so "dd.MM.yy" becomes "dd.MM.yyyy"; a format that already has "yyyy" is
// left alone, since replacing "yy" in it would give eight y's.
QString FullYearDateFormat(const QLocale& ALocale)
{
    QString format = ALocale.dateFormat(QLocale::ShortFormat);
    // Two-digit years are ambiguous in a document archive that reaches back decades.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// Parts of only spaces count as empty and are dropped, but kept parts are not trimmed; {"", "Tab"}
// with " - " gives "Tab", {"A", "B"} gives "A - B".
QString JoinFilled(const QStringList& AParts, const QString& ASeparator)
{
    QStringList filled;
    for (const QString& part : AParts)
        if (!part.trimmed().isEmpty())
            filled << part;
    return filled.join(ASeparator);
}

// A value of only spaces counts as empty, so ("Nr. ", " ") gives an empty string.
QString Labelled(const QString& ALabel, const QString& AValue)
{
    return AValue.trimmed().isEmpty() ? QString() : ALabel + AValue;
}

// The two texts stack without gaps: Name covers 0 to 50 and Detail 50 to 75, which is exactly the
// item height.
TListItemLayout BaseItemLayout()
{
    TListItemLayout layout;
    layout.ItemHeight = 75;
    TListItemText name;
    name.Name = QStringLiteral("Name");
    name.Left = 40;
    name.Top = 0;
    name.Height = 50;
    name.Bold = true;
    name.FontSize = 14;
    TListItemText detail;
    detail.Name = QStringLiteral("Detail");
    detail.Left = 40;
    detail.Top = 50;
    detail.Height = 25;
    layout.Texts = {name, detail};
    return layout;
}

// Indented 40 like the base texts; with AGrayOblique the text is italic in dark gray, otherwise
// Italic and Color stay at their defaults.
TListItemText ExtraItemText(const QString& AName, int ATop, bool AGrayOblique)
{
    TListItemText text;
    text.Name = AName;
    text.Left = 40;
    text.Top = ATop;
    text.Height = 25;
    if (AGrayOblique) {
        text.Italic = true;
        text.Color = QColor(0xA9, 0xA9, 0xA9);
    }
    return text;
}

// Uses the default locale at each call. A date-time at exactly 00:00 shows the date alone, so
// values that hold only a day gain no "00:00"; a plain QDate uses the same four-digit-year format,
// and every other type goes to VariantToDisplayText.
QString ItemDisplayText(const QVariant& AValue)
{
    const QLocale locale;
    switch (AValue.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime value = AValue.toDateTime();
        const QString date = locale.toString(value.date(), FullYearDateFormat(locale));
        if (value.time() == QTime(0, 0))
            return date;
        return date + QLatin1Char(' ') + locale.toString(value.time(), ShortTimeFormat(locale));
    }
    case QMetaType::QDate:
        return locale.toString(AValue.toDate(), FullYearDateFormat(locale));
    default:
        return VariantToDisplayText(AValue);
    }
}

// Construction order matters: the edit action exists before BuildToolbar gives it an icon and a
// button, the toolbar layout exists before the filter field is inserted after FLayoutFilters, and
// ApplyDeclaredColumns gives the table its columns before SetupSortOrder sets an index on them.
TfamListBase::TfamListBase(const TWindowServices& AServices, QWidget* AParent, TListFrameDef ADef)
    : QFrame(AParent)
    , FServices(AServices)
    , FDef(std::move(ADef))
{
    setObjectName(FDef.ComponentName);
    FMemTable = new TMemTable(this);
    FMemTable->setObjectName(QStringLiteral("FDMemTable1"));

    FActEditCurrentObject = new QAction(QStringLiteral("Eigenschaften öffnen"), this);
    FActEditCurrentObject->setObjectName(QStringLiteral("actEditCurrentObject"));
    FActEditCurrentObject->setToolTip(QStringLiteral("Eigenschaften öffnen"));
    // The action's work runs through RunUserAction, so a failing dialog is reported instead of
    // leaving the slot with an exception.
    connect(FActEditCurrentObject, &QAction::triggered, this,
            [this] { RunUserAction([this] { EditCurrentObject(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolbar();
    layout->addWidget(FToolbar);
    FOfflineNotice = new TOfflineNotice(this);
    layout->addWidget(FOfflineNotice);

    FListView = new TListItemView(this);
    FListView->setObjectName(QStringLiteral("lvContent"));
    FListView->SetItemHeight(FDef.ItemLayout.ItemHeight);
    // The delegate gets a row's texts from GetItemContent, so subclasses supply them only through
    // FillItem.
    FDelegate = new TListItemDelegate(
        FDef.ItemLayout, [this](int ARow, TListItemContent& AContent) { GetItemContent(ARow, AContent); }, FListView);
    FListView->SetItemDelegate(FDelegate);
    FListView->setModel(FMemTable);
    layout->addWidget(FListView, 1);
    FEmptyText = QStringLiteral("Keine Einträge");
    FStateView = new TStateView(this);
    layout->addWidget(FStateView, 1);
    // The list view is shown only for content; focus moves to whichever of the two now stands in
    // place only if one of them had it, so a state change never pulls focus from elsewhere in the
    // window.
    connect(FStateView, &TStateView::StateChanged, this, [this](TViewState AState) {
        const bool focused = FListView->hasFocus() || FStateView->hasFocus();
        FListView->setVisible(AState == TViewState::vsContent);
        if (focused)
            (AState == TViewState::vsContent ? static_cast<QWidget*>(FListView) : FStateView)->setFocus();
    });
    // Typed text is matched against the same texts the items show, joined by JoinShownTexts from
    // FillItem's output.
    FFilterField = new TListFilterField(
        *FMemTable, *FListView,
        [this](int ARow) {
            TListItemContent content;
            GetItemContent(ARow, content);
            return JoinShownTexts(FDef.ItemLayout, content);
        },
        this);
    // The bar is sort panel, stretch, filter toggle, edit button; inserting at index 1 puts the
    // edit and its counter right after the sort panel and ahead of the stretch, so they stay on
    // the left.
    const int filterAt = FToolbarLayout->indexOf(FLayoutFilters) + 1;
    FToolbarLayout->insertWidget(filterAt, FFilterField->Edit());
    FToolbarLayout->insertWidget(filterAt + 1, FFilterField->Counter());

    connect(FMemTable, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Filtering keeps every record and so the heights measured for them.
        if (!FFilterField->Filter().Applying())
            FDelegate->ClearHeights();
    });
    // After every reload the view's selection is set from the table's current row and the edit
    // action follows the new row count.
    connect(FMemTable, &QAbstractItemModel::modelReset, this, [this] {
        SyncSelectionFromTable();
        UpdateActions();
    });
    // A layout change can move rows, so the selection is placed back on the table's current row.
    connect(FMemTable, &QAbstractItemModel::layoutChanged, this, &TfamListBase::SyncSelectionFromTable);
    // Only user-driven changes reach the table: CurrentItemChanged ignores those made by
    // SyncSelectionFromTable.
    connect(FListView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& ACurrent) { CurrentItemChanged(ACurrent); });
    // A click only selects; opening is a double click or Enter, so a row can be chosen without a window opening.
    connect(FListView, &QAbstractItemView::doubleClicked, this, &TfamListBase::ItemClicked);
    // Key presses arrive at the view and mouse presses at its viewport, so eventFilter must watch
    // both.
    FListView->installEventFilter(this);
    FListView->viewport()->installEventFilter(this);

    ApplyDeclaredColumns();
    // The sort panel starts hidden; the filter button toggles it.
    FLayoutFilters->hide();
    SetupSortOrder();
    // Sets the edit action's state before any model reset has done so.
    UpdateActions();
}

TfamListBase::~TfamListBase() = default;

// Only Exception and its subclasses are reported; exceptions of other types pass on unchanged, as
// assertions do.
void TfamListBase::RunUserAction(const std::function<void()>& AProc) const
{
    try {
        AProc();
    } catch (const EAssertionFailed&) {
        // A broken contract of the program is no message for the user.
        throw;
    } catch (const Exception& e) {
        FServices.Dispatcher.ReportError(e.Message());
    }
}

// The constructor and AddToolButton insert into this bar by looking up FLayoutFilters and
// FBtnShowFilters, so those two must stay in the layout.
void TfamListBase::BuildToolbar()
{
    FToolbar = new QWidget(this);
    FToolbar->setObjectName(QStringLiteral("toolbarList"));
    FToolbar->setFixedHeight(cToolbarHeight);
    FToolbarLayout = new QHBoxLayout(FToolbar);
    FToolbarLayout->setContentsMargins(0, 0, 0, 0);
    FToolbarLayout->setSpacing(0);

    FLayoutFilters = new QWidget(FToolbar);
    FLayoutFilters->setObjectName(QStringLiteral("LayoutFilters"));
    FLayoutFilters->setFixedWidth(450);
    auto* filters = new QHBoxLayout(FLayoutFilters);
    filters->setContentsMargins(10, 7, 10, 7);
    filters->setSpacing(0);
    auto* label = new QLabel(QStringLiteral("Sortierung"), FLayoutFilters);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setContentsMargins(0, 0, 10, 0);
    FSortOrder = new QComboBox(FLayoutFilters);
    FSortOrder->setObjectName(QStringLiteral("cbSortOrder"));
    FOrderByDesc = new QCheckBox(QStringLiteral("Absteigend"), FLayoutFilters);
    FOrderByDesc->setObjectName(QStringLiteral("checkboxOrderByDesc"));
    FOrderByDesc->setFixedWidth(120);
    FOrderByDesc->setContentsMargins(10, 0, 0, 0);
    filters->addWidget(label);
    filters->addWidget(FSortOrder, 1);
    filters->addSpacing(10);
    filters->addWidget(FOrderByDesc);
    FToolbarLayout->addWidget(FLayoutFilters);
    FToolbarLayout->addStretch(1);

    FBtnShowFilters = new QToolButton(FToolbar);
    SetupToolButton(FBtnShowFilters, QStringLiteral("btnShowFilters"), QStringLiteral("detailstoolbutton"));
    FBtnShowFilters->setText(QStringLiteral("Liste filtern"));
    FBtnShowFilters->setToolTip(QStringLiteral("Liste filtern"));
    FBtnShowFilters->setIcon(TdmResources::Icon(TdmResources::ImageIndex(52)));
    // A hidden sort panel is shown and a shown one hidden.
    connect(FBtnShowFilters, &QToolButton::clicked, this,
            [this] { FLayoutFilters->setVisible(FLayoutFilters->isHidden()); });
    FToolbarLayout->addWidget(FBtnShowFilters);

    FBtnEditCurrentObject = new QToolButton(FToolbar);
    SetupToolButton(FBtnEditCurrentObject, QStringLiteral("btnEditCurrentObject"), QStringLiteral("composetoolbutton"));
    // The icon is set on the action, so the button that takes it as default action shows it too.
    FActEditCurrentObject->setIcon(TdmResources::GlyphIcon(QStringLiteral("compose")));
    FBtnEditCurrentObject->setDefaultAction(FActEditCurrentObject);
    FToolbarLayout->addWidget(FBtnEditCurrentObject);
}

// Each new button goes just left of the filter toggle and so right of those added before: with
// buttons A then B the bar ends in A, B, filter toggle, edit. With an action, the icon goes on the
// action and the button follows the action's text, tooltip and enabled state; without one, the
// caller wires the returned button itself.
QToolButton* TfamListBase::AddToolButton(const QString& AName, QAction* AAction, int AIcon)
{
    auto* button = new QToolButton(FToolbar);
    SetupToolButton(button, AName, QStringLiteral("detailstoolbutton"));
    if (AAction) {
        AAction->setIcon(TdmResources::Icon(TdmResources::ImageIndex(AIcon)));
        button->setDefaultAction(AAction);
    } else {
        button->setIcon(TdmResources::Icon(TdmResources::ImageIndex(AIcon)));
    }
    FToolbarLayout->insertWidget(FToolbarLayout->indexOf(FBtnShowFilters), button);
    return button;
}

void TfamListBase::ShowEditButton(bool AValue)
{
    FBtnEditCurrentObject->setVisible(AValue);
}

void TfamListBase::ShowFilterButton(bool AValue)
{
    FBtnShowFilters->setVisible(AValue);
}

void TfamListBase::ShowToolbar(bool AValue)
{
    FToolbar->setVisible(AValue);
}

void TfamListBase::SetItemClickHandler(std::function<void()> AHandler)
{
    FItemClickHandler = std::move(AHandler);
}

// The table's columns are rebuilt at once, but the sort list keeps the old columns until
// SetupSortOrder runs again.
void TfamListBase::SetDeclaredColumns(QList<TListColumnDef> AColumns)
{
    FDef.Columns = std::move(AColumns);
    ApplyDeclaredColumns();
}

// Bold_ID always comes first as a 32-bit integer, ahead of the declared columns: a frame declaring
// only "Name" gets Bold_ID, Name.
void TfamListBase::ApplyDeclaredColumns()
{
    QList<TMemColumn> columns;
    columns.append({QStringLiteral("Bold_ID"), TFieldType::dtInt32});
    for (const TListColumnDef& column : FDef.Columns)
        columns.append({column.Name, column.DataType, column.Size});
    FMemTable->Assign(std::move(columns), {});
}

// Handlers are removed by their stored connections so that SetupSortOrder can change the combo box
// and check box without each change running SortOrderChanged and writing the store back.
void TfamListBase::DetachSortHandlers()
{
    for (const QMetaObject::Connection& connection : std::as_const(FSortConnections))
        disconnect(connection);
    FSortConnections.clear();
}

// Each call adds two connections; without DetachSortHandlers first, one change would run
// SortOrderChanged twice.
void TfamListBase::AttachSortHandlers()
{
    FSortConnections.append(connect(FSortOrder, &QComboBox::currentIndexChanged, this,
                                    [this] { RunUserAction([this] { SortOrderChanged(); }); }));
    FSortConnections.append(
        connect(FOrderByDesc, &QCheckBox::toggled, this, [this] { RunUserAction([this] { SortOrderChanged(); }); }));
}

// The stored string is applied to the table as is, then cut to the bare column name to find its
// entry: "Name:DN" checks the descending box and selects the item whose data is "Name". Item 0,
// "Unsortiert", has empty data, so an empty or unmatched stored order lands on it and clears the
// table's index.
void TfamListBase::SetupSortOrder()
{
    DetachSortHandlers();
    FSortOrder->clear();

    QString stored = FServices.UiState.SortOrder(objectName());
    if (!stored.isEmpty()) {
        FMemTable->SetIndexFieldNames(stored);
        if (stored.endsWith(cDescending)) {
            FOrderByDesc->setChecked(true);
            stored.chop(cDescending.size());
        } else if (stored.endsWith(cAscending)) {
            stored.chop(cAscending.size());
        }
    }

    FSortOrder->addItem(QStringLiteral("Unsortiert"), QString());
    FSortOrder->setCurrentIndex(0);
    for (const TListColumnDef& column : std::as_const(FDef.Columns))
        if (column.Sortable)
            FSortOrder->addItem(column.Label.isEmpty() ? column.Name : column.Label, column.Name);

    // With no sortable column the sort list holds only "Unsortiert", and the whole toolbar is
    // hidden.
    if (FSortOrder->count() == 1) {
        ShowToolbar(false);
        return;
    }
    for (int i = 0; i < FSortOrder->count(); ++i) {
        if (FSortOrder->itemData(i).toString() == stored) {
            FSortOrder->setCurrentIndex(i);
            break;
        }
    }
    if (FSortOrder->currentIndex() == 0)
        FMemTable->SetIndexFieldNames(QString());
    AttachSortHandlers();
}

// "Name" with the box checked gives "Name:DN", unchecked "Name:N"; "Unsortiert" gives an empty
// string whatever the box says, which clears the index and is stored as such.
void TfamListBase::SortOrderChanged()
{
    QString index = FSortOrder->currentData().toString();
    if (!index.isEmpty())
        index += FOrderByDesc->isChecked() ? cDescending : cAscending;
    FMemTable->SetIndexFieldNames(index);
    FServices.UiState.SetSortOrder(objectName(), index);
}

// FShownStream is emptied first and set only after a successful load, so after a failure no later
// answer is taken for the one shown. Each failure path turns updates back on, shows the failure in
// the state view and rethrows, so the caller still sees the error; errors not derived from
// Exception get a fixed text.
void TfamListBase::Render(const QByteArray& AStream, const QString& AGuid)
{
    Log(QStringLiteral("TfamListBase.Render start, ") + AGuid);
    // The list must not follow the table while it loads; it is rebuilt once afterwards.
    FListView->setUpdatesEnabled(false);
    FShownStream.clear();
    // An empty time hides the offline notice; RenderAnswer shows it again afterwards when the
    // answer is a stored copy.
    FOfflineNotice->ShowStoredAt({});
    try {
        FMemTable->Clear();
        if (!AStream.isEmpty())
            LoadDatasetStream(AStream, *FMemTable);
    } catch (const Exception& e) {
        FListView->setUpdatesEnabled(true);
        FStateView->ShowFailed(e.Message());
        throw;
    } catch (...) {
        FListView->setUpdatesEnabled(true);
        FStateView->ShowFailed(QStringLiteral("Die Liste konnte nicht geladen werden."));
        throw;
    }
    FShownStream = AStream;
    FListView->setUpdatesEnabled(true);
    // A filter typed before stays: the new rows are narrowed before the list is next painted.
    FFilterField->Filter().Refresh();
    // Rows that the filter hides are still there: the filter's own line says that none matches.
    if (FMemTable->TotalRecordCount() > 0)
        FStateView->ShowContent();
    else
        FStateView->ShowEmpty(FEmptyText);
    Log(QStringLiteral("TfamListBase.Render end, ") + AGuid);
}

// A table without columns is loaded even when the data equals FShownStream. When a copy is
// followed by an equal fresh answer, the second is not loaded, but with AOutcome its StoredAt
// still updates the notice.
void TfamListBase::RenderAnswer(const TStoreChangedEvent& AAnswer, bool AOutcome)
{
    if (AAnswer.Data() != FShownStream || FMemTable->ColumnCount() == 0)
        Render(AAnswer.Data(), AAnswer.Guid());
    if (AOutcome)
        FOfflineNotice->ShowStoredAt(AAnswer.StoredAt());
}

void TfamListBase::ShowLoading()
{
    // The rows of the list before are gone, not only hidden: no action may take one of them for the new list.
    FMemTable->Clear();
    // Emptying FShownStream makes RenderAnswer load the next answer even when it equals the stream
    // shown before loading began.
    FShownStream.clear();
    FStateView->ShowLoading();
}

void TfamListBase::ShowFailure(const QString& AText, const QString& ADetail)
{
    // Only the state view changes; the table and FShownStream keep what they hold.
    FStateView->ShowFailed(AText, ADetail);
}

void TfamListBase::ShowPlaceholder(const QString& AText)
{
    FMemTable->Clear();
    FShownStream.clear();
    FStateView->ShowEmpty(AText);
}

// FSyncingSelection is raised around the change so CurrentItemChanged neither writes the row back
// nor emits CurrentRowChosen for a move the user did not make. A RecNo below 0 clears the
// selection.
void TfamListBase::SyncSelectionFromTable()
{
    FSyncingSelection = true;
    const int row = FMemTable->RecNo();
    if (row >= 0)
        FListView->selectionModel()->setCurrentIndex(FMemTable->index(row, 0), QItemSelectionModel::ClearAndSelect);
    else
        FListView->selectionModel()->clear();
    FSyncingSelection = false;
}

void TfamListBase::CurrentItemChanged(const QModelIndex& ACurrent)
{
    // Invalid indexes, as when the selection is cleared, are ignored and leave RecNo alone.
    if (FSyncingSelection || !ACurrent.isValid())
        return;
    FMemTable->SetRecNo(ACurrent.row());
    emit CurrentRowChosen();
}

void TfamListBase::ItemClicked()
{
    // A failing handler or dialog is reported through RunUserAction instead of escaping the
    // double-click or key event.
    RunUserAction([this] {
        if (FItemClickHandler)
            FItemClickHandler();
        else
            EditCurrentObject();
    });
}

bool TfamListBase::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // A right click leaves the chosen row where it is.
    if (AWatched == FListView->viewport() && IsRightButtonPress(AEvent))
        return true;
    if (AWatched == FListView && AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        // Enter with no current row falls through to the view's own handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FListView->currentIndex().isValid()) {
            ItemClicked();
            return true;
        }
    }
    return QFrame::eventFilter(AWatched, AEvent);
}

void TfamListBase::UpdateActions()
{
    // The action is off for an empty list and on as soon as the table has a row.
    FActEditCurrentObject->setEnabled(FMemTable->rowCount() > 0);
}

int32_t TfamListBase::GetSelectedBoldId() const
{
    // The id is read through a copy of the current row into a TBoldObject, not by a column lookup.
    TBoldObject object;
    GetSelectedObject(*FMemTable, &object);
    return object.Bold_ID();
}

void TfamListBase::GetSelectedObject(const TMemTable& ATable, TBoldObject* AObject)
{
    AssignCurrentRow(ATable, AObject);
}

void TfamListBase::GetBoldIdList(QList<int32_t>* AList, int32_t ATyp, const QString& AFieldName) const
{
    // An inactive table gives an empty list. The Typ column is looked up only when ATyp is not -1.
    // Duplicates keep their first position: values 7, 3, 7 give [7, 3].
    QuenorAssert(AList != nullptr, "TfamListBase.GetBoldIdList", "list missing");
    AList->clear();
    if (!FMemTable->Active())
        return;
    // Reading rows by position leaves the current row, and with it the visible list, where it is.
    const int field = FMemTable->ColumnIndex(AFieldName);
    const int typ = ATyp != -1 ? FMemTable->ColumnIndex(QStringLiteral("Typ")) : -1;
    QSet<int32_t> seen;
    for (int row = 0; row < FMemTable->RecordCount(); ++row) {
        if (typ >= 0 && FMemTable->AsInteger(row, typ) != ATyp)
            continue;
        const int32_t value = FMemTable->AsInteger(row, field);
        if (!seen.contains(value)) {
            seen.insert(value);
            AList->append(value);
        }
    }
}

void TfamListBase::GetItemContent(int ARow, TListItemContent& AContent) const
{
    // The texts are sized to the layout first so SetText can write any layout slot by index;
    // FillItem sets only the ones it knows.
    AContent.Texts.resize(FDef.ItemLayout.Texts.size());
    FillItem(ARow, AContent);
}

void TfamListBase::FillItem(int ARow, TListItemContent& AContent) const
{
    // Leaves the texts as GetItemContent sized them and the icon untouched.
    Q_UNUSED(ARow)
    Q_UNUSED(AContent)
}

QString TfamListBase::FieldText(int ARow, const QString& AColumn) const
{
    // A column name the table lacks gives an empty text rather than an error, so a subclass may
    // ask for columns that some answers lack.
    const int column = FMemTable->FindColumn(AColumn);
    if (column < 0)
        return {};
    return ItemDisplayText(FMemTable->Value(ARow, column));
}

int32_t TfamListBase::FieldInteger(int ARow, const QString& AColumn) const
{
    // Both a missing column and a value the table cannot convert (EConvertError) give 0.
    const int column = FMemTable->FindColumn(AColumn);
    if (column < 0)
        return 0;
    try {
        return FMemTable->AsInteger(ARow, column);
    } catch (const EConvertError&) {
        return 0;
    }
}

void TfamListBase::SetText(TListItemContent& AContent, const QString& AObject, const QString& AText) const
{
    // An object name the layout lacks is ignored, so a subclass may set texts its layout leaves
    // out.
    const int index = FDef.ItemLayout.IndexOf(AObject);
    if (index >= 0)
        AContent.Texts[static_cast<size_t>(index)] = AText;
}
