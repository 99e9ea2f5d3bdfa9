/*
 * Writes a TMemTable as UTF-8 tab-separated text. FormatTableAsTsv goes through the column names
 * and then each row's values. AppendValue chooses a text form by the variant's type, and
 * AppendEscaped escapes every text, so a field never holds a raw tab or line break.
 */
#include "uTableTsv.h"

#include "uMemTable.h"

#include <QUuid>

#include <cmath>

namespace {
void AppendEscaped(QString& AOut, const QString& AText)
{
    // Each character is handled once, so a backslash that is already in the text is doubled and
    // can't be mistaken for an escape.
    for (const QChar c : AText) {
        switch (c.unicode()) {
        case u'\\':
            AOut += QLatin1String("\\\\");
            break;
        case u'\t':
            AOut += QLatin1String("\\t");
            break;
        case u'\n':
            AOut += QLatin1String("\\n");
            break;
        case u'\r':
            AOut += QLatin1String("\\r");
            break;
        default:
            AOut += c;
        }
    }
}

void AppendValue(QString& AOut, const QVariant& AValue)
{
    switch (AValue.typeId()) {
    // Only an invalid variant gives "\N". A null QString still has type QString and gives an empty
    // field.
    case QMetaType::UnknownType:
        AOut += QLatin1String("\\N");
        break;
    case QMetaType::QString:
        AppendEscaped(AOut, AValue.toString());
        break;
    case QMetaType::Bool:
        AOut += AValue.toBool() ? QLatin1String("true") : QLatin1String("false");
        break;
    case QMetaType::Double: {
        // Plain digits for the magnitudes of amounts and measures, exponents only where digits would run on.
        const double value = AValue.toDouble();
        const double magnitude = std::fabs(value);
        // Example: 1234.5 gives "1234.5"; 1e15 falls outside the plain range and gives "1e+15".
        // FloatingPointShortest uses the fewest digits that read back as the same double.
        const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
        AOut += QString::number(value, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime value = AValue.toDateTime();
        AOut += value.date().toString(Qt::ISODate) + QLatin1Char('T') +
                value.time().toString(QStringLiteral("HH:mm:ss.zzz"));
        break;
    }
    case QMetaType::QDate:
        AOut += AValue.toDate().toString(Qt::ISODate);
        break;
    case QMetaType::QTime:
        AOut += AValue.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        break;
    case QMetaType::QByteArray:
        // Only the size is written, never the bytes.
        AOut += QStringLiteral("<%1 bytes>").arg(AValue.toByteArray().size());
        break;
    case QMetaType::QUuid:
        AOut += AValue.toUuid().toString(QUuid::WithBraces).toUpper();
        break;
    // Any other type goes through QVariant::toString and is escaped like a text.
    default:
        AppendEscaped(AOut, AValue.toString());
        break;
    }
}
} // namespace

QByteArray FormatTableAsTsv(const TMemTable& ATable)
{
    QString out;
    // With no columns, each line is just "\n".
    for (int column = 0; column < ATable.ColumnCount(); ++column) {
        if (column > 0)
            out += QLatin1Char('\t');
        AppendEscaped(out, ATable.Column(column).Name);
    }
    out += QLatin1Char('\n');
    for (int row = 0; row < ATable.RecordCount(); ++row) {
        for (int column = 0; column < ATable.ColumnCount(); ++column) {
            if (column > 0)
                out += QLatin1Char('\t');
            AppendValue(out, ATable.Value(row, column));
        }
        out += QLatin1Char('\n');
    }
    // Converted to UTF-8 once, after the whole text is built.
    return out.toUtf8();
}
