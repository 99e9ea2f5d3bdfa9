#pragma once

// The bytes of a dataset stream as the demo server's writer makes them: the header, the dictionary of names,
// objects and properties, and the value encoding of each column type.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtEndian>

#include <cstdint>

/// Column types the writer can store, with the format's value encodings.
enum class TWriterType
{
    Boolean,
    SByte,
    Int16,
    Int32,
    Int64,
    Byte,
    UInt16,
    UInt32,
    UInt64,
    Single,
    Double,
    Extended,
    Currency,
    BCD,
    DateTime,
    Time,
    Date,
    DateTimeStamp,
    AnsiString,
    WideString,
    ByteString,
    Blob,
    Memo,
    WideMemo,
    XML,
    HBlob,
    HMemo,
    WideHMemo,
    HBFile,
    ParentRowRef,
    GUID,
    Object,
};

struct TTypeInfo
{
    /// The name of the type in the stream, such as "dtWideString".
    const char* Name;
    /// The pass of a value block that carries its values: 1 fixed-size and short texts, 2 parent row
    /// references (version 15), 3 large values.
    int Pass;
};
[[nodiscard]] TTypeInfo TypeInfo(TWriterType AType);

/// Writes the elements of one stream, one after another. Names get their dictionary entries as they are first
/// used; properties equal to their defaults are left out unless every property is wanted.
class TDatasetEncoder
{
public:
    /// Starts the stream with the header of the format version.
    TDatasetEncoder(int AVersion, bool AWriteDefaults);

    [[nodiscard]] int Version() const { return FVersion; }
    /// Appends the dictionary and gives the stream; nothing is written after.
    [[nodiscard]] QByteArray Finish();

    /// The dictionary index of a name, entered when it is new. Raises std::length_error when the dictionary
    /// is full.
    uint16_t Index(const QString& AName);
    /// The begin of an object. Raises std::length_error when its name has no single-byte index.
    void Begin(const char* AName);
    void End() { U8(0xFE); }
    void Bool(const char* AName, bool AValue, bool ADefault);
    void Int(const char* AName, int32_t AValue, int32_t ADefault);
    void UInt(const char* AName, uint32_t AValue, uint32_t ADefault);
    void Str(const char* AName, const QString& AValue, const QString& ADefault);
    void Enum(const char* AName, const QString& AValue, const QString& ADefault);
    void U16(uint16_t AValue) { Raw<quint16>(AValue); }
    /// A value of a column of the type, as a value block holds it.
    void Value(TWriterType AType, const QVariant& AValue);

private:
    void Name(const char* AName) { U16(Index(QLatin1String(AName))); }
    [[nodiscard]] bool Wanted(bool AEqualsDefault) const { return !AEqualsDefault || FWriteDefaults; }
    void U8(uint8_t AValue) { FOut.append(static_cast<char>(AValue)); }
    template <typename T> void Raw(T AValue)
    {
        char bytes[sizeof(T)];
        qToLittleEndian<T>(AValue, bytes);
        FOut.append(bytes, sizeof(T));
    }
    void U32(uint32_t AValue) { Raw<quint32>(AValue); }
    void AppendUtf16(const QString& AText);
    void Bytes(const QByteArray& AValue);
    void Extended(double AValue);

    const int FVersion;
    const bool FWriteDefaults;
    QByteArray FOut;
    QStringList FEntries;
    QHash<QString, uint16_t> FIndices;
};
