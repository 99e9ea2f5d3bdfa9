/*
 * Splits a SQL script into statements in one forward scan over the text. TScriptSplitter keeps the
 * read position and the current terminator as shared state. Split drives the loop, while the Skip
 * helpers and TrySetTerm move the position past comments, quoted text and SET TERM directives, so
 * a terminator inside them is never seen. Malformed input stops the scan with ESQLScriptError
 * instead of returning a partial list.
 */
#include "uFirebirdScript.h"

namespace {

class TScriptSplitter
{
public:
    explicit TScriptSplitter(const QString& AScript)
        : FText(AScript)
    {
        // A leading byte order mark is passed over by starting one character in.
        if (FText.startsWith(QChar(0xFEFF)))
            FPos = 1;
    }

    QStringList Split()
    {
        QStringList result;
        qsizetype start = FPos;
        bool hasCode = false;
        while (FPos < FText.size()) {
            const QChar ch = FText.at(FPos);
            // This runs only before a statement's first code: blanks are consumed one at a time
            // and SET TERM is recognised, and both move start past themselves so they stay out of
            // the next statement.
            if (!hasCode && TrySetTerm()) {
                start = FPos;
                continue;
            }
            // The terminator may be several characters long, so it is compared as a substring at
            // the position. Example: after SET TERM ^ ;, the text "END^" ends a statement at "^",
            // and a ";" inside the body is plain code.
            if (FText.mid(FPos, FTerminator.size()) == FTerminator) {
                // A terminator with only blanks or comments before it yields no empty statement.
                if (hasCode)
                    result.append(FText.mid(start, FPos - start).trimmed());
                FPos += FTerminator.size();
                start = FPos;
                hasCode = false;
            } else if (ch == QLatin1Char('-') && Peek(1) == QLatin1Char('-')) {
                // A comment inside a statement stays in its text; only a leading one is cut off by
                // moving start.
                SkipLineComment();
                if (!hasCode)
                    start = FPos;
            } else if (ch == QLatin1Char('/') && Peek(1) == QLatin1Char('*')) {
                SkipBlockComment();
                if (!hasCode)
                    start = FPos;
            } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
                SkipQuoted(ch);
                hasCode = true;
            } else {
                if (!ch.isSpace())
                    hasCode = true;
                ++FPos;
            }
        }
        // Text after the last terminator is kept as a final statement when it holds code.
        if (hasCode)
            result.append(FText.mid(start).trimmed());
        return result;
    }

private:
    // A reference to the caller's string, which must outlive the splitter; SplitSQLScript keeps it
    // alive for the whole call.
    const QString& FText;
    qsizetype FPos = 0;
    QString FTerminator = QStringLiteral(";");

    QChar Peek(qsizetype AOffset) const { return FPos + AOffset < FText.size() ? FText.at(FPos + AOffset) : QChar(); }

    void SkipLineComment()
    {
        while (FPos < FText.size() && FText.at(FPos) != QLatin1Char('\n'))
            ++FPos;
    }

    void SkipBlockComment()
    {
        const qsizetype end = FText.indexOf(QLatin1String("*/"), FPos + 2);
        if (end < 0)
            throw ESQLScriptError(QStringLiteral("Ungültiges SQL-Skript: Kommentar ohne Ende."));
        FPos = end + 2;
    }

    // A doubled quote inside stands for the quote itself.
    void SkipQuoted(QChar AQuote)
    {
        ++FPos;
        while (FPos < FText.size()) {
            if (FText.at(FPos) == AQuote) {
                // Example: in 'it''s' the doubled quote moves two positions and the scan goes on;
                // a single quote ends the string.
                if (Peek(1) != AQuote) {
                    ++FPos;
                    return;
                }
                ++FPos;
            }
            ++FPos;
        }
        throw ESQLScriptError(AQuote == QLatin1Char('\'')
                                  ? QStringLiteral("Ungültiges SQL-Skript: Zeichenkette ohne Ende.")
                                  : QStringLiteral("Ungültiges SQL-Skript: Name ohne Ende."));
    }

    void SkipSpaces()
    {
        while (FPos < FText.size() && FText.at(FPos).isSpace())
            ++FPos;
    }

    // "SET TERM <new> <old>": only where a statement may begin; the directive goes to no engine.
    bool TrySetTerm()
    {
        if (FText.at(FPos).isSpace()) {
            ++FPos;
            return true;
        }
        static const QString cSet = QStringLiteral("SET");
        static const QString cTerm = QStringLiteral("TERM");
        qsizetype p = FPos;
        // SET must be followed by a blank, so a word such as SETTINGS, or SET at the very end of
        // the text, is not taken as a directive.
        if (FText.mid(p, 3).compare(cSet, Qt::CaseInsensitive) != 0 || p + 3 >= FText.size() ||
            !FText.at(p + 3).isSpace())
            return false;
        p += 3;
        while (p < FText.size() && FText.at(p).isSpace())
            ++p;
        if (FText.mid(p, 4).compare(cTerm, Qt::CaseInsensitive) != 0 || p + 4 >= FText.size() ||
            !FText.at(p + 4).isSpace())
            return false;
        FPos = p + 4;
        SkipSpaces();
        const qsizetype newStart = FPos;
        // The new terminator runs up to a blank or the current terminator, so "SET TERM ^;" and
        // "SET TERM ^ ;" both give "^".
        while (FPos < FText.size() && !FText.at(FPos).isSpace() && FText.mid(FPos, FTerminator.size()) != FTerminator)
            ++FPos;
        const QString newTerminator = FText.mid(newStart, FPos - newStart);
        SkipSpaces();
        // The directive must end with the old terminator, which is consumed before the new one
        // takes effect.
        if (newTerminator.isEmpty() || FText.mid(FPos, FTerminator.size()) != FTerminator)
            throw ESQLScriptError(QStringLiteral("Ungültiges SQL-Skript: SET TERM ohne gültiges Ende."));
        FPos += FTerminator.size();
        FTerminator = newTerminator;
        return true;
    }
};

} // namespace

QStringList SplitSQLScript(const QString& AScript)
{
    return TScriptSplitter(AScript).Split();
}
