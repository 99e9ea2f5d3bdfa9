#pragma once

#include "core/uExceptions.h"
#include "uMemColumn.h"
#include "uMemTableData.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

/// A field name that the table does not have.
class EFieldNotFound : public Exception
{
public:
    using Exception::Exception;
};

/// The in-memory table that answers of the server are loaded into, and the model the lists bind to.
///
/// Values are read as typed QVariants; an invalid QVariant is null. Texts are QString, integers int (8 to 32
/// bits) or qlonglong/qulonglong, Booleans bool, floats and currency double, date-times QDateTime (the
/// server's wall-clock value placed in the local zone, held with that moment's fixed UTC offset), dates
/// QDate, times QTime, GUIDs QUuid, binary contents and the types no receiver interprets QByteArray. The
/// table keeps them column by column in their own form (TTableData) and makes the QVariant when asked.
///
/// Rows are addressed in the order of the current index ("visible order"); without an index that is the
/// order in which they were added. The index never copies rows: it is a permutation of record numbers. A
/// record filter leaves records out of the visible order without removing them.
class TMemTable : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// data() with FieldRole + column gives the typed value of that column of the row, so a one-column view
    /// can reach every field of its row.
    static constexpr int FieldRole = Qt::UserRole + 1;

    explicit TMemTable(QObject* AParent = nullptr);

    /// Replaces columns and rows at once. AValues holds the rows one after another, each with one value per
    /// column. The index text is kept and applied to the new rows; the current row becomes the first.
    void Assign(QList<TMemColumn> AColumns, std::vector<QVariant> AValues);
    /// The same with values already in the table's storage, as the dataset reader fills it.
    void AssignData(QList<TMemColumn> AColumns, TTableData AData);
    /// No columns, no rows; the index text is kept.
    void Clear();
    void AppendRow(const QList<QVariant>& AValues);

    [[nodiscard]] bool Active() const { return !FColumns.isEmpty(); }
    [[nodiscard]] int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    [[nodiscard]] const TMemColumn& Column(int AColumn) const { return FColumns.at(AColumn); }
    [[nodiscard]] const QList<TMemColumn>& Columns() const { return FColumns; }
    /// Position of the column, case-insensitive; -1 if there is none.
    [[nodiscard]] int FindColumn(const QString& AName) const;
    /// As FindColumn, but raises EFieldNotFound ("Feld 'X' nicht gefunden").
    [[nodiscard]] int ColumnIndex(const QString& AName) const;

    /// The rows shown: all records, or those the record filter lets through.
    [[nodiscard]] int RecordCount() const { return FRowCount; }
    /// All records, shown or not.
    [[nodiscard]] int TotalRecordCount() const { return FRecordCount; }
    [[nodiscard]] QVariant Value(int ARow, int AColumn) const;
    [[nodiscard]] bool IsNull(int ARow, int AColumn) const { return FData.IsNull(RecordOf(ARow), AColumn); }
    /// Text as the program shows it; null is the empty text.
    [[nodiscard]] QString AsString(int ARow, int AColumn) const;
    /// Null is 0; a text is converted and raises EConvertError when it is no integer.
    [[nodiscard]] int32_t AsInteger(int ARow, int AColumn) const;
    /// Null is false; texts "true"/"false" (any case), "-1"/"1"/"0" convert, others raise EConvertError.
    [[nodiscard]] bool AsBoolean(int ARow, int AColumn) const;
    /// Null is an invalid QDateTime; a date gives its midnight, a time the date 1899-12-30.
    [[nodiscard]] QDateTime AsDateTime(int ARow, int AColumn) const;
    /// Binary values as they are; texts as UTF-8; null is empty.
    [[nodiscard]] QByteArray AsBytes(int ARow, int AColumn) const;

    // The current row ("cursor"), a position in visible order; -1 when the table has no row.
    [[nodiscard]] int RecNo() const { return FRecNo; }
    void SetRecNo(int ARow);
    void First();
    void Next();
    [[nodiscard]] bool Eof() const { return FEof; }

    // Fields of the current row by name (case-insensitive); EFieldNotFound for an unknown name. Without a
    // current row they read as null.
    [[nodiscard]] QVariant FieldValue(const QString& AName) const;
    [[nodiscard]] bool FieldIsNull(const QString& AName) const { return !FieldValue(AName).isValid(); }
    [[nodiscard]] QString FieldAsString(const QString& AName) const;
    [[nodiscard]] int32_t FieldAsInteger(const QString& AName) const;
    [[nodiscard]] bool FieldAsBoolean(const QString& AName) const;
    [[nodiscard]] QDateTime FieldAsDateTime(const QString& AName) const;
    [[nodiscard]] QByteArray FieldAsBytes(const QString& AName) const;

    /// Sort index: fields separated by ";", each a column name optionally followed by ":" and options, "D"
    /// descending, "N" case-insensitive ("Name:N", "Name:DN"). Empty restores the order of adding. Sorting
    /// is stable; nulls come first ascending. Names of columns the table does not have are skipped, so a
    /// stored index survives answers that lack its column. The current row stays on its record.
    void SetIndexFieldNames(const QString& AIndex);
    [[nodiscard]] const QString& IndexFieldNames() const { return FIndexFieldNames; }
    /// Shows only the records whose flag is set, one flag per record in the order of adding; empty shows all.
    /// The rows keep the index order and the current row stays on its record, or goes to the first row when
    /// its record is hidden. Views see a reset. New data (Assign, AppendRow, Clear) shows all records again.
    void SetRecordFilter(std::vector<uint8_t> AShown);
    [[nodiscard]] bool Filtered() const { return !FShown.empty(); }
    /// Record number (position in the order of adding) of a row in visible order.
    [[nodiscard]] int RecordOf(int ARow) const { return FOrder.empty() ? ARow : FOrder[static_cast<size_t>(ARow)]; }

    // QAbstractTableModel
    [[nodiscard]] int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int ASection, Qt::Orientation AOrientation,
                                      int ARole = Qt::DisplayRole) const override;

private:
    [[nodiscard]] int CurrentColumn(const QString& AName) const;
    /// Orders the records by the index, then leaves out those the record filter hides.
    void ApplyIndex();
    void SortRecords();
    /// The row of each record (-1: hidden); empty while rows and records are the same.
    [[nodiscard]] std::vector<int> RowsOfRecords() const;

    QList<TMemColumn> FColumns;
    TTableData FData;
    // Date-times get their zone offset when they are read; the offsets of the days seen are kept.
    mutable TLocalTimes FLocalTimes;
    int FRecordCount = 0;
    int FRowCount = 0;
    std::vector<int> FOrder;
    std::vector<uint8_t> FShown;
    QString FIndexFieldNames;
    int FRecNo = -1;
    bool FEof = true;
};

/// Formats a value the way AsString does (German date format, "True"/"False").
[[nodiscard]] QString VariantToDisplayText(const QVariant& AValue);
