#include "uMemTable.h"

#include "core/uConvert.h"

#include <QUuid>

#include <algorithm>
#include <array>

namespace {
constexpr std::array<const char*, cFieldTypeCount> cFieldTypeNames = {
    "dtUnknown",        "dtBoolean",        "dtSByte",
    "dtInt16",          "dtInt32",          "dtInt64",
    "dtByte",           "dtUInt16",         "dtUInt32",
    "dtUInt64",         "dtSingle",         "dtDouble",
    "dtExtended",       "dtCurrency",       "dtBCD",
    "dtFmtBCD",         "dtDateTime",       "dtTime",
    "dtDate",           "dtDateTimeStamp",  "dtTimeIntervalFull",
    "dtTimeIntervalYM", "dtTimeIntervalDS", "dtAnsiString",
    "dtWideString",     "dtByteString",     "dtBlob",
    "dtMemo",           "dtWideMemo",       "dtXML",
    "dtHBlob",          "dtHMemo",          "dtWideHMemo",
    "dtHBFile",         "dtRowSetRef",      "dtCursorRef",
    "dtRowRef",         "dtArrayRef",       "dtParentRowRef",
    "dtGUID",           "dtObject",
};

const QVariant cNull;

// Ordering of two values of one column; nulls first. Texts compare with the given case sensitivity.
int CompareValues(const QVariant& A, const QVariant& B, Qt::CaseSensitivity ACase)
{
    const bool nullA = !A.isValid();
    const bool nullB = !B.isValid();
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    if (A.typeId() == QMetaType::QString && B.typeId() == QMetaType::QString)
        return QString::compare(*static_cast<const QString*>(A.constData()),
                                *static_cast<const QString*>(B.constData()), ACase);
    const QPartialOrdering order = QVariant::compare(A, B);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    return 0;
}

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
        if (!(value >= INT32_MIN && value <= INT32_MAX))
            throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(value));
        return static_cast<int32_t>(value);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong value = AValue.toLongLong(&ok);
        if (!ok || value < INT32_MIN || value > INT32_MAX)
            throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(AValue.toString()));
        return static_cast<int32_t>(value);
    }
    default:
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(AValue.toString()));
    }
}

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

QDateTime VariantToDateTime(const QVariant& AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::QDateTime:
        return AValue.toDateTime();
    case QMetaType::QDate:
        return QDateTime(AValue.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(QDate(1899, 12, 30), AValue.toTime());
    default:
        break;
    }
    if (!AValue.isValid())
        return {};
    if (AValue.typeId() == QMetaType::QString) {
        const QString text = AValue.toString().trimmed();
        for (const char* format : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy"}) {
            const QDateTime value = QDateTime::fromString(text, QLatin1String(format));
            if (value.isValid())
                return value;
        }
        const QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (iso.isValid())
            return iso;
    }
    throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum und Uhrzeit").arg(AValue.toString()));
}

QByteArray VariantToBytes(const QVariant& AValue)
{
    if (!AValue.isValid())
        return {};
    if (AValue.typeId() == QMetaType::QByteArray)
        return AValue.toByteArray();
    return VariantToDisplayText(AValue).toUtf8();
}
} // namespace

QString FieldTypeName(TFieldType AType)
{
    const auto index = static_cast<size_t>(AType);
    return index < cFieldTypeNames.size() ? QString::fromLatin1(cFieldTypeNames[index]) : QString();
}

bool IsTextFieldType(TFieldType AType)
{
    switch (AType) {
    case TFieldType::dtAnsiString:
    case TFieldType::dtWideString:
    case TFieldType::dtMemo:
    case TFieldType::dtWideMemo:
    case TFieldType::dtXML:
    case TFieldType::dtHMemo:
    case TFieldType::dtWideHMemo:
        return true;
    default:
        return false;
    }
}

bool IsBinaryFieldType(TFieldType AType)
{
    switch (AType) {
    case TFieldType::dtByteString:
    case TFieldType::dtBlob:
    case TFieldType::dtHBlob:
    case TFieldType::dtHBFile:
        return true;
    default:
        return false;
    }
}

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
        return QString::number(AValue.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return AValue.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QDate:
        return AValue.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return AValue.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QByteArray:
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

void TMemTable::Assign(QList<TMemColumn> AColumns, std::vector<QVariant> AValues)
{
    Q_ASSERT(AColumns.isEmpty() ? AValues.empty() : AValues.size() % static_cast<size_t>(AColumns.size()) == 0);
    beginResetModel();
    FColumns = std::move(AColumns);
    FValues = std::move(AValues);
    FRecordCount = FColumns.isEmpty() ? 0 : static_cast<int>(FValues.size() / static_cast<size_t>(FColumns.size()));
    ApplyIndex();
    FRecNo = FRecordCount > 0 ? 0 : -1;
    FEof = FRecordCount == 0;
    endResetModel();
}

void TMemTable::Clear()
{
    Assign({}, {});
}

void TMemTable::AppendRow(const QList<QVariant>& AValues)
{
    Q_ASSERT(AValues.size() == FColumns.size());
    // Appending keeps the index order only when there is none; re-sorting keeps the rule simple.
    beginResetModel();
    FValues.insert(FValues.end(), AValues.begin(), AValues.end());
    ++FRecordCount;
    const int record = FRecNo >= 0 ? RecordOf(FRecNo) : -1;
    ApplyIndex();
    if (record >= 0)
        FRecNo = static_cast<int>(FOrder.empty() ? record
                                                 : std::find(FOrder.begin(), FOrder.end(), record) - FOrder.begin());
    else
        FRecNo = 0;
    FEof = false;
    endResetModel();
}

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

const QVariant& TMemTable::Value(int ARow, int AColumn) const
{
    Q_ASSERT(ARow >= 0 && ARow < FRecordCount && AColumn >= 0 && AColumn < FColumns.size());
    const auto record = static_cast<size_t>(RecordOf(ARow));
    return FValues[record * static_cast<size_t>(FColumns.size()) + static_cast<size_t>(AColumn)];
}

QString TMemTable::AsString(int ARow, int AColumn) const
{
    return VariantToDisplayText(Value(ARow, AColumn));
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

void TMemTable::SetRecNo(int ARow)
{
    if (FRecordCount == 0) {
        FRecNo = -1;
        FEof = true;
        return;
    }
    FRecNo = std::clamp(ARow, 0, FRecordCount - 1);
    FEof = false;
}

void TMemTable::First()
{
    SetRecNo(0);
}

void TMemTable::Next()
{
    if (FRecNo + 1 < FRecordCount)
        ++FRecNo;
    else
        FEof = true;
}

int TMemTable::CurrentColumn(const QString& AName) const
{
    return ColumnIndex(AName);
}

const QVariant& TMemTable::FieldValue(const QString& AName) const
{
    const int column = CurrentColumn(AName);
    if (FRecNo < 0)
        return cNull;
    return Value(FRecNo, column);
}

QString TMemTable::FieldAsString(const QString& AName) const
{
    return VariantToDisplayText(FieldValue(AName));
}

int32_t TMemTable::FieldAsInteger(const QString& AName) const
{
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

void TMemTable::SetIndexFieldNames(const QString& AIndex)
{
    const int record = FRecNo >= 0 ? RecordOf(FRecNo) : -1;
    emit layoutAboutToBeChanged();
    FIndexFieldNames = AIndex;
    ApplyIndex();
    if (record >= 0) {
        if (FOrder.empty())
            FRecNo = record;
        else
            FRecNo = static_cast<int>(std::find(FOrder.begin(), FOrder.end(), record) - FOrder.begin());
    }
    emit layoutChanged();
}

void TMemTable::ApplyIndex()
{
    struct TKey
    {
        int Column;
        bool Descending;
        Qt::CaseSensitivity Case;
        // Case-insensitive text keys compare folded copies: folding once per value instead of once per
        // comparison makes sorting a large list several times faster.
        std::vector<QString> Folded;
        std::vector<uint8_t> Null;
    };
    std::vector<TKey> keys;
    for (const QString& part : FIndexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        const QString name = (colon < 0 ? part : part.left(colon)).trimmed();
        const QString options = colon < 0 ? QString() : part.mid(colon + 1).toUpper();
        const int column = FindColumn(name);
        if (column < 0)
            continue;
        keys.push_back({column,
                        options.contains(QLatin1Char('D')),
                        options.contains(QLatin1Char('N')) ? Qt::CaseInsensitive : Qt::CaseSensitive,
                        {},
                        {}});
    }
    FOrder.clear();
    if (keys.empty() || FRecordCount == 0)
        return;
    const auto width = static_cast<size_t>(FColumns.size());
    auto cell = [this, width](int ARecord, int AColumn) -> const QVariant& {
        return FValues[static_cast<size_t>(ARecord) * width + static_cast<size_t>(AColumn)];
    };
    for (TKey& key : keys) {
        if (key.Case != Qt::CaseInsensitive || !IsTextFieldType(FColumns[key.Column].DataType))
            continue;
        key.Folded.resize(static_cast<size_t>(FRecordCount));
        key.Null.resize(static_cast<size_t>(FRecordCount));
        for (int record = 0; record < FRecordCount; ++record) {
            const QVariant& value = cell(record, key.Column);
            key.Null[static_cast<size_t>(record)] = !value.isValid();
            if (value.typeId() == QMetaType::QString)
                key.Folded[static_cast<size_t>(record)] =
                    static_cast<const QString*>(value.constData())->toCaseFolded();
            else if (value.isValid())
                key.Folded[static_cast<size_t>(record)] = VariantToDisplayText(value).toCaseFolded();
        }
    }
    FOrder.resize(static_cast<size_t>(FRecordCount));
    for (int i = 0; i < FRecordCount; ++i)
        FOrder[static_cast<size_t>(i)] = i;
    std::stable_sort(FOrder.begin(), FOrder.end(), [&](int ALeft, int ARight) {
        for (const TKey& key : keys) {
            int order;
            if (!key.Folded.empty()) {
                const auto left = static_cast<size_t>(ALeft);
                const auto right = static_cast<size_t>(ARight);
                if (key.Null[left] || key.Null[right])
                    order = key.Null[left] == key.Null[right] ? 0 : (key.Null[left] ? -1 : 1);
                else
                    order = QString::compare(key.Folded[left], key.Folded[right], Qt::CaseSensitive);
            } else {
                order = CompareValues(cell(ALeft, key.Column), cell(ARight, key.Column), key.Case);
            }
            if (order != 0)
                return key.Descending ? order > 0 : order < 0;
        }
        return false;
    });
}

int TMemTable::rowCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : FRecordCount;
}

int TMemTable::columnCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : ColumnCount();
}

QVariant TMemTable::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= FRecordCount || AIndex.column() >= ColumnCount())
        return {};
    if (ARole == Qt::DisplayRole)
        return AsString(AIndex.row(), AIndex.column());
    if (ARole == Qt::EditRole)
        return Value(AIndex.row(), AIndex.column());
    const int column = ARole - FieldRole;
    if (column >= 0 && column < ColumnCount())
        return Value(AIndex.row(), column);
    return {};
}

QVariant TMemTable::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && ASection >= 0 && ASection < ColumnCount())
        return FColumns[ASection].Name;
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
}
