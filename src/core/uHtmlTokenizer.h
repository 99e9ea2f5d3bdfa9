#pragma once

#include <QList>
#include <QString>
#include <QStringView>

/// Replaces character references by their characters; what is no known reference stays as it is.
[[nodiscard]] QString DecodeEntities(QStringView AText);

struct THtmlAttribute
{
    QString Name;
    QString Value;
};

enum class THtmlTokenKind
{
    Text,
    StartTag,
    EndTag,
    End,
};

struct THtmlToken
{
    THtmlTokenKind Kind = THtmlTokenKind::End;
    /// Lower case for tags, raw (entities not decoded) for text.
    QString Name;
    QStringView Text;
    QList<THtmlAttribute> Attributes;
    bool SelfClosing = false;
};

/// A tolerant tokenizer in the manner of the HTML standard, far simpler: every malformed construct becomes
/// text or is skipped, nothing raises, each character is looked at a bounded number of times. The tokens'
/// texts point into AHtml, which must outlive them.
class THtmlTokenizer
{
public:
    explicit THtmlTokenizer(QStringView AHtml)
        : FHtml(AHtml)
    {}

    [[nodiscard]] THtmlToken Next();
    /// Skips raw text up to the end tag of that name (or to the end), for script, style and the like.
    void SkipRawText(const QString& AName);

private:
    QString ReadName();
    void ReadAttributes(THtmlToken& AToken);
    QString ReadValue();

    QStringView FHtml;
    qsizetype FPos = 0;
};
