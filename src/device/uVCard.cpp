/*
 * Reads and writes vCard text as lists of properties. ReadVCards unfolds the bytes into logical
 * lines, splits each with ParseLine into group, name, parameters and a still-escaped value, and
 * collects them into cards between BEGIN:VCARD and END:VCARD. Malformed input ends the read
 * through Invalid. WriteVCard joins the same fields again and folds each line with AppendFolded,
 * while the escape helpers convert between plain text and escaped values.
 */
#include "uVCard.h"

#include "device/uVCardError.h"

namespace {
constexpr int cFoldOctets = 75;

// Appends ALine with CRLF, broken into physical lines of at most 75 octets. Example: a 160-byte
// line becomes 75 bytes, then a blank plus 74 bytes, then a blank plus the last 11.
void AppendFolded(QByteArray& AOut, const QByteArray& ALine)
{
    int start = 0;
    int room = cFoldOctets;
    while (ALine.size() - start > room) {
        int cut = start + room;
        // Never cut between the bytes of one UTF-8 character.
        while (cut > start && (static_cast<unsigned char>(ALine.at(cut)) & 0xC0) == 0x80)
            --cut;
        AOut.append(ALine.constData() + start, cut - start);
        AOut.append("\r\n ");
        start = cut;
        // Continuation lines carry 74 octets so that, with their leading blank, they also stay at
        // 75.
        room = cFoldOctets - 1;
    }
    AOut.append(ALine.constData() + start, ALine.size() - start);
    AOut.append("\r\n");
}

/// Splits unfolded text into logical lines.
QList<QByteArray> Unfold(const QByteArray& AData)
{
    QList<QByteArray> lines;
    // Splitting on LF alone takes both CRLF and bare LF files; the CR left behind is chopped
    // below.
    const QList<QByteArray> physical = AData.split('\n');
    for (QByteArray line : physical) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A line starting with a blank or tab continues the previous logical line, minus that one
        // character; with no line before it, it stands alone. Empty lines stay as empty entries.
        if (!line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t') && !lines.isEmpty())
            lines.last().append(line.constData() + 1, line.size() - 1);
        else
            lines.append(line);
    }
    return lines;
}

[[noreturn]] void Invalid(const QString& AWhat)
{
    throw EVCardError(QStringLiteral("Ungültige vCard-Datei: %1").arg(AWhat));
}

/// Splits NAME;PARAMS:VALUE, honouring double quotes in parameter values.
TVCardProperty ParseLine(const QString& ALine)
{
    TVCardProperty property;
    bool quoted = false;
    int partStart = 0;
    QStringList head;
    // Double quotes toggle a state in which ';' and ':' do not split, so X="a:b" stays whole. The
    // first unquoted ':' ends the head, and everything after it, further colons included, is the
    // value.
    for (int i = 0; i < ALine.size(); ++i) {
        const QChar c = ALine.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char(';') || c == QLatin1Char(':'))) {
            head.append(ALine.mid(partStart, i - partStart));
            partStart = i + 1;
            if (c == QLatin1Char(':')) {
                property.Value = ALine.mid(partStart);
                // Names hold no blanks; one that starts with a blank would turn into a continuation line
                // when written again.
                const QString name = head.takeFirst().trimmed();
                // Example: "item1.TEL" gives group item1 and name TEL; "a.b.tel" gives group a.b
                // and name TEL.
                const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
                const QString group = dot > 0 ? name.left(dot).trimmed() : QString();
                // Only a real group is split off: ".END" stays a name of its own, never the end of the card.
                property.Group = group;
                property.Name = (group.isEmpty() ? name : name.mid(dot + 1).trimmed()).toUpper();
                // What followed the name in the head, split at unquoted semicolons and kept as
                // written, quotes included.
                property.Params = head;
                return property;
            }
        }
    }
    Invalid(QStringLiteral("Zeile ohne Doppelpunkt"));
}
} // namespace

// Compares names exactly, so callers pass upper-case names. The pointer points into Properties and
// holds only while that list is unchanged.
const TVCardProperty* TVCard::Find(const QString& AName) const
{
    for (const TVCardProperty& property : Properties) {
        if (property.Name == AName)
            return &property;
    }
    return nullptr;
}

QString TVCard::Text(const QString& AName) const
{
    const TVCardProperty* property = Find(AName);
    // An absent property and an empty value both give an empty string.
    return property != nullptr ? VCardUnescape(property->Value) : QString();
}

QList<const TVCardProperty*> TVCard::All(const QString& AName) const
{
    QList<const TVCardProperty*> result;
    for (const TVCardProperty& property : Properties) {
        if (property.Name == AName)
            result.append(&property);
    }
    return result;
}

// Example: "a,b" CR LF "c" gives a\,b\nc.
QString VCardEscape(const QString& AText)
{
    QString result;
    result.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            result.append(QLatin1Char('\\'));
            result.append(c);
        } else if (c == QLatin1Char('\r')) {
            // CR LF and a lone CR are one line break.
            if (i + 1 < AText.size() && AText.at(i + 1) == QLatin1Char('\n'))
                ++i;
            result.append(QLatin1String("\\n"));
        } else if (c == QLatin1Char('\n')) {
            result.append(QLatin1String("\\n"));
        } else {
            result.append(c);
        }
    }
    return result;
}

QString VCardUnescape(const QString& AText)
{
    QString result;
    result.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (c != QLatin1Char('\\') || i + 1 == AText.size()) {
            result.append(c);
            continue;
        }
        const QChar next = AText.at(++i);
        result.append(next == QLatin1Char('n') || next == QLatin1Char('N') ? QChar(QLatin1Char('\n')) : next);
    }
    return result;
}

QString VCardStructured(const QStringList& AParts)
{
    QStringList escaped;
    escaped.reserve(AParts.size());
    for (const QString& part : AParts)
        escaped.append(VCardEscape(part));
    // Escaping each part first keeps a semicolon inside a part from reading as a separator:
    // {"Doe", "A;B"} gives Doe;A\;B.
    return escaped.join(QLatin1Char(';'));
}

QByteArray WriteVCard(const TVCard& ACard)
{
    QByteArray out("BEGIN:VCARD\r\n");
    for (const TVCardProperty& property : ACard.Properties) {
        // Parameters and value go out as stored, so the value must already be escaped.
        QString line = property.Group.isEmpty() ? property.Name : property.Group + QLatin1Char('.') + property.Name;
        for (const QString& param : property.Params)
            line += QLatin1Char(';') + param;
        line += QLatin1Char(':') + property.Value;
        AppendFolded(out, line.toUtf8());
    }
    out.append("END:VCARD\r\n");
    return out;
}

QList<TVCard> ReadVCards(const QByteArray& AData)
{
    QList<TVCard> cards;
    bool inCard = false;
    // Lines before BEGIN:VCARD and between END and the next BEGIN are dropped; inside a card each
    // line becomes a property of the last card.
    for (const QByteArray& raw : Unfold(AData)) {
        const QString line = QString::fromUtf8(raw);
        // Blanks around a line do not count, so BEGIN and END are known however a program pads them.
        const QString bare = line.trimmed();
        if (bare.isEmpty())
            continue;
        if (bare.compare(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive) == 0) {
            if (inCard)
                Invalid(QStringLiteral("BEGIN:VCARD innerhalb einer Karte"));
            inCard = true;
            cards.append(TVCard());
            continue;
        }
        if (!inCard)
            continue;
        if (bare.compare(QLatin1String("END:VCARD"), Qt::CaseInsensitive) == 0) {
            inCard = false;
            continue;
        }
        // Throws for a line without a colon, which aborts the whole read, not just this card.
        TVCardProperty property = ParseLine(line);
        // A name padded with blanks ("END\t:VCARD") loses them here, and written again the line would begin or
        // end a card; so it does so now already.
        if (property.Group.isEmpty() && property.Params.isEmpty()) {
            const QString written = (property.Name + QLatin1Char(':') + property.Value).trimmed();
            if (written.compare(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive) == 0)
                Invalid(QStringLiteral("BEGIN:VCARD innerhalb einer Karte"));
            if (written.compare(QLatin1String("END:VCARD"), Qt::CaseInsensitive) == 0) {
                inCard = false;
                continue;
            }
        }
        cards.last().Properties.append(property);
    }
    // A card still open at the end means the data is cut short; nothing read so far is returned.
    if (inCard)
        Invalid(QStringLiteral("END:VCARD fehlt"));
    return cards;
}
