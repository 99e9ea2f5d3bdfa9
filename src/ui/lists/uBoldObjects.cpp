/*
 * Converts between QDateTime and day-count date-times, and copies a table's current row into a
 * TBoldObject through Qt's meta-object system. AssignCurrentRow matches each column to a property
 * by name. It then converts the cell to the property's type, or writes a typed empty value for
 * nulls.
 */
#include "uBoldObjects.h"

#include "core/uExceptions.h"
#include "net/uMemTable.h"

#include <QMetaProperty>

namespace {
const QDateTime cDateTimeBase(QDate(1899, 12, 30), QTime(0, 0));
constexpr double cMSecsPerDay = 86400000.0;

// The most derived declaration wins, so a redeclared property shadows the inherited one.
QMetaProperty FindProperty(const QMetaObject* AMeta, const QString& AName)
{
    // Names are compared ignoring case. When nothing matches, the result is an invalid property,
    // which AssignCurrentRow skips.
    for (int i = AMeta->propertyCount() - 1; i >= 0; --i) {
        const QMetaProperty property = AMeta->property(i);
        if (QLatin1String(property.name()).compare(AName, Qt::CaseInsensitive) == 0)
            return property;
    }
    return {};
}

QVariant ConvertForProperty(const TMemTable& ATable, int ARow, int AColumn, const QMetaProperty& AProperty)
{
    const QVariant& value = ATable.Value(ARow, AColumn);
    switch (AProperty.typeId()) {
    case QMetaType::Int:
        return ATable.AsInteger(ARow, AColumn);
    case QMetaType::Double:
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate ||
            value.typeId() == QMetaType::QTime)
            return QDateTimeToTDateTime(ATable.AsDateTime(ARow, AColumn));
        return value.toDouble();
    case QMetaType::QString:
        return ATable.AsString(ARow, AColumn);
    default:
        return value;
    }
}

QVariant NullForProperty(const QMetaProperty& AProperty)
{
    switch (AProperty.typeId()) {
    case QMetaType::Int:
        return 0;
    case QMetaType::Double:
        return 0.0;
    default:
        // Every type other than int and double, not only strings, gets an empty string.
        return QString();
    }
}
} // namespace

TDateTime QDateTimeToTDateTime(const QDateTime& AValue)
{
    if (!AValue.isValid())
        return 0;
    // Wall-clock arithmetic: the server's days know no time zones.
    const QDateTime local(AValue.date(), AValue.time());
    // Milliseconds since the base, divided by a day's milliseconds. For 1900-01-01 12:00 that is 2
    // days plus 43200000 ms, which gives 2.5.
    return static_cast<double>(cDateTimeBase.msecsTo(local)) / cMSecsPerDay;
}

QDateTime TDateTimeToQDateTime(TDateTime AValue)
{
    // Rounds to the nearest millisecond, with halves away from zero. For example, 2.5 gives
    // 216000000 ms, which is 1900-01-01 12:00.
    return cDateTimeBase.addMSecs(static_cast<qint64>(AValue * cMSecsPerDay + (AValue >= 0 ? 0.5 : -0.5)));
}

TBoldObject::TBoldObject(QObject* AParent)
    : QObject(AParent)
{}

void AssignCurrentRow(const TMemTable& ATable, TBoldObject* AObject)
{
    QuenorAssert(AObject != nullptr, "AssignCurrentRow", "object missing");
    const QMetaObject* meta = AObject->metaObject();
    // A negative RecNo means there is no current row. Every matching property is then written with
    // its null value.
    const int row = ATable.RecNo();
    for (int column = 0; column < ATable.ColumnCount(); ++column) {
        const QMetaProperty property = FindProperty(meta, ATable.Column(column).Name);
        if (!property.isValid())
            continue;
        const bool isNull = row < 0 || ATable.IsNull(row, column);
        property.write(AObject, isNull ? NullForProperty(property) : ConvertForProperty(ATable, row, column, property));
    }
}
