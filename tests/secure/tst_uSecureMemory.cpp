// Wiping key material: where the bytes live, and who may overwrite them.
#include "secure/uSecureMemory.h"

#include "TestSupport.h"

#include <algorithm>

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
} // namespace
