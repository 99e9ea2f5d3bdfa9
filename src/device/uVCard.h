#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/// One content line of a vCard: NAME;PARAM=VALUE;...:VALUE. Names are kept upper-case; the value is kept as
/// written (escaped), use the helpers below to split and unescape it.
struct TVCardProperty
{
    QString Name;
    QStringList Params;
    QString Value;
    /// The group prefix of the line ("item1" of "item1.TEL"); it does not change what the property means.
    QString Group = {};
};

/// A card as a list of properties in file order, BEGIN/END left out.
struct TVCard
{
    QList<TVCardProperty> Properties;

    /// The first property of that name, or null.
    [[nodiscard]] const TVCardProperty* Find(const QString& AName) const;
    /// Unescaped text value of the first property of that name; empty when absent.
    [[nodiscard]] QString Text(const QString& AName) const;
    /// Every property of that name.
    [[nodiscard]] QList<const TVCardProperty*> All(const QString& AName) const;
};

/// Escapes a text value: backslash, comma, semicolon and line breaks.
[[nodiscard]] QString VCardEscape(const QString& AText);
/// Reverses VCardEscape; a lone backslash before another character keeps that character.
[[nodiscard]] QString VCardUnescape(const QString& AText);
/// Joins the parts of a structured value (N, ADR) with ";", each escaped.
[[nodiscard]] QString VCardStructured(const QStringList& AParts);

/// Writes a card: BEGIN:VCARD, the properties, END:VCARD; CRLF line ends and lines folded at 75 octets
/// without splitting a UTF-8 character. No control character but HTAB reaches the file: line breaks of any
/// kind (CR, LF, NEL, U+2028, U+2029) in parameters and values become "\n", others are dropped; names and
/// groups are taken as the reader takes them, and a property that would read as BEGIN:VCARD or END:VCARD
/// is left out.
[[nodiscard]] QByteArray WriteVCard(const TVCard& ACard);

/// Reads every card of a file (UTF-8). Lines outside BEGIN/END are ignored; a card without END or a line
/// without ":" raises EVCardError "Ungültige vCard-Datei: ...". Property names lose blanks around them and
/// control characters; BEGIN and END are known in whatever case, padded or with control characters in the
/// name or the value (END\v:VCARD ends the card). Never reads beyond the data.
[[nodiscard]] QList<TVCard> ReadVCards(const QByteArray& AData);
