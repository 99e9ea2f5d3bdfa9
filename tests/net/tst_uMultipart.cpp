/*
 * Tests the MIME multipart writer and reader, along with helpers for Content-Type and Content-ID
 * values. WriteMultipart turns a boundary and a list of parts, each made of headers and byte
 * content, into a body with CRLF lines. ReadMultipart splits such a body back into parts, so one
 * test runs both to check that content and header order come back unchanged. The other cases show
 * which line endings, padding and folding the reader accepts, and which messages EMultipartError
 * carries for broken bodies.
 */
#include "net/uMultipart.h"

#include "TestSupport.h"

namespace {
TMimePart Part(QList<TMimeHeader> AHeaders, QByteArray AContent)
{
    return {std::move(AHeaders), std::move(AContent)};
}

// Each part opens with --B, its headers and a blank line. CRLF follows the content, so an empty
// part still leaves one blank line, and --B-- closes the body.
TEST(Multipart, WritesDelimitersAndCrlfLines)
{
    const QByteArray body =
        WriteMultipart("B", {Part({{"Content-ID", "<a>"}}, "xml"), Part({{"Content-Length", "0"}}, {})});
    EXPECT_EQ(body, QByteArray("--B\r\nContent-ID: <a>\r\n\r\nxml\r\n"
                               "--B\r\nContent-Length: 0\r\n\r\n\r\n"
                               "--B--\r\n"));
}

// The binary part holds every byte value and lines that start like the delimiter but go on with
// other characters, so the reader must not split there; content that is only CRLF must come back
// unchanged.
TEST(Multipart, RoundTripKeepsBinaryContentAndHeaders)
{
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(static_cast<char>(i));
    binary += "\r\n--B-not-a-delimiter\r\n--Bx\r\n\r\n";
    const QList<TMimePart> parts{Part({{"Content-Type", "text/xml"}, {"Content-ID", "<root>"}}, "<x/>"),
                                 Part({{"Content-ID", "<bin>"}}, binary), Part({}, {}),
                                 Part({{"Content-ID", "<crlf>"}}, "\r\n")};
    const QList<TMimePart> read = ReadMultipart(WriteMultipart("B", parts), "B");
    ASSERT_EQ(read.size(), parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(read[i].Content, parts[i].Content) << i;
        ASSERT_EQ(read[i].Headers.size(), parts[i].Headers.size()) << i;
        for (qsizetype h = 0; h < parts[i].Headers.size(); ++h) {
            EXPECT_EQ(read[i].Headers[h].Name, parts[i].Headers[h].Name);
            EXPECT_EQ(read[i].Headers[h].Value, parts[i].Headers[h].Value);
        }
    }
}

// The reader skips preamble and epilogue, accepts LF lines and blanks after a delimiter, and joins
// a folded header without its leading blanks. Header names match without regard to case, and the
// line break before a delimiter is not part of the content.
TEST(Multipart, ReadsLfLinesPreambleEpilogueFoldedAndPaddedLines)
{
    const QByteArray body = "This is a preamble\n--B  \ncontent-id:\n  <folded>\nX-Empty:\n\nfirst\n"
                            "--B\r\n\r\nsecond\r\n--B--\r\nepilogue --B\r\n";
    const QList<TMimePart> parts = ReadMultipart(body, "B");
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].Header("Content-ID"), QByteArray("<folded>"));
    EXPECT_EQ(parts[0].Header("x-empty"), QByteArray());
    EXPECT_EQ(parts[0].Content, QByteArray("first"));
    EXPECT_TRUE(parts[1].Headers.isEmpty());
    EXPECT_EQ(parts[1].Content, QByteArray("second"));
}

struct TBrokenCase
{
    const char* name;
    const char* body;
    const char* boundary;
    const char* message;
};

class MultipartBroken : public ::testing::TestWithParam<TBrokenCase>
{
};

TEST_P(MultipartBroken, Raises)
{
    EXPECT_THROW_MSG((void)ReadMultipart(GetParam().body, GetParam().boundary), EMultipartError,
                     QString::fromUtf8(GetParam().message));
}

// A delimiter counts only at the start of a line and with the exact boundary, so x--B and --Bx
// open nothing; a body without --B-- fails even after a complete part.
INSTANTIATE_TEST_SUITE_P(Multipart, MultipartBroken,
                         ::testing::Values(TBrokenCase{"no_boundary", "--\r\n\r\n--", "",
                                                       "Ungültige MIME-Nachricht: keine gültige Grenze angegeben"},
                                           TBrokenCase{"no_opening", "<Envelope/>", "B",
                                                       "Ungültige MIME-Nachricht: Anfangsgrenze nicht gefunden"},
                                           TBrokenCase{"delimiter_inside_line", "x--B\r\n\r\nx", "B",
                                                       "Ungültige MIME-Nachricht: Anfangsgrenze nicht gefunden"},
                                           TBrokenCase{"truncated", "--B\r\nContent-ID: <a>\r\n\r\nhalf an ans", "B",
                                                       "Ungültige MIME-Nachricht: Endgrenze nicht gefunden"},
                                           TBrokenCase{"truncated_after_part", "--B\r\n\r\na\r\n--B\r\n\r\nb", "B",
                                                       "Ungültige MIME-Nachricht: Endgrenze nicht gefunden"},
                                           TBrokenCase{"longer_boundary_only", "--Bx\r\n\r\na\r\n--Bx--", "B",
                                                       "Ungültige MIME-Nachricht: Anfangsgrenze nicht gefunden"}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

struct TParameterCase
{
    const char* name;
    const char* contentType;
    const char* parameter;
    const char* expected;
};

class ContentTypeParameters : public ::testing::TestWithParam<TParameterCase>
{
};

TEST_P(ContentTypeParameters, Reads)
{
    EXPECT_EQ(ContentTypeParameter(GetParam().contentType, GetParam().parameter), QByteArray(GetParam().expected));
}

// Quoted values may hold blanks, ';' and backslash-escaped quotes. Names match without regard to
// case, blanks around values are dropped, and an unterminated quote runs to the end; a missing
// parameter gives an empty array.
INSTANTIATE_TEST_SUITE_P(
    Multipart, ContentTypeParameters,
    ::testing::Values(TParameterCase{"plain", "multipart/related; boundary=abc", "boundary", "abc"},
                      TParameterCase{"quoted", "multipart/related; type=\"text/xml\"; boundary=\"a b;c\"", "boundary",
                                     "a b;c"},
                      TParameterCase{"escaped_quote", "multipart/related; boundary=\"a\\\"b\"", "boundary", "a\"b"},
                      TParameterCase{"name_any_case", "multipart/related;BOUNDARY=x;start=\"<r@x>\"", "Start", "<r@x>"},
                      TParameterCase{"blanks", "multipart/related ;  boundary = x1 ; start = y", "boundary", "x1"},
                      TParameterCase{"absent", "multipart/related; boundary=x", "start", ""},
                      TParameterCase{"no_parameters", "text/xml", "boundary", ""},
                      TParameterCase{"unterminated_quote", "multipart/related; boundary=\"abc", "boundary", "abc"}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

// A body holding only the closing delimiter is valid and has no parts, unlike a body with no
// delimiter at all.
TEST(Multipart, ClosingDelimiterAloneGivesNoParts)
{
    EXPECT_TRUE(ReadMultipart("preamble\r\n--B--\r\n", "B").isEmpty());
}

TEST(Multipart, MediaTypeIsLowerCaseWithoutParameters)
{
    EXPECT_EQ(MediaType("Multipart/Related; boundary=x"), QByteArray("multipart/related"));
    EXPECT_EQ(MediaType(" text/HTML "), QByteArray("text/html"));
    EXPECT_EQ(MediaType(""), QByteArray());
}

// A cid: prefix in any case, the angle brackets and the surrounding blanks are all removed.
TEST(Multipart, BareContentIdDropsPrefixAndBrackets)
{
    EXPECT_EQ(BareContentId("<ABC-1>"), QByteArray("ABC-1"));
    EXPECT_EQ(BareContentId("cid:ABC-1"), QByteArray("ABC-1"));
    EXPECT_EQ(BareContentId(" CID:<ABC-1> "), QByteArray("ABC-1"));
    EXPECT_EQ(BareContentId("ABC-1"), QByteArray("ABC-1"));
}
} // namespace
