#pragma once

#include <QString>

/// How far an HTML page of the server may go before only its text is shown.
struct THtmlLimits
{
    /// Elements open inside one another (a table's row and cell count each).
    int MaxDepth = 8;
    /// Characters of the page.
    qsizetype MaxSize = 512 * 1024;
    /// Elements of the whole page.
    int MaxElements = 5000;
    /// Characters of text kept when only the text is shown; the rest is left off with a note.
    qsizetype MaxTextSize = 64 * 1024;
};

/// What ReduceHtml made of a page.
struct TReducedHtml
{
    QString Html;
    /// The page went beyond a limit: Html holds only its text, escaped.
    bool TextOnly = false;
};

/// Reduces HTML from outside to what a text view can show without risk: text, paragraphs, headings, lists,
/// simple tables and emphasis; images only from "data:" addresses; links lose their target, style sheets,
/// scripts, forms and embedded objects go with their content, and no attribute survives that is not known to
/// be harmless (no style, no class, no event). Qt's rich text import and layout take time exponential in
/// the nesting of tables and recurse without bound, so a page that nests deeper, is larger or has more
/// elements than the limits allow comes back as its text only. The result is always well-formed.
[[nodiscard]] TReducedHtml ReduceHtml(const QString& AHtml, const THtmlLimits& ALimits = {});

/// The text as HTML that shows it literally: "<b>" stays "<b>", line breaks stay.
[[nodiscard]] QString PlainTextToHtml(const QString& AText);

/// A tool tip for text from outside. Qt shows a tool tip that looks like HTML as rich text; such a text
/// becomes HTML that shows it literally, any other comes back as it is.
[[nodiscard]] QString PlainToolTip(const QString& AText);
