#pragma once

// The element layer of a dataset stream: its header, the dictionary of names at its end, and the content
// between them as bytes, properties and the begins and ends of objects. Used only by the reader
// (uDatasetStream.cpp), which walks the object tree on top of it.

#include "uDatasetNames.h"

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace DatasetStream {
/// Every read checks its length against the bytes that remain and raises EDatasetStreamError when they are
/// too few, so nothing is read outside the stream.
class TElementReader
{
public:
    explicit TElementReader(const QByteArray& AData);

    /// Checks the signature and the version and reads the dictionary; the content starts after the header.
    void ReadHeader();
    [[nodiscard]] int Version() const { return FVersion; }

    [[noreturn]] static void FormatError();
    [[noreturn]] static void ObjectError(TName AExpected);
    /// The object whose begin was consumed last is of a class nobody reads.
    [[noreturn]] void UnregisteredObject() const;

    // The bytes of the content.
    [[nodiscard]] qsizetype Position() const { return FPos; }
    [[nodiscard]] qsizetype Remaining() const { return FEnd - FPos; }
    const uint8_t* Take(qsizetype ACount)
    {
        if (ACount < 0 || FEnd - FPos < ACount)
            FormatError();
        const uint8_t* p = FData + FPos;
        FPos += ACount;
        return p;
    }
    uint8_t U8() { return *Take(1); }
    uint16_t U16() { return qFromLittleEndian<quint16>(Take(2)); }
    uint32_t U32() { return qFromLittleEndian<quint32>(Take(4)); }
    int32_t I32() { return qFromLittleEndian<qint32>(Take(4)); }
    /// The next two bytes without taking them; false when fewer remain.
    [[nodiscard]] bool PeekU16(uint16_t& AValue) const
    {
        if (FEnd - FPos < 2)
            return false;
        AValue = qFromLittleEndian<quint16>(FData + FPos);
        return true;
    }

    // Objects and properties.
    /// True when the next element is a property called AName; the property's index is then consumed.
    bool TryProperty(TName AName)
    {
        if (FEnd - FPos < 2)
            return false;
        const uint8_t first = FData[FPos];
        if (first == cObjectBegin || first == cObjectEnd)
            return false;
        if (Entry(qFromLittleEndian<quint16>(FData + FPos)).Name != AName)
            return false;
        FPos += 2;
        return true;
    }
    bool TryObjectBegin(TName AName)
    {
        if (FEnd - FPos < 2 || FData[FPos] != cObjectBegin || Entry(FData[FPos + 1]).Name != AName)
            return false;
        FPos += 2;
        return true;
    }
    void ObjectBegin(TName AName)
    {
        if (!TryObjectBegin(AName))
            ObjectError(AName);
    }
    void ObjectEnd()
    {
        if (U8() != cObjectEnd)
            FormatError();
    }
    /// Inside a list: true at the list's end (consumed), else the name of the member object that begins (its
    /// begin consumed). Members not in AAllowed are reported as unregistered classes.
    bool NextMember(std::initializer_list<TName> AAllowed, TName& AMember);
    void SkipValue(TPropType AType);
    void SkipProperties(TPropList AList)
    {
        for (const TPropDef& def : AList)
            if (TryProperty(def.Name))
                SkipValue(def.Type);
    }
    bool BoolProperty(TName AName, bool ADefault) { return TryProperty(AName) ? U8() != 0 : ADefault; }
    int32_t IntProperty(TName AName, int32_t ADefault) { return TryProperty(AName) ? I32() : ADefault; }
    QString StringProperty(TName AName);
    const TDictEntry* EnumProperty(TName AName) { return TryProperty(AName) ? &Entry(U16()) : nullptr; }

private:
    static constexpr uint8_t cObjectBegin = 0xFF;
    static constexpr uint8_t cObjectEnd = 0xFE;

    [[noreturn]] void ClassError(uint8_t AIndex) const;
    [[nodiscard]] const TDictEntry& Entry(uint32_t AIndex) const
    {
        if (AIndex >= FDict.size())
            FormatError();
        return FDict[AIndex];
    }

    const uint8_t* FData;
    qsizetype FSize;
    qsizetype FPos = 0;
    qsizetype FEnd = 0;
    int FVersion = 0;
    std::vector<TDictEntry> FDict;
};
} // namespace DatasetStream
