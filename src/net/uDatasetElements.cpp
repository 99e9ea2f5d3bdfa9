/*
 * Reads the framing of a binary dataset stream. ReadHeader checks the signature "ADBS", a 16-bit
 * version at offset 4 and a 32-bit dictionary offset at offset 8, then decodes the dictionary from
 * that offset to the end, each entry a 16-bit byte count and that many bytes of UTF-16. Content
 * reads then run from offset 12 up to the dictionary. Objects and properties name their class or
 * property by an index into it, resolved by case-folded text against the known names.
 */
#include "uDatasetElements.h"

#include "uDatasetStreamError.h"
#include "uDatasetValues.h"

#include <cstring>

namespace DatasetStream {
namespace {
const char* const cErrFormat = "Ungültiges binäres Speicherformat";

constexpr int cMinVersion = 5;
// Streams outside versions 5 to 15 are refused as a format error.
constexpr int cMaxVersion = 15;
// Dictionary indices are 16 bits wide: entries beyond these can never be named.
constexpr size_t cMaxDictEntries = 0x10000;
} // namespace

// Keeps only a pointer to AData's bytes, so AData must outlive the reader and stay unchanged.
TElementReader::TElementReader(const QByteArray& AData)
    : FData(reinterpret_cast<const uint8_t*>(AData.constData()))
    , FSize(AData.size())
{}

void TElementReader::FormatError()
{
    throw EDatasetStreamError(QString::fromUtf8(cErrFormat));
}

void TElementReader::ObjectError(TName AExpected)
{
    throw EDatasetStreamError(QStringLiteral("Lesen des Objekts [%1] nicht möglich")
                                  .arg(QLatin1String(cNameTexts[static_cast<size_t>(AExpected)])));
}

void TElementReader::ClassError(uint8_t AIndex) const
{
    throw EDatasetStreamError(QStringLiteral("Klasse [%1] ist nicht registriert").arg(FDict[AIndex].Text));
}

void TElementReader::UnregisteredObject() const
{
    // The class index is the byte just before the position, the second byte of the object begin
    // consumed last.
    ClassError(FData[FPos - 1]);
}

void TElementReader::ReadHeader()
{
    if (FSize < 12 || std::memcmp(FData, "ADBS", 4) != 0)
        FormatError();
    FVersion = qFromLittleEndian<quint16>(FData + 4);
    if (FVersion < cMinVersion || FVersion > cMaxVersion)
        FormatError();
    const quint32 dictOffset = qFromLittleEndian<quint32>(FData + 8);
    if (dictOffset < 12 || dictOffset > static_cast<quint64>(FSize))
        FormatError();
    const TKnownNames& known = KnownNames();
    for (qsizetype pos = dictOffset; pos < FSize;) {
        if (FSize - pos < 2)
            FormatError();
        const qsizetype count = qFromLittleEndian<quint16>(FData + pos);
        pos += 2;
        if (FSize - pos < count)
            FormatError();
        if (FDict.size() == cMaxDictEntries) { // only checked for its shape
            pos += count;
            continue;
        }
        TDictEntry entry;
        entry.Text = DecodeUtf16(FData + pos, count);
        pos += count;
        const QString folded = entry.Text.toCaseFolded();
        entry.Name = known.Names.value(folded, nUnknownName);
        entry.DataType = known.DataTypes.value(folded, -1);
        entry.RowState = known.RowStates.value(folded, TRowState::Unknown);
        FDict.push_back(std::move(entry));
    }
    FPos = 12;
    // Ending the content at the dictionary keeps content reads from running into it.
    FEnd = dictOffset;
}

bool TElementReader::NextMember(std::initializer_list<TName> AAllowed, TName& AMember)
{
    const uint8_t first = U8();
    if (first == cObjectEnd)
        return true;
    if (first != cObjectBegin)
        FormatError();
    // An object's class index is one byte wide, unlike the two-byte property index.
    const uint8_t index = U8();
    const TName name = Entry(index).Name;
    for (const TName allowed : AAllowed)
        if (allowed == name) {
            AMember = name;
            return false;
        }
    ClassError(index);
}

void TElementReader::SkipValue(TPropType AType)
{
    switch (AType) {
    case TPropType::Boolean:
        Take(1);
        break;
    case TPropType::Integer:
    case TPropType::UInteger:
        Take(4);
        break;
    case TPropType::String:
        // A string is a 32-bit byte count followed by that many bytes.
        Take(U32());
        break;
    case TPropType::Enumeration:
        (void)Entry(U16());
        break;
    }
}

QString TElementReader::StringProperty(TName AName)
{
    if (!TryProperty(AName))
        return {};
    const uint32_t count = U32();
    const uint8_t* p = Take(count);
    return DecodeUtf16(p, count);
}
} // namespace DatasetStream
