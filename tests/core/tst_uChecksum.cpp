/*
 * Checks Crc32c on a QByteArray and Crc32cPortable on a pointer and length against fixed known
 * answers, then against each other over many lengths and start offsets. The table cases run once
 * per row through the value-parameterised fixture, named by their Name field.
 */
#include "core/uChecksum.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {
struct TChecksumCase
{
    const char* Name;
    QByteArray Data;
    uint32_t Expected;
};

// Lets gtest print a case by its name instead of dumping the byte array.
void PrintTo(const TChecksumCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

// Fills the bytes with 0, 1, 2, … ASize-1, each cast to char.
QByteArray Counting(int ASize)
{
    QByteArray data(ASize, '\0');
    for (int i = 0; i < ASize; ++i)
        data[i] = char(i);
    return data;
}

class Checksum : public testing::TestWithParam<TChecksumCase>
{
};

TEST_P(Checksum, KnownAnswersWithAndWithoutTheInstruction)
{
    const TChecksumCase& row = GetParam();
    EXPECT_EQ(Crc32c(row.Data), row.Expected);
    EXPECT_EQ(Crc32cPortable(row.Data.constData(), size_t(row.Data.size())), row.Expected);
}

// The check value of the catalogue of CRCs and the vectors of RFC 3720, B.4.
INSTANTIATE_TEST_SUITE_P(Vectors, Checksum,
                         testing::Values(TChecksumCase{"Empty", QByteArray(), 0x00000000},
                                         TChecksumCase{"CheckValue", QByteArray("123456789"), 0xE3069283},
                                         TChecksumCase{"Zeros32", QByteArray(32, '\0'), 0x8A9136AA},
                                         TChecksumCase{"Ones32", QByteArray(32, char(0xFF)), 0x62A8AB43},
                                         TChecksumCase{"Counting32", Counting(32), 0x46DD794E}),
                         [](const testing::TestParamInfo<TChecksumCase>& AInfo) {
                             // The row name becomes the test name suffix, so it must be a valid
                             // identifier.
                             return std::string(AInfo.param.Name);
                         });

// 4099 random bytes, read from start offsets 0 to 8 so every alignment within an 8-byte word is
// covered, with sizes around 8 and 16 to reach every tail length and 4090 for a long run.
TEST(ChecksumLengths, EveryTailAndOffsetGivesThePortableResult)
{
    QByteArray data(4099, '\0');
    for (char& byte : data)
        byte = char(QRandomGenerator::global()->bounded(256));
    for (int start = 0; start < 9; ++start)
        for (int size : {0, 1, 7, 8, 9, 15, 16, 17, 4090})
            EXPECT_EQ(Crc32c(data.mid(start, size)), Crc32cPortable(data.constData() + start, size_t(size)))
                << start << "+" << size;
    // One flipped bit is found.
    QByteArray damaged = data;
    // Flips bit 4 of one byte; a CRC detects every single-bit error, so the checksum must change.
    damaged[2000] = char(damaged[2000] ^ 0x10);
    EXPECT_NE(Crc32c(damaged), Crc32c(data));
}
} // namespace
