#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

/// A part of a text: AStart and ALength in UTF-16 code units.
struct TTextRange
{
    qsizetype Start = 0;
    qsizetype Length = 0;
    bool operator==(const TTextRange&) const = default;
};

/// The form in which typed words and shown texts are compared: case folded, accents and other combining
/// marks left off, "ß" as "ss". "Müller", "MÜLLER" and "muller" all fold to "muller".
[[nodiscard]] QString FoldForFilter(QStringView AText);

/// The words of a typed filter text and the test whether a text contains all of them. Words are separated
/// by white space and compared folded, so a word never spans two texts joined by a line break.
class TTextFilter
{
public:
    TTextFilter() = default;
    explicit TTextFilter(const QString& AText);

    /// No word typed: every text matches.
    [[nodiscard]] bool IsEmpty() const { return FWords.isEmpty(); }
    [[nodiscard]] const QString& Text() const { return FText; }
    [[nodiscard]] const QList<QString>& Words() const { return FWords; }
    /// Whether the folded text (FoldForFilter) contains every word.
    [[nodiscard]] bool MatchesFolded(QStringView AFolded) const;
    [[nodiscard]] bool Matches(QStringView AText) const { return MatchesFolded(FoldForFilter(AText)); }
    /// MatchesFolded for the folded text in UTF-8, which long lists keep: half the memory, and the bytes are
    /// searched faster than the characters.
    [[nodiscard]] bool MatchesFoldedUtf8(QByteArrayView AFolded) const;
    /// Every text this filter matches is also matched by AWider: each of its words lies inside one of ours.
    /// Narrowing only needs to look at what AWider left.
    [[nodiscard]] bool Narrows(const TTextFilter& AWider) const;
    /// Where the words occur in the text as it is shown, in order, overlapping parts joined.
    [[nodiscard]] std::vector<TTextRange> Find(QStringView AText) const;

private:
    QString FText;
    QList<QString> FWords;
    QList<QByteArray> FUtf8Words;
};
