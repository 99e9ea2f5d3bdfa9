// libFuzzer target: the reduction of the server's preview HTML before it reaches the text view.
#include "core/uHtmlReducer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(AData), static_cast<qsizetype>(ASize));
    THtmlLimits limits;
    // Small limits, so that the fuzzer reaches them with short inputs.
    limits.MaxDepth = 4;
    limits.MaxElements = 64;
    limits.MaxSize = 4096;
    limits.MaxTextSize = 1024;
    const TReducedHtml reduced = ReduceHtml(html, limits);
    if (reduced.TextOnly)
        return 0;
    // What the reducer writes passes it unchanged: well-formed, within the limits, nothing left to drop.
    const TReducedHtml again = ReduceHtml(reduced.Html, limits);
    if (again.TextOnly || again.Html != reduced.Html)
        __builtin_trap();
    return 0;
}
