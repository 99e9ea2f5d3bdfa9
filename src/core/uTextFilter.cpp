#include "uTextFilter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
constexpr char16_t cTableSize = 0x250;

/// The folded form of one code unit: case folded, decomposed, combining marks left off, "ß" as "ss".
QString FoldChar(QChar AChar)
{
    if (AChar.category() == QChar::Mark_NonSpacing || AChar.category() == QChar::Mark_Enclosing)
        return {};
    QString result;
    for (const QChar part : QString(AChar).normalized(QString::NormalizationForm_D)) {
        if (part.category() == QChar::Mark_NonSpacing)
            continue;
        const QString folded = QString(part).toCaseFolded();
        for (const QChar c : folded)
            if (c == QChar(0x00DF) || c == QChar(0x1E9E))
                result += QStringLiteral("ss");
            else
                result += c;
    }
    return result;
}

/// Folded forms of the Latin letters, where nearly all accented input comes from, worked out once.
const std::array<QString, cTableSize>& LatinTable()
{
    static const std::array<QString, cTableSize> table = [] {
        std::array<QString, cTableSize> result;
        for (char16_t c = 0; c < cTableSize; ++c)
            result[c] = FoldChar(QChar(c));
        return result;
    }();
    return table;
}

/// Whether AText holds AWord. Shown texts are short and a word's first letter is rare in them, so looking
/// for that letter with memchr and comparing the rest there beats the general searches.
bool ContainsBytes(QByteArrayView AText, const QByteArray& AWord)
{
    const auto length = static_cast<size_t>(AWord.size());
    if (length == 0 || length > static_cast<size_t>(AText.size()))
        return length == 0;
    const char* at = AText.data();
    const char* const last = AText.data() + AText.size() - AWord.size();
    const char first = AWord.front();
    while (at <= last) {
        at = static_cast<const char*>(memchr(at, first, static_cast<size_t>(last - at) + 1));
        if (!at)
            return false;
        if (memcmp(at + 1, AWord.constData() + 1, length - 1) == 0)
            return true;
        ++at;
    }
    return false;
}

/// Appends the folded form of AText; with ASource, also the position in AText of each appended unit.
void AppendFolded(QStringView AText, QString& AOut, std::vector<qsizetype>* ASource)
{
    const auto& latin = LatinTable();
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t c = AText[i].unicode();
        if (c < 0x80) {
            AOut += QChar(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
            if (ASource)
                ASource->push_back(i);
            continue;
        }
        const QString folded = c < cTableSize ? latin[c] : FoldChar(AText[i]);
        AOut += folded;
        if (ASource)
            ASource->insert(ASource->end(), static_cast<size_t>(folded.size()), i);
    }
}
} // namespace

QString FoldForFilter(QStringView AText)
{
    QString result;
    result.reserve(AText.size());
    AppendFolded(AText, result, nullptr);
    return result;
}

TTextFilter::TTextFilter(const QString& AText)
    : FText(AText)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i <= AText.size(); ++i) {
        // Tabs and line breaks a paste may bring separate words as blanks do.
        const bool blank = i == AText.size() || AText[i].isSpace();
        if (!blank && start < 0)
            start = i;
        if (blank && start >= 0) {
            const QString folded = FoldForFilter(QStringView(AText).mid(start, i - start));
            if (!folded.isEmpty() && !FWords.contains(folded)) {
                FWords.append(folded);
                FUtf8Words.append(folded.toUtf8());
            }
            start = -1;
        }
    }
}

bool TTextFilter::MatchesFolded(QStringView AFolded) const
{
    return std::all_of(FWords.cbegin(), FWords.cend(),
                       [AFolded](const QString& AWord) { return AFolded.contains(AWord, Qt::CaseSensitive); });
}

bool TTextFilter::MatchesFoldedUtf8(QByteArrayView AFolded) const
{
    // A UTF-8 sequence never starts inside another, so a byte match is a character match.
    return std::all_of(FUtf8Words.cbegin(), FUtf8Words.cend(),
                       [AFolded](const QByteArray& AWord) { return ContainsBytes(AFolded, AWord); });
}

bool TTextFilter::Narrows(const TTextFilter& AWider) const
{
    return std::all_of(AWider.FWords.cbegin(), AWider.FWords.cend(), [this](const QString& AOld) {
        return std::any_of(FWords.cbegin(), FWords.cend(),
                           [&AOld](const QString& ANew) { return ANew.contains(AOld, Qt::CaseSensitive); });
    });
}

std::vector<TTextRange> TTextFilter::Find(QStringView AText) const
{
    std::vector<TTextRange> ranges;
    if (FWords.isEmpty() || AText.isEmpty())
        return ranges;
    QString folded;
    folded.reserve(AText.size());
    std::vector<qsizetype> source;
    source.reserve(static_cast<size_t>(AText.size()));
    AppendFolded(AText, folded, &source);
    for (const QString& word : FWords) {
        for (qsizetype at = folded.indexOf(word); at >= 0; at = folded.indexOf(word, at + 1)) {
            const qsizetype start = source[static_cast<size_t>(at)];
            qsizetype end = source[static_cast<size_t>(at + word.size() - 1)] + 1;
            // Combining marks that were left off belong to the letter before them.
            while (end < AText.size() && FoldForFilter(AText.mid(end, 1)).isEmpty() && !AText[end].isSpace())
                ++end;
            ranges.push_back({start, end - start});
        }
    }
    std::sort(ranges.begin(), ranges.end(), [](const TTextRange& A, const TTextRange& B) { return A.Start < B.Start; });
    std::vector<TTextRange> merged;
    for (const TTextRange& range : ranges) {
        if (!merged.empty() && range.Start <= merged.back().Start + merged.back().Length)
            merged.back().Length = std::max(merged.back().Length, range.Start + range.Length - merged.back().Start);
        else
            merged.push_back(range);
    }
    return merged;
}
