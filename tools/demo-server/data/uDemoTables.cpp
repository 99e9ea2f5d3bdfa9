/*
 * Column factories, one-table dataset streams, Bold ID parsing and lookups into the shared sample
 * world, used to build the demo server's answers. Each Find function scans one of DemoWorld's
 * lists linearly and returns a pointer into it, or null when no object has the ID.
 */
#include "uDemoTables.h"

#include "core/uExceptions.h"

namespace Demo {
namespace {
// The first object with the ID wins; the pointer stays valid as long as AObjects does.
template <typename T> const T* FindById(const QList<T>& AObjects, int AId)
{
    for (const T& object : AObjects)
        if (object.Id == AId)
            return &object;
    return nullptr;
}
} // namespace

TWriterColumn Int(const char* AName)
{
    return {QLatin1String(AName), TWriterType::Int32, 0};
}

TWriterColumn Str(const char* AName, int ASize)
{
    return {QLatin1String(AName), TWriterType::WideString, ASize};
}

TWriterColumn Ansi(const char* AName, int ASize)
{
    return {QLatin1String(AName), TWriterType::AnsiString, ASize};
}

TWriterColumn Memo(const char* AName, int ASize)
{
    return {QLatin1String(AName), TWriterType::WideMemo, ASize};
}

TWriterColumn Dt(const char* AName)
{
    return {QLatin1String(AName), TWriterType::DateTime, 0};
}

QVariant Nullable(const QDateTime& AValue)
{
    return AValue.isValid() ? QVariant(AValue) : QVariant();
}

QByteArray Stream(const char* ATable, const QList<TWriterColumn>& AColumns, const QList<QList<QVariant>>& ARows)
{
    return WriteDatasetStream({MakeWriterTable(QLatin1String(ATable), AColumns, ARows)});
}

int ParseBoldId(const QString& AExpr)
{
    bool ok = false;
    // Surrounding whitespace is ignored; anything else that is not a decimal int, the empty
    // expression included, raises.
    const int id = AExpr.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("Ungültige Objekt-ID: \"%1\"").arg(AExpr));
    return id;
}

QString PersonName(const TPerson& APerson)
{
    return APerson.Surname + QStringLiteral(", ") + APerson.Forename;
}

const TPerson* FindPerson(int AId)
{
    return FindById(DemoWorld().Persons, AId);
}

const TCompany* FindCompany(int AId)
{
    return FindById(DemoWorld().Companies, AId);
}

const TFolder* FindFolder(int AId)
{
    return FindById(DemoWorld().Folders, AId);
}

const TDocument* FindDocument(int AId)
{
    return FindById(DemoWorld().Documents, AId);
}
} // namespace Demo
