#pragma once

#include "eListItemView.h"
#include "net/uMemTable.h"
#include "uFMXUIListener.h"
#include "uWindowServices.h"

#include <QAction>
#include <QByteArray>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLocale;
class QToolButton;
class TBoldObject;
class TOfflineNotice;
class TStoreChangedEvent;
class TStateView;
class TListFilterField;

/// A column a list frame declares: it decides the sort list and its labels.
struct TListColumnDef
{
    QString Name;
    TFieldType DataType = TFieldType::dtWideString;
    int32_t Size = 0;
    /// The text offered in the sort list; the name when empty.
    QString Label;
    bool Sortable = true;
};

/// What a concrete list frame fixes: its component name, declared columns and item layout.
struct TListFrameDef
{
    QString ComponentName;
    QList<TListColumnDef> Columns;
    TListItemLayout ItemLayout;
};

/// The base item layout: bold Name (size 14, height 50, indented 40), Detail (height 25, 50 from the top),
/// the 32x32 icon 9 from the top; item height 75.
[[nodiscard]] TListItemLayout BaseItemLayout();
/// A further left-aligned, wrapping text object of height 25 at ATop.
[[nodiscard]] TListItemText ExtraItemText(const QString& AName, int ATop, bool AGrayOblique = false);

/// The panel that shows the rows of one server answer as a list of items with icon, bold name and detail
/// lines, with a sort selector whose choice is stored per frame kind. The owner hands it answers (Render);
/// the frame never asks the server itself. Selection and the table's current row are kept as one. A click
/// selects a row; a double click or Enter opens it, as desktop lists do.
class TfamListBase : public QFrame
{
    Q_OBJECT

public:
    TfamListBase(const TWindowServices& AServices, QWidget* AParent, TListFrameDef ADef);
    ~TfamListBase() override;

    [[nodiscard]] TMemTable* MemTable() const { return FMemTable; }
    [[nodiscard]] TListItemView* ListView() const { return FListView; }
    [[nodiscard]] QAction* EditCurrentObjectAction() const { return FActEditCurrentObject; }
    [[nodiscard]] QComboBox* SortOrderBox() const { return FSortOrder; }
    [[nodiscard]] QCheckBox* OrderByDescBox() const { return FOrderByDesc; }
    [[nodiscard]] const TListItemLayout& ItemLayout() const { return FDef.ItemLayout; }
    [[nodiscard]] const QList<TListColumnDef>& DeclaredColumns() const { return FDef.Columns; }
    /// The find-as-you-type field of the tool bar; it narrows the rows of the table.
    [[nodiscard]] TListFilterField* FilterField() const { return FFilterField; }

    /// Opens the object of the current row in its dialog; the base does nothing.
    virtual void EditCurrentObject() {}
    /// Loads a dataset stream (empty: no rows) into the table and rebuilds the list once. AGuid is only
    /// logged. A stream that does not load raises the loader's error and leaves the list empty. Without rows
    /// the list says so (SetEmptyText).
    virtual void Render(const QByteArray& AStream, const QString& AGuid);

    /// Shows an answer of the server or its offline copy: loads it only when it differs from the stream shown,
    /// so that a fresh answer equal to the copy leaves the list as it is. A final answer (AOutcome) that is a
    /// copy (StoredAt() valid) shows the offline notice; a fresh one hides it.
    void RenderAnswer(const TStoreChangedEvent& AAnswer, bool AOutcome);
    [[nodiscard]] TOfflineNotice* OfflineNotice() const { return FOfflineNotice; }
    /// What stands in place of the rows while they load, after a failure and when there are none. Its
    /// buttons ask the owner to retry or cancel the list's request (RetryRequested, CancelRequested).
    [[nodiscard]] TStateView* StateView() const { return FStateView; }
    /// "Wird geladen…" in place of the rows; the rows of the list before are dropped.
    void ShowLoading();
    void ShowFailure(const QString& AText, const QString& ADetail);
    /// Empties the list and shows the text in its place (nothing chosen yet, for example).
    void ShowPlaceholder(const QString& AText);
    /// The text an answer without rows shows; "Keine Einträge" until set.
    void SetEmptyText(const QString& AText) { FEmptyText = AText; }
    [[nodiscard]] const QString& EmptyText() const { return FEmptyText; }

    /// The Bold_ID of the current row; 0 when the row's value is null or there is no row, -1 when the table
    /// has no Bold_ID column.
    [[nodiscard]] int32_t GetSelectedBoldId() const;
    /// Copies the current row of the table into the object (EAssertionFailed when it is missing).
    static void GetSelectedObject(const TMemTable& ATable, TBoldObject* AObject);
    /// The distinct integer values of the column, in visible order, each once; with ATyp other than -1
    /// only rows whose Typ equals ATyp. The visible list's current row and scroll position do not move.
    void GetBoldIdList(QList<int32_t>* AList, int32_t ATyp = -1,
                       const QString& AFieldName = QStringLiteral("Bold_ID")) const;

    void ShowEditButton(bool AValue);
    void ShowFilterButton(bool AValue);
    void ShowToolbar(bool AValue);

    /// Replaces what opening an item (double click or Enter) does; the default runs EditCurrentObject.
    void SetItemClickHandler(std::function<void()> AHandler);

    /// The texts and icon of the item of a row in visible order.
    void GetItemContent(int ARow, TListItemContent& AContent) const;

signals:
    /// The user made another row current (click or arrow keys); a new answer's first row does not count.
    void CurrentRowChosen();

protected:
    /// The windows' collaborators: the sort orders are read from and stored in its UI state, kept by frame kind
    /// (component name); objects open through its openers.
    [[nodiscard]] const TWindowServices& Services() const { return FServices; }
    [[nodiscard]] IUIListener& Openers() const { return FServices.Openers; }

    /// Fills the texts (by the layout's text objects) and the icon of a row. The base binds nothing.
    virtual void FillItem(int ARow, TListItemContent& AContent) const;

    /// Reads the stored sort order and rebuilds the sort list from the declared columns.
    void SetupSortOrder();
    /// Replaces the declared columns; the table takes them until the next Render.
    void SetDeclaredColumns(QList<TListColumnDef> AColumns);
    /// Adds an icon button left of the filter button.
    QToolButton* AddToolButton(const QString& AName, QAction* AAction, int AIcon);
    /// Text of a column of a row as the items show it: dates as the locale's short date plus long time
    /// (no time at midnight), null as empty; a column the table lacks gives an empty text.
    [[nodiscard]] QString FieldText(int ARow, const QString& AColumn) const;
    /// Integer value of a column; null or a missing column gives 0.
    [[nodiscard]] int32_t FieldInteger(int ARow, const QString& AColumn) const;
    void SetText(TListItemContent& AContent, const QString& AObject, const QString& AText) const;
    /// Runs the work of a user action; a failure is shown in an error box instead of leaving the event loop.
    /// A programming error (EAssertionFailed) is not shown: it passes on as the assertion it is.
    void RunUserAction(const std::function<void()>& AProc) const;
    /// Enter in the list opens the current row, as a double click on it does.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void BuildToolbar();
    void SortOrderChanged();
    void AttachSortHandlers();
    void DetachSortHandlers();
    void ApplyDeclaredColumns();
    void SyncSelectionFromTable();
    void CurrentItemChanged(const QModelIndex& ACurrent);
    void ItemClicked();
    void UpdateActions();

    TWindowServices FServices;
    TListFrameDef FDef;
    TMemTable* FMemTable = nullptr;
    QWidget* FToolbar = nullptr;
    QHBoxLayout* FToolbarLayout = nullptr;
    QWidget* FLayoutFilters = nullptr;
    QComboBox* FSortOrder = nullptr;
    QCheckBox* FOrderByDesc = nullptr;
    QToolButton* FBtnShowFilters = nullptr;
    QToolButton* FBtnEditCurrentObject = nullptr;
    QAction* FActEditCurrentObject = nullptr;
    TListItemView* FListView = nullptr;
    TListItemDelegate* FDelegate = nullptr;
    TOfflineNotice* FOfflineNotice = nullptr;
    /// The stream the list shows, for telling a fresh answer from the copy shown before it.
    QByteArray FShownStream;
    TStateView* FStateView = nullptr;
    QString FEmptyText;
    TListFilterField* FFilterField = nullptr;
    QList<QMetaObject::Connection> FSortConnections;
    std::function<void()> FItemClickHandler;
    bool FSyncingSelection = false;
};

/// Display text of a value in an item: a date-time as the locale's short date with a four-digit year followed
/// by its short time (hours and minutes), the time left out at exactly midnight; null as empty; other values
/// as the table shows them.
[[nodiscard]] QString ItemDisplayText(const QVariant& AValue);
/// The locale's short date format with the year written in four digits.
[[nodiscard]] QString FullYearDateFormat(const QLocale& ALocale);
/// Joins the parts that are not empty with the separator; empty parts leave no separator behind.
[[nodiscard]] QString JoinFilled(const QStringList& AParts, const QString& ASeparator);
/// The label followed by the value, or nothing when the value is empty: an item never shows a bare label.
[[nodiscard]] QString Labelled(const QString& ALabel, const QString& AValue);
