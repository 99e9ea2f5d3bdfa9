#include "uVCard.h"

#include "uVCardError.h"

namespace {
constexpr int cFoldOctets = 75;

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
        room = cFoldOctets - 1;
    }
    AOut.append(ALine.constData() + start, ALine.size() - start);
    AOut.append("\r\n");
}

/// Splits unfolded text into logical lines.
QList<QByteArray> Unfold(const QByteArray& AData)
{
    QList<QByteArray> lines;
    const QList<QByteArray> physical = AData.split('\n');
    for (QByteArray line : physical) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t') && !lines.isEmpty())
            lines.last().append(line.constData() + 1, line.size() - 1);
        else
            lines.append(line);
    }
    return lines;
}

bool IsLineBreak(char32_t AChar)
{
    return AChar == U'\r' || AChar == U'\n' || AChar == 0x85 || AChar == 0x2028 || AChar == 0x2029;
}

/// A property name or group as both the reader and the writer take it: without blanks around it and without
/// control characters and line or paragraph separators anywhere, so that "END\v" is the name END for both.
QString NormalName(const QString& AName)
{
    QString result;
    result.reserve(AName.size());
    for (const char32_t c : AName.trimmed().toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category != QChar::Other_Control && category != QChar::Separator_Line &&
            category != QChar::Separator_Paragraph)
            result.append(QString::fromUcs4(&c, 1));
    }
    return result;
}

/// A parameter or value as it may stand in a content line (RFC 6350 allows no control character but HTAB):
/// line breaks of any kind become the escaped "\n", other control characters go.
QString CleanText(const QString& AText)
{
    QString result;
    result.reserve(AText.size());
    const QList<uint> chars = AText.toUcs4();
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars.at(i);
        if (IsLineBreak(c)) {
            // CR LF is one break.
            if (c == U'\r' && i + 1 < chars.size() && chars.at(i + 1) == U'\n')
                ++i;
            result.append(QLatin1String("\\n"));
        } else if (c == U'\t' || QChar::category(c) != QChar::Other_Control) {
            result.append(QString::fromUcs4(&c, 1));
        }
    }
    return result;
}

/// BEGIN:VCARD or END:VCARD (ADelimiter), however the line pads or spoils it.
bool IsDelimiter(const TVCardProperty& AProperty, QLatin1String ADelimiter)
{
    return AProperty.Group.isEmpty() && AProperty.Params.isEmpty() && AProperty.Name == ADelimiter &&
           CleanText(AProperty.Value).trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0;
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
                const QString name = NormalName(head.takeFirst());
                const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
                const QString group = dot > 0 ? NormalName(name.left(dot)) : QString();
                // Only a real group is split off: ".END" stays a name of its own, never the end of the card.
                property.Group = group;
                property.Name = NormalName(group.isEmpty() ? name : name.mid(dot + 1)).toUpper();
                property.Params = head;
                return property;
            }
        }
    }
    Invalid(QStringLiteral("Zeile ohne Doppelpunkt"));
}
} // namespace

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
    return escaped.join(QLatin1Char(';'));
}

QByteArray WriteVCard(const TVCard& ACard)
{
    QByteArray out("BEGIN:VCARD\r\n");
    for (const TVCardProperty& given : ACard.Properties) {
        TVCardProperty property{NormalName(given.Name), {}, CleanText(given.Value), NormalName(given.Group)};
        for (const QString& param : given.Params)
            property.Params.append(CleanText(param));
        // A line that reads as the end or a new start would change the card (no card read holds one).
        if (IsDelimiter(property, QLatin1String("END")) || IsDelimiter(property, QLatin1String("BEGIN")))
            continue;
        QString line = property.Group.isEmpty() ? property.Name : property.Group + QLatin1Char('.') + property.Name;
        for (const QString& param : std::as_const(property.Params))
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
    for (const QByteArray& raw : Unfold(AData)) {
        const QString line = QString::fromUtf8(raw);
        if (line.trimmed().isEmpty())
            continue;
        // BEGIN and END are known as the writer would write them: whatever pads or spoils the name or the
        // value, so that reading what was written never ends a card elsewhere.
        TVCardProperty property;
        try {
            property = ParseLine(line);
        } catch (const EVCardError&) {
            // Between cards anything may stand.
            if (inCard)
                throw;
            continue;
        }
        if (IsDelimiter(property, QLatin1String("BEGIN"))) {
            if (inCard)
                Invalid(QStringLiteral("BEGIN:VCARD innerhalb einer Karte"));
            inCard = true;
            cards.append(TVCard());
            continue;
        }
        if (!inCard)
            continue;
        if (IsDelimiter(property, QLatin1String("END"))) {
            inCard = false;
            continue;
        }
        cards.last().Properties.append(property);
    }
    if (inCard)
        Invalid(QStringLiteral("END:VCARD fehlt"));
    return cards;
}
