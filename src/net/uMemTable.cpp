/*
 * Implements TMemTable, the in-memory table model. The columns and a TTableData hold the records
 * in order of adding, and FOrder maps visible rows to record numbers. Each change of data, index
 * or filter runs ApplyIndex, which sorts through SortRecords, drops the records that FShown hides
 * and sets FRowCount; the cursor FRecNo is then put back on the record it was on. Reads go from a
 * row through RecordOf to FData, with FLocalTimes giving date-times their zone offset, and the As*
 * and FieldAs* readers convert the typed QVariant through the helpers in the anonymous namespace.
 * New data resets attached views, while a new index sends a layout change and remaps persistent
 * indexes.
 */
#include "uMemTable.h"

#include "core/uConvert.h"

#include <QUuid>

#include <algorithm>

namespace {
// Ordering of two values of one column; nulls first. Texts compare with the given case sensitivity.
int CompareValues(const QVariant& A, const QVariant& B, Qt::CaseSensitivity ACase)
{
    // An invalid QVariant is null; nulls sort before every value and equal each other, so (null,
    // 5) gives -1 and (null, null) gives 0.
    const bool nullA = !A.isValid();
    const bool nullB = !B.isValid();
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    // Two texts go through QString::compare so that the case setting applies; QVariant::compare
    // takes no case setting.
    if (A.typeId() == QMetaType::QString && B.typeId() == QMetaType::QString)
        return QString::compare(*static_cast<const QString*>(A.constData()),
                                *static_cast<const QString*>(B.constData()), ACase);
    // All other pairs, mixed types included, use Qt's ordering; an unordered result counts as
    // equal.
    const QPartialOrdering order = QVariant::compare(A, B);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    return 0;
}

// Null gives 0 and a Boolean 1 or 0; a double is range-checked and truncated, the integer types
// must fit into int32_t, and any other type raises EConvertError.
int32_t VariantToInteger(const QVariant& AValue)
{
    if (!AValue.isValid())
        return 0;
    switch (AValue.typeId()) {
    case QMetaType::QString:
        return StrToInt(AValue.toString());
    case QMetaType::Bool:
        return AValue.toBool() ? 1 : 0;
    case QMetaType::Double: {
        const double value = AValue.toDouble();
        // The test is negated so that a NaN, for which both comparisons are false, is rejected as
        // well; 2.9 passes and becomes 2, -2.9 becomes -2.
        if (!(value >= INT32_MIN && value <= INT32_MAX))
            throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(value));
        return static_cast<int32_t>(value);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        // Int, LongLong and ULongLong all go through qlonglong; a failed conversion or a value
        // outside int32_t, such as 3,000,000,000, raises EConvertError.
        const qlonglong value = AValue.toLongLong(&ok);
        if (!ok || value < INT32_MIN || value > INT32_MAX)
            throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(AValue.toString()));
        return static_cast<int32_t>(value);
    }
    default:
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(AValue.toString()));
    }
}

// Null is false and Booleans are taken as they are; every other non-text goes through
// VariantToInteger, so 0.5 becomes 0 and thus false, 2 becomes true, and an unconvertible type
// raises EConvertError.
bool VariantToBoolean(const QVariant& AValue)
{
    if (!AValue.isValid())
        return false;
    if (AValue.typeId() == QMetaType::QString)
        return StrToBool(AValue.toString());
    if (AValue.typeId() == QMetaType::Bool)
        return AValue.toBool();
    return VariantToInteger(AValue) != 0;
}

// The date-time types are handled before the null test; texts try the three dotted formats from
// most to least detailed, then ISO with milliseconds.
QDateTime VariantToDateTime(const QVariant& AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::QDateTime:
        return AValue.toDateTime();
    case QMetaType::QDate:
        // A date alone becomes its midnight in QDateTime's default local time.
        return QDateTime(AValue.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(QDate(1899, 12, 30), AValue.toTime());
    default:
        break;
    }
    // Null only gets here after the switch, because an invalid QVariant has no date-time type; it
    // gives an invalid QDateTime rather than an error.
    if (!AValue.isValid())
        return {};
    if (AValue.typeId() == QMetaType::QString) {
        const QString text = AValue.toString().trimmed();
        // The first format that parses wins, so a text with hours and minutes but no seconds fails
        // the first format and is taken by the second.
        for (const char* format : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy"}) {
            const QDateTime value = QDateTime::fromString(text, QLatin1String(format));
            if (value.isValid())
                return value;
        }
        const QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (iso.isValid())
            return iso;
    }
    // Texts that match none of the formats and all other types end here.
    throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum und Uhrzeit").arg(AValue.toString()));
}

// Byte arrays come back unchanged; every other value is its display text as UTF-8, so a Boolean
// true becomes the four bytes "True".
QByteArray VariantToBytes(const QVariant& AValue)
{
    if (!AValue.isValid())
        return {};
    if (AValue.typeId() == QMetaType::QByteArray)
        return AValue.toByteArray();
    return VariantToDisplayText(AValue).toUtf8();
}
} // namespace

// An invalid QVariant gives the empty text; types without a case here fall back to
// QVariant::toString.
QString VariantToDisplayText(const QVariant& AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::QString:
        return AValue.toString();
    case QMetaType::Bool:
        return AValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // The shortest text that reads back as the same double, so 0.1 gives "0.1" and not a long
        // expansion.
        return QString::number(AValue.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return AValue.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QDate:
        return AValue.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return AValue.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QByteArray:
        // Each byte becomes the character of the same code, 0 to 255.
        return QString::fromLatin1(AValue.toByteArray());
    case QMetaType::QUuid:
        return AValue.toUuid().toString(QUuid::WithBraces).toUpper();
    default:
        return AValue.toString();
    }
}

TMemTable::TMemTable(QObject* AParent)
    : QAbstractTableModel(AParent)
{}

// Builds storage in which every column keeps QVariants, fills it row by row and hands it to
// AssignData.
void TMemTable::Assign(QList<TMemColumn> AColumns, std::vector<QVariant> AValues)
{
    // AValues must hold whole rows: with 3 columns, 7 values fail the assertion.
    Q_ASSERT(AColumns.isEmpty() ? AValues.empty() : AValues.size() % static_cast<size_t>(AColumns.size()) == 0);
    TTableData data(AColumns, true);
    // The column test keeps the step from being zero; with 2 columns and 6 values the rows start
    // at positions 0, 2 and 4.
    if (!AColumns.isEmpty())
        for (size_t at = 0; at < AValues.size(); at += static_cast<size_t>(AColumns.size()))
            data.AppendVariants(AValues.data() + at);
    AssignData(std::move(AColumns), std::move(data));
}

// AData must have one column per entry of AColumns; the whole content changes, so views get a
// model reset.
void TMemTable::AssignData(QList<TMemColumn> AColumns, TTableData AData)
{
    Q_ASSERT(AData.ColumnCount() == AColumns.size());
    beginResetModel();
    FColumns = std::move(AColumns);
    FData = std::move(AData);
    FRecordCount = FData.RecordCount();
    // The filter is dropped before ApplyIndex because its flags belong to the old records; the
    // kept index text is then applied to the new ones.
    FShown.clear();
    ApplyIndex();
    // The cursor goes to the first visible row, or to -1 with Eof set when there is none.
    FRecNo = FRowCount > 0 ? 0 : -1;
    FEof = FRowCount == 0;
    endResetModel();
}

void TMemTable::Clear()
{
    // Passes empty columns and storage, so views are reset and RecordCount becomes 0 while
    // FIndexFieldNames is kept.
    AssignData({}, TTableData());
}

// Appends one record after all others and sorts again; as with new data, any record filter is
// dropped.
void TMemTable::AppendRow(const QList<QVariant>& AValues)
{
    Q_ASSERT(AValues.size() == FColumns.size());
    // Appending keeps the index order only when there is none; re-sorting keeps the rule simple.
    beginResetModel();
    // The cursor's record number is taken before the append so that its row can be found in the
    // new order.
    const int record = FRecNo >= 0 ? RecordOf(FRecNo) : -1;
    FData.AppendVariants(AValues);
    ++FRecordCount;
    FShown.clear();
    ApplyIndex();
    // Without an index a record number is its row; otherwise the record is searched in FOrder, so
    // with FOrder {2, 0, 1} record 0 is at row 1.
    if (record >= 0)
        FRecNo = static_cast<int>(FOrder.empty() ? record
                                                 : std::find(FOrder.begin(), FOrder.end(), record) - FOrder.begin());
    else
        FRecNo = 0;
    // Eof is cleared even if the cursor had already run past the last row.
    FEof = false;
    endResetModel();
}

// A linear search; of two columns whose names differ only in case, the first is found.
int TMemTable::FindColumn(const QString& AName) const
{
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Name.compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TMemTable::ColumnIndex(const QString& AName) const
{
    const int column = FindColumn(AName);
    if (column < 0)
        throw EFieldNotFound(QStringLiteral("Feld '%1' nicht gefunden").arg(AName));
    return column;
}

// Maps the visible row to its record; FLocalTimes is mutable, so this const read can fill its
// offset cache.
QVariant TMemTable::Value(int ARow, int AColumn) const
{
    Q_ASSERT(ARow >= 0 && ARow < FRowCount && AColumn >= 0 && AColumn < FColumns.size());
    return FData.Value(RecordOf(ARow), AColumn, FLocalTimes);
}

QString TMemTable::AsString(int ARow, int AColumn) const
{
    Q_ASSERT(ARow >= 0 && ARow < FRowCount && AColumn >= 0 && AColumn < FColumns.size());
    const int record = RecordOf(ARow);
    // Texts and wall clocks are formatted straight from storage, with no QVariant in between and,
    // for wall clocks, no zone offset.
    switch (FData.Kind(AColumn)) {
    case TCellKind::Text: {
        QStringView text;
        return FData.Text(record, AColumn, text) ? text.toString() : QString();
    }
    case TCellKind::WallClock: {
        // The wall clock as the server sent it: no zone is needed to show it.
        uint64_t slot;
        if (!FData.Slot(record, AColumn, slot))
            return {};
        QDate date;
        QTime time;
        DatasetTime::SplitWallClock(static_cast<int64_t>(slot), date, time);
        // Built in UTC so that no local-zone rule shifts the time; the date and time shown are the
        // stored ones.
        return QDateTime(date, time, Qt::UTC).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    default:
        // All other kinds, columns of QVariants included, use the general display text.
        return VariantToDisplayText(Value(ARow, AColumn));
    }
}

int32_t TMemTable::AsInteger(int ARow, int AColumn) const
{
    return VariantToInteger(Value(ARow, AColumn));
}

bool TMemTable::AsBoolean(int ARow, int AColumn) const
{
    return VariantToBoolean(Value(ARow, AColumn));
}

QDateTime TMemTable::AsDateTime(int ARow, int AColumn) const
{
    return VariantToDateTime(Value(ARow, AColumn));
}

QByteArray TMemTable::AsBytes(int ARow, int AColumn) const
{
    return VariantToBytes(Value(ARow, AColumn));
}

// Rows are clamped: with 5 rows, 9 gives row 4 and -3 gives row 0; only an empty table yields -1
// and Eof.
void TMemTable::SetRecNo(int ARow)
{
    if (FRowCount == 0) {
        FRecNo = -1;
        FEof = true;
        return;
    }
    FRecNo = std::clamp(ARow, 0, FRowCount - 1);
    FEof = false;
}

void TMemTable::First()
{
    SetRecNo(0);
}

// At the last row Next keeps FRecNo and sets Eof, so First followed by Next until Eof visits each
// row once.
void TMemTable::Next()
{
    if (FRecNo + 1 < FRowCount)
        ++FRecNo;
    else
        FEof = true;
}

int TMemTable::CurrentColumn(const QString& AName) const
{
    return ColumnIndex(AName);
}

// The name is resolved before the cursor test, so an unknown name raises EFieldNotFound even when
// there is no current row.
QVariant TMemTable::FieldValue(const QString& AName) const
{
    const int column = CurrentColumn(AName);
    if (FRecNo < 0)
        return {};
    return Value(FRecNo, column);
}

QString TMemTable::FieldAsString(const QString& AName) const
{
    const int column = CurrentColumn(AName);
    return FRecNo < 0 ? QString() : AsString(FRecNo, column);
}

int32_t TMemTable::FieldAsInteger(const QString& AName) const
{
    // Without a current row the null value converts like a null cell, so FieldAsInteger gives 0.
    return VariantToInteger(FieldValue(AName));
}

bool TMemTable::FieldAsBoolean(const QString& AName) const
{
    return VariantToBoolean(FieldValue(AName));
}

QDateTime TMemTable::FieldAsDateTime(const QString& AName) const
{
    return VariantToDateTime(FieldValue(AName));
}

QByteArray TMemTable::FieldAsBytes(const QString& AName) const
{
    return VariantToBytes(FieldValue(AName));
}

// Sorts again without a model reset: views get layoutAboutToBeChanged and layoutChanged around the
// change, and a record filter stays applied in the new order.
void TMemTable::SetIndexFieldNames(const QString& AIndex)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Rows of other views' selections and current items follow their records to their new places.
    const QModelIndexList before = persistentIndexList();
    // Each persistent index is remembered by its record, since its row number changes with the
    // order.
    std::vector<int> records;
    records.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        records.push_back(RecordOf(index.row()));
    const int record = FRecNo >= 0 ? RecordOf(FRecNo) : -1;
    FIndexFieldNames = AIndex;
    ApplyIndex();
    const std::vector<int> rowOf = RowsOfRecords();
    // An empty rowOf means rows and records coincide, so a record number is its own row.
    auto rowOfRecord = [&rowOf](int ARecord) { return rowOf.empty() ? ARecord : rowOf[static_cast<size_t>(ARecord)]; };
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rowOfRecord(records[static_cast<size_t>(i)]), before[i].column()));
    changePersistentIndexList(before, after);
    if (record >= 0)
        FRecNo = rowOfRecord(record);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// With a filter, FOrder ends up holding only the shown records, in index order or order of adding:
// 4 records with flags {1,0,1,1} and no index give FOrder {0,2,3} and FRowCount 3.
void TMemTable::ApplyIndex()
{
    SortRecords();
    if (!FShown.empty()) {
        std::vector<int> shown;
        for (int row = 0; row < FRecordCount; ++row) {
            const int record = FOrder.empty() ? row : FOrder[static_cast<size_t>(row)];
            if (FShown[static_cast<size_t>(record)])
                shown.push_back(record);
        }
        FOrder = std::move(shown);
    }
    // Without a filter FOrder is empty when there is no index, and the row count is then the
    // record count.
    FRowCount = FShown.empty() ? FRecordCount : static_cast<int>(FOrder.size());
}

// The inverse of FOrder: FOrder {0,2,3} over 4 records gives {0,-1,1,2}.
std::vector<int> TMemTable::RowsOfRecords() const
{
    if (FOrder.empty() && FShown.empty())
        return {};
    std::vector<int> rowOf(static_cast<size_t>(FRecordCount), -1);
    for (int row = 0; row < FRowCount; ++row)
        rowOf[static_cast<size_t>(RecordOf(row))] = row;
    return rowOf;
}

// The flags are indexed by record number, not by row.
void TMemTable::SetRecordFilter(std::vector<uint8_t> AShown)
{
    Q_ASSERT(AShown.empty() || AShown.size() == static_cast<size_t>(FRecordCount));
    beginResetModel();
    const int record = FRecNo >= 0 ? RecordOf(FRecNo) : -1;
    FShown = std::move(AShown);
    ApplyIndex();
    // The current row stays on its record while that is shown.
    const std::vector<int> rowOf = RowsOfRecords();
    // No cursor (record -1) and a hidden record both lead to row 0, or to -1 when nothing is
    // shown.
    const int row = record < 0 ? -1 : (rowOf.empty() ? record : rowOf[static_cast<size_t>(record)]);
    FRecNo = row >= 0 ? row : (FRowCount > 0 ? 0 : -1);
    FEof = FRowCount == 0;
    endResetModel();
}

// FOrder stays empty, meaning order of adding, when no key names a column or there are no records.
void TMemTable::SortRecords()
{
    // Each key column is turned once into values that compare cheaply: numbers, views of the stored texts,
    // folded copies for case-insensitive texts, moments for date-times; other values compare as QVariants.
    enum class TMode : uint8_t
    {
        Signed,
        Unsigned,
        Real,
        Text,
        Folded,
        Generic,
    };
    struct TKey
    {
        int Column;
        bool Descending;
        Qt::CaseSensitivity Case;
        TMode Mode = TMode::Generic;
        std::vector<uint8_t> Null;
        std::vector<uint64_t> Numbers;
        std::vector<QStringView> Views;
        std::vector<QString> Folded;
        std::vector<QVariant> Values;
    };
    std::vector<TKey> keys;
    // Each part is "name" or "name:options"; the options are upper-cased, so "Name:dn" equals
    // "Name:DN", and other letters are ignored.
    for (const QString& part : FIndexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        const QString name = (colon < 0 ? part : part.left(colon)).trimmed();
        const QString options = colon < 0 ? QString() : part.mid(colon + 1).toUpper();
        const int column = FindColumn(name);
        // Unknown names are skipped, so "Missing;Name" sorts by Name alone.
        if (column < 0)
            continue;
        TKey key;
        key.Column = column;
        key.Descending = options.contains(QLatin1Char('D'));
        key.Case = options.contains(QLatin1Char('N')) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        keys.push_back(std::move(key));
    }
    FOrder.clear();
    if (keys.empty() || FRecordCount == 0)
        return;
    const auto count = static_cast<size_t>(FRecordCount);
    for (TKey& key : keys) {
        const TCellKind kind = FData.Kind(key.Column);
        // Folding applies only to text field types; an "N" on another type is handed to
        // CompareValues instead.
        const bool folded = key.Case == Qt::CaseInsensitive && IsTextFieldType(FColumns[key.Column].DataType);
        key.Null.resize(count);
        // Null flags are read first; the slots and texts of null cells stay zero or empty and are
        // never compared, since the null test comes first.
        for (int record = 0; record < FRecordCount; ++record)
            key.Null[static_cast<size_t>(record)] = FData.IsNull(record, key.Column);
        switch (kind) {
        case TCellKind::Int:
        case TCellKind::LongLong:
        case TCellKind::Bool:
        case TCellKind::Date:
        case TCellKind::Time:
        case TCellKind::ULongLong:
        case TCellKind::Double:
            // Integers, Booleans, dates and times compare as signed 64-bit values, ULongLong
            // unsigned so large values do not turn negative, and doubles from their bit pattern.
            key.Mode = kind == TCellKind::ULongLong ? TMode::Unsigned
                                                    : (kind == TCellKind::Double ? TMode::Real : TMode::Signed);
            key.Numbers.resize(count);
            // The result is ignored because a null cell is already flagged.
            for (int record = 0; record < FRecordCount; ++record)
                (void)FData.Slot(record, key.Column, key.Numbers[static_cast<size_t>(record)]);
            break;
        case TCellKind::WallClock:
            // Wall clocks compare as the moments the local zone makes of them.
            key.Mode = TMode::Signed;
            key.Numbers.resize(count);
            for (int record = 0; record < FRecordCount; ++record) {
                uint64_t slot;
                if (!FData.Slot(record, key.Column, slot))
                    continue;
                QDate date;
                QTime time;
                DatasetTime::SplitWallClock(static_cast<int64_t>(slot), date, time);
                // An offset of 3600 lowers the slot by 3,600,000, so two wall clocks on either
                // side of an offset change keep the order of their moments.
                const int offset = FLocalTimes.OffsetAt(date, time.hour());
                key.Numbers[static_cast<size_t>(record)] =
                    static_cast<uint64_t>(static_cast<int64_t>(slot) - int64_t(offset) * 1000);
            }
            break;
        case TCellKind::Text:
            key.Mode = folded ? TMode::Folded : TMode::Text;
            if (folded)
                key.Folded.resize(count);
            else
                key.Views.resize(count);
            // Case-sensitive texts are kept as views into the storage; FData does not change
            // during the sort.
            for (int record = 0; record < FRecordCount; ++record) {
                QStringView text;
                if (!FData.Text(record, key.Column, text))
                    continue;
                // fromRawData wraps the stored characters without copying, and toCaseFolded makes
                // one folded copy per record, so each later comparison is a plain case-sensitive
                // one.
                if (folded)
                    key.Folded[static_cast<size_t>(record)] =
                        QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), text.size()).toCaseFolded();
                else
                    key.Views[static_cast<size_t>(record)] = text;
            }
            break;
        default:
            key.Mode = folded ? TMode::Folded : TMode::Generic;
            if (folded)
                key.Folded.resize(count);
            else
                key.Values.resize(count);
            for (int record = 0; record < FRecordCount; ++record) {
                // Variant, byte and GUID columns read their QVariant once per record; for folded
                // non-text values the display text is folded.
                const QVariant value = FData.Value(record, key.Column, FLocalTimes);
                if (!folded)
                    key.Values[static_cast<size_t>(record)] = value;
                else if (value.typeId() == QMetaType::QString)
                    key.Folded[static_cast<size_t>(record)] =
                        static_cast<const QString*>(value.constData())->toCaseFolded();
                else if (value.isValid())
                    key.Folded[static_cast<size_t>(record)] = VariantToDisplayText(value).toCaseFolded();
            }
            break;
        }
    }
    // Gives -1, 0 or 1 for one key with nulls first; the caller applies descending order.
    auto compare = [](const TKey& AKey, size_t ALeft, size_t ARight) -> int {
        if (AKey.Null[ALeft] || AKey.Null[ARight])
            return AKey.Null[ALeft] == AKey.Null[ARight] ? 0 : (AKey.Null[ALeft] ? -1 : 1);
        switch (AKey.Mode) {
        case TMode::Signed: {
            const auto left = static_cast<int64_t>(AKey.Numbers[ALeft]);
            const auto right = static_cast<int64_t>(AKey.Numbers[ARight]);
            return left < right ? -1 : (right < left ? 1 : 0);
        }
        case TMode::Unsigned: {
            const uint64_t left = AKey.Numbers[ALeft];
            const uint64_t right = AKey.Numbers[ARight];
            return left < right ? -1 : (right < left ? 1 : 0);
        }
        case TMode::Real: {
            // Unordered values (NaN) compare as equal.
            const auto left = std::bit_cast<double>(AKey.Numbers[ALeft]);
            const auto right = std::bit_cast<double>(AKey.Numbers[ARight]);
            return left < right ? -1 : (right < left ? 1 : 0);
        }
        case TMode::Text:
            return AKey.Views[ALeft].compare(AKey.Views[ARight], Qt::CaseSensitive);
        case TMode::Folded:
            return QString::compare(AKey.Folded[ALeft], AKey.Folded[ARight], Qt::CaseSensitive);
        case TMode::Generic:
            return CompareValues(AKey.Values[ALeft], AKey.Values[ARight], AKey.Case);
        }
        return 0;
    };
    FOrder.resize(count);
    for (int i = 0; i < FRecordCount; ++i)
        FOrder[static_cast<size_t>(i)] = i;
    // Keys decide in the order they were written, each only when the ones before are equal;
    // stable_sort keeps equal records in order of adding, and descending order puts nulls last.
    std::stable_sort(FOrder.begin(), FOrder.end(), [&](int ALeft, int ARight) {
        for (const TKey& key : keys) {
            const int order = compare(key, static_cast<size_t>(ALeft), static_cast<size_t>(ARight));
            if (order != 0)
                return key.Descending ? order > 0 : order < 0;
        }
        return false;
    });
}

int TMemTable::rowCount(const QModelIndex& AParent) const
{
    // A flat table: a valid parent has no children.
    return AParent.isValid() ? 0 : FRowCount;
}

int TMemTable::columnCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : ColumnCount();
}

QVariant TMemTable::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= FRowCount || AIndex.column() >= ColumnCount())
        return {};
    // DisplayRole gives the text AsString makes, EditRole the typed value.
    if (ARole == Qt::DisplayRole)
        return AsString(AIndex.row(), AIndex.column());
    if (ARole == Qt::EditRole)
        return Value(AIndex.row(), AIndex.column());
    // FieldRole + 2 gives column 2 of the index's row, whatever column the index has; roles below
    // FieldRole give a negative number and fall through.
    const int column = ARole - FieldRole;
    if (column >= 0 && column < ColumnCount())
        return Value(AIndex.row(), column);
    return {};
}

QVariant TMemTable::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    // Only horizontal display headers are column names; all others go to the base class.
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && ASection >= 0 && ASection < ColumnCount())
        return FColumns[ASection].Name;
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
}
