// Wiping key material: where the bytes live, and who may overwrite them.
#include "secure/uSecureMemory.h"

#include "TestSupport.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

namespace {
QString KeyString()
{
    // Built at run time, so the characters live in a buffer of this string alone.
    return QString::fromLatin1("00112233445566778899AABBCCDDEEFF");
}

TEST(SecureMemory, TheSoleOwnerOfAKeyStringWipesItsOwnBuffer)
{
    QString key = KeyString();
    ASSERT_TRUE(key.isDetached());
    const QChar* buffer = key.constData();
    const qsizetype length = key.size();

    WipeKeyMaterial(key);

    EXPECT_TRUE(key.isEmpty());
    // No copy was made: the buffer the key was in is the one that now holds zeros.
    ASSERT_EQ(key.constData(), buffer);
    EXPECT_TRUE(std::all_of(buffer, buffer + length, [](QChar c) { return c.unicode() == 0; }));
}

TEST(SecureMemory, ASharedKeyStringIsLeftToItsOtherHolder)
{
    const QString holder = KeyString();
    QString copy = holder;
    WipeKeyMaterial(copy);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(holder, KeyString());
    // The holder is the sole owner again and can wipe the one buffer there is.
    EXPECT_TRUE(holder.isDetached());
}

TEST(SecureMemory, SharedKeyBytesAreLeftToTheirOtherHolder)
{
    const QByteArray holder = QByteArray::fromHex("A1B2C3D4");
    QByteArray copy = holder;
    WipeKeyMaterial(copy);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(holder, QByteArray::fromHex("A1B2C3D4"));
}

TEST(SecureMemory, StaticTextIsNeverWrittenTo)
{
    QString literal = QStringLiteral("kein Schlüssel");
    WipeKeyMaterial(literal);
    EXPECT_TRUE(literal.isEmpty());
    EXPECT_EQ(QStringLiteral("kein Schlüssel").size(), 14);
}
/// The flags of the mapping that holds AAddress, from /proc/self/smaps ("lo": locked, "dd": not dumped).
QStringList MappingFlags(const void* AAddress)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    const auto address = reinterpret_cast<quintptr>(AAddress);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash > 0 && space > dash) {
            bool ok = false;
            const quintptr begin = line.left(dash).toULongLong(&ok, 16);
            const quintptr end = line.mid(dash + 1, space - dash - 1).toULongLong(&ok, 16);
            if (ok) {
                inside = address >= begin && address < end;
                continue;
            }
        }
        if (inside && line.startsWith("VmFlags:"))
            return QString::fromLatin1(line.mid(8)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return {};
}

/// Whether this process may lock the locked heap's pages: as root, or with a lock limit of the heap's size.
bool MayLockMemory()
{
    rlimit limit = {};
    return geteuid() == 0 || (getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur >= 64 * 1024);
}

struct TKeyBufferCase
{
    const char* Name;
    size_t Size;
    /// Fits the locked heap; a larger buffer comes from the ordinary heap.
    bool Locked;
};

class SecureBytes : public testing::TestWithParam<TKeyBufferCase>
{
};

TEST_P(SecureBytes, HoldTheirBytesWhereNoSwapAndNoCoreFileReachesThem)
{
    if (GetParam().Locked && !MayLockMemory())
        GTEST_SKIP() << "this process may not lock memory (RLIMIT_MEMLOCK)";
    QByteArray bytes(qsizetype(GetParam().Size), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 1);

    const TSecureBytes key(bytes.constData(), size_t(bytes.size()));

    ASSERT_EQ(key.Size(), GetParam().Size);
    EXPECT_EQ(std::memcmp(key.Data(), bytes.constData(), key.Size()), 0);
    EXPECT_EQ(IsLockedKeyMemory(key.Data()), GetParam().Locked);
    if (GetParam().Locked) {
        const QStringList flags = MappingFlags(key.Data());
        EXPECT_TRUE(flags.contains(QLatin1String("lo"))) << flags.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(flags.contains(QLatin1String("dd"))) << flags.join(QLatin1Char(' ')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SecureBytes,
                         testing::Values(TKeyBufferCase{"OneByte", 1, true}, TKeyBufferCase{"ContentKey", 32, true},
                                         TKeyBufferCase{"KeyString", 200, true},
                                         TKeyBufferCase{"LargerThanTheLockedHeap", 1024 * 1024, false}),
                         [](const testing::TestParamInfo<TKeyBufferCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

TEST(SecureMemory, ABufferIsZeroWhenGivenAndEmptyAfterClearing)
{
    TSecureBytes key(48);
    ASSERT_NE(key.Data(), nullptr);
    EXPECT_TRUE(std::all_of(key.Data(), key.Data() + key.Size(), [](uint8_t b) { return b == 0; }));
    TSecureBytes moved = std::move(key);
    EXPECT_TRUE(key.IsEmpty());
    EXPECT_EQ(moved.Size(), 48u);
    moved.Clear();
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_EQ(moved.Data(), nullptr);
}
} // namespace
