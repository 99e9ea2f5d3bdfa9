// Feeds server answers to the multipart/related codec and the SOAP answer reader.
// Input: the Content-Type value up to the first LF, then the body.
#include "net/uSoapMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const QByteArray input(reinterpret_cast<const char*>(AData), static_cast<qsizetype>(ASize));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray contentType = lineEnd < 0 ? input : input.left(lineEnd);
    const QByteArray body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);

    const QByteArray boundary = ContentTypeParameter(contentType, "boundary");
    try {
        const QList<TMimePart> parts = ReadMultipart(body, boundary);
        // What was read must come back unchanged after writing it with the same boundary, unless a content
        // itself holds a delimiter line (then the writer's output is ambiguous by nature).
        bool plain = true;
        for (const TMimePart& part : parts)
            plain = plain && !part.Content.contains("--" + boundary) && !part.Content.contains('\r') &&
                    !part.Content.contains('\n');
        if (plain) {
            QList<TMimePart> copies = parts;
            for (TMimePart& part : copies)
                part.Headers.clear();
            const QList<TMimePart> again = ReadMultipart(WriteMultipart(boundary, copies), boundary);
            if (again.size() != parts.size())
                std::abort();
            for (qsizetype i = 0; i < parts.size(); ++i)
                if (again[i].Content != parts[i].Content)
                    std::abort();
        }
    } catch (const Exception&) {
    }
    for (const char* operation : {"Login", "Request"}) {
        try {
            (void)ReadSoapAnswer(QString::fromLatin1(operation), {200, "OK", contentType, body});
        } catch (const Exception&) {
        }
    }
    return 0;
}
