/*
 * Builds the demo server's sample files in memory. MakeDemoPdf reserves object numbers from a
 * TPdfBuilder, writes the objects in any order and lets Finish add the cross-reference table and
 * trailer. With encryption, the builder derives a 40-bit file key once and ObjectKey salts it per
 * object for strings and streams. MakeDemoPng compresses raw RGB rows and wraps them in
 * CRC-checked PNG chunks.
 */
#include "uDemoFiles.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {
// The 32 padding bytes of the standard security handler.
const std::array<uint8_t, 32> cPadding = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                          0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                          0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// RC4: the key, repeated cyclically, shuffles s, then each data byte is XORed with one keystream
// byte, so the output is as long as the input and a second pass with the same key gives the data
// back.
QByteArray Rc4(const QByteArray& AKey, const QByteArray& AData)
{
    std::array<uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[static_cast<size_t>(i)] + static_cast<uint8_t>(AKey[i % AKey.size()])) & 0xFF;
        std::swap(s[static_cast<size_t>(i)], s[static_cast<size_t>(j)]);
    }
    QByteArray out(AData.size(), '\0');
    for (qsizetype n = 0, i = 0, j = 0; n < AData.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[static_cast<size_t>(i)]) & 0xFF;
        std::swap(s[static_cast<size_t>(i)], s[static_cast<size_t>(j)]);
        const uint8_t k = s[(s[static_cast<size_t>(i)] + s[static_cast<size_t>(j)]) & 0xFF];
        out[n] = static_cast<char>(static_cast<uint8_t>(AData[n]) ^ k);
    }
    return out;
}

// Always 32 bytes: the password cut to 32, then the missing bytes from the start of cPadding; the
// 17-byte owner password gets 15 of them, the empty password all 32.
QByteArray Padded(const QByteArray& APassword)
{
    QByteArray out = APassword.left(32);
    out.append(reinterpret_cast<const char*>(cPadding.data()), 32 - out.size());
    return out;
}

QByteArray Md5(const QByteArray& AData)
{
    return QCryptographicHash::hash(AData, QCryptographicHash::Md5);
}

// Texts in WinAnsiEncoding, escaped for a PDF literal string.
QByteArray PdfText(const QString& AText)
{
    QByteArray out;
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        // A code point up to 0xFF becomes that byte, the euro sign becomes 0x80, anything else
        // '?'; the backslash before parentheses keeps the literal string balanced.
        const char b = u <= 0xFF ? static_cast<char>(u) : (u == 0x20AC ? '\x80' : '?');
        if (b == '(' || b == ')' || b == '\\')
            out.append('\\');
        out.append(b);
    }
    return out;
}

QByteArray EscapeBinaryString(const QByteArray& AData)
{
    QByteArray out = "<" + AData.toHex() + ">";
    return out;
}

// FOffsets maps each object number to its byte offset in FOut. Numbers come from Reserve starting
// at 1, and Finish lists every one of them, so Finish comes last.
class TPdfBuilder
{
public:
    TPdfBuilder(bool AEncrypt, const QByteArray& AFileId)
        : FEncrypt(AEncrypt)
        , FFileId(AFileId)
    {
        if (!FEncrypt)
            return;
        // Standard security handler, revision 2: owner entry from the owner password, file key from the
        // empty user password, the permissions and the first file identifier.
        const QByteArray ownerKey = Md5(Padded("quenor-demo-owner")).left(5);
        FOwnerEntry = Rc4(ownerKey, Padded({}));
        QByteArray p(4, '\0');
        qToLittleEndian<qint32>(cPermissions, p.data());
        // The file key hashes the padded empty password, the owner entry, the little-endian
        // permissions and the file identifier, and keeps 5 bytes; the same identifier always gives
        // the same key.
        FKey = Md5(Padded({}) + FOwnerEntry + p + FFileId).left(5);
        FUserEntry = Rc4(FKey, Padded({}));
    }

    int Reserve() { return ++FCount; }

    // A string value of object AObject, encrypted when the file is.
    QByteArray String(int AObject, const QString& AText)
    {
        if (!FEncrypt)
            return "(" + PdfText(AText) + ")";
        return EscapeBinaryString(Rc4(ObjectKey(AObject), PdfText(AText)));
    }

    void Object(int ANumber, const QByteArray& ABody)
    {
        // Objects may be written out of number order; the offset is taken before appending, so it
        // points at the "N 0 obj" line.
        FOffsets.resize(std::max<qsizetype>(FOffsets.size(), ANumber + 1));
        FOffsets[ANumber] = FOut.size();
        FOut += QByteArray::number(ANumber) + " 0 obj\n" + ABody + "\nendobj\n";
    }

    void Stream(int ANumber, const QByteArray& AData)
    {
        // RC4 keeps the length, so /Length is the written byte count either way.
        const QByteArray data = FEncrypt ? Rc4(ObjectKey(ANumber), AData) : AData;
        Object(ANumber, "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }

    QByteArray Finish(int ARoot, int AInfo)
    {
        int encrypt = 0;
        if (FEncrypt) {
            // Reserved last, so it gets the highest number, e.g. 9 for a two-page file.
            encrypt = Reserve();
            Object(encrypt, "<< /Filter /Standard /V 1 /R 2 /O " + EscapeBinaryString(FOwnerEntry) + " /U " +
                                EscapeBinaryString(FUserEntry) + " /P " + QByteArray::number(cPermissions) + " >>");
        }
        const qsizetype xref = FOut.size();
        // Every entry is 20 bytes; entry 0 heads the free list, and a number never written would
        // show offset 0 through value().
        FOut += "xref\n0 " + QByteArray::number(FCount + 1) + "\n0000000000 65535 f \n";
        for (int i = 1; i <= FCount; ++i)
            FOut += QByteArray::number(FOffsets.value(i), 10).rightJustified(10, '0') + " 00000 n \n";
        FOut += "trailer\n<< /Size " + QByteArray::number(FCount + 1) + " /Root " + QByteArray::number(ARoot) +
                " 0 R /Info " + QByteArray::number(AInfo) + " 0 R /ID [" + EscapeBinaryString(FFileId) +
                EscapeBinaryString(FFileId) + "]";
        if (encrypt)
            FOut += " /Encrypt " + QByteArray::number(encrypt) + " 0 R";
        FOut += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return FOut;
    }

private:
    // The 5-byte file key plus the object number's three low bytes and two zero generation bytes,
    // hashed and cut to 10 bytes; object 7 adds 07 00 00 00 00.
    QByteArray ObjectKey(int AObject) const
    {
        QByteArray salt(5, '\0');
        salt[0] = static_cast<char>(AObject & 0xFF);
        salt[1] = static_cast<char>((AObject >> 8) & 0xFF);
        salt[2] = static_cast<char>((AObject >> 16) & 0xFF);
        return Md5(FKey + salt).left(FKey.size() + 5);
    }

    // Bits 4 and 6 (modify, annotate) allowed, bits 3 and 5 (print, copy) denied, the reserved high bits set.
    static constexpr qint32 cPermissions = static_cast<qint32>(0xFFFFFFC0u | 0x28u);

    bool FEncrypt;
    QByteArray FFileId;
    QByteArray FKey;
    QByteArray FOwnerEntry;
    QByteArray FUserEntry;
    QByteArray FOut = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> FOffsets;
    int FCount = 0;
};

// Bitwise CRC-32 with the reflected polynomial; 0u - (crc & 1) is all ones only when the low bit
// is set, so the polynomial is XORed in only then.
uint32_t Crc32(const QByteArray& AData)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : AData) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Length, type, data, then a CRC over type and data but not the length, with the numbers
// big-endian.
void PngChunk(QByteArray& AOut, const char* AType, const QByteArray& AData)
{
    char length[4];
    qToBigEndian<quint32>(static_cast<quint32>(AData.size()), length);
    AOut.append(length, 4);
    const QByteArray body = QByteArray(AType, 4) + AData;
    AOut.append(body);
    char crc[4];
    qToBigEndian<quint32>(Crc32(body), crc);
    AOut.append(crc, 4);
}
} // namespace

QByteArray MakeDemoPdf(const QString& ATitle, const QStringList& APages, bool ANoPrint)
{
    // The file identifier is the MD5 of the title. Numbers run catalog 1, page tree 2, font 3,
    // info 4, then a page and its content per text, 5 to 8 for two pages.
    TPdfBuilder pdf(ANoPrint, Md5(ATitle.toUtf8()));
    const int catalog = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int font = pdf.Reserve();
    const int info = pdf.Reserve();
    QByteArray kids;
    QList<int> pageObjects;
    for (qsizetype i = 0; i < APages.size(); ++i) {
        const int page = pdf.Reserve();
        const int content = pdf.Reserve();
        pageObjects.append(page);
        kids += QByteArray::number(page) + " 0 R ";
        QByteArray text = "BT\n/F1 20 Tf\n72 770 Td\n(" + PdfText(ATitle) + ") Tj\n/F1 12 Tf\n0 -36 Td\n";
        for (const QString& line : APages[i].split(QLatin1Char('\n')))
            text += "(" + PdfText(line) + ") Tj\n0 -18 Td\n";
        text += "ET\nBT\n/F1 24 Tf\n210 40 Td\n(" +
                PdfText(QStringLiteral("Seite %1 von %2").arg(i + 1).arg(APages.size())) + ") Tj\nET\n";
        // A bar above the page number that grows with it, so a page is known at a glance, also in print.
        const qsizetype barWidth = 451 * (i + 1) / APages.size();
        // With three pages the bar is 150, 300 and 451 points wide; multiplying before dividing
        // keeps the last bar at the full width, from x 72 to 523.
        text += "0 g\n72 80 " + QByteArray::number(barWidth) + " 10 re\nf\n";
        pdf.Object(page, "<< /Type /Page /Parent " + QByteArray::number(pages) +
                             " 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 " + QByteArray::number(font) +
                             " 0 R >> >> /Contents " + QByteArray::number(content) + " 0 R >>");
        pdf.Stream(content, text);
    }
    pdf.Object(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pages) + " 0 R >>");
    pdf.Object(pages,
               "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(APages.size()) + " >>");
    pdf.Object(font, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // The info strings are encrypted with the info object's key; page texts are encrypted as part
    // of their content streams.
    pdf.Object(info, "<< /Title " + pdf.String(info, ATitle) + " /Producer " +
                         pdf.String(info, QStringLiteral("Quenor Demo-Server")) + " >>");
    return pdf.Finish(catalog, info);
}

QByteArray MakeDemoPng(int AWidth, int AHeight)
{
    // Raw RGB rows, each led by filter byte 0: a pale background, a road and a marked building.
    QByteArray raw;
    raw.reserve(AHeight * (AWidth * 3 + 1));
    for (int y = 0; y < AHeight; ++y) {
        raw.append('\0');
        for (int x = 0; x < AWidth; ++x) {
            uint8_t r = 235, g = 240, b = 225;
            // The road is the band of rows with |y - H/2| < H/12, rows 51 to 69 for H = 120; the
            // building is tested afterwards, so it wins where the two overlap.
            if (std::abs(y - AHeight / 2) < AHeight / 12)
                r = g = b = 150;
            if (x > AWidth / 5 && x < AWidth / 2 && y > AHeight / 6 && y < AHeight / 3)
                r = 200, g = 60, b = 40;
            raw.append(static_cast<char>(r));
            raw.append(static_cast<char>(g));
            raw.append(static_cast<char>(b));
        }
    }
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(AWidth), header.data());
    qToBigEndian<quint32>(static_cast<quint32>(AHeight), header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // colour type RGB
    QByteArray out("\x89PNG\r\n\x1A\n", 8);
    PngChunk(out, "IHDR", header);
    PngChunk(out, "IDAT", qCompress(raw).mid(4)); // qCompress puts a length before the zlib stream
    PngChunk(out, "IEND", {});
    return out;
}
