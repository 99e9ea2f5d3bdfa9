// libFuzzer target: the vCard reader of the address book folder, which reads files other programs write.
#include "device/uVCard.h"
#include "device/uVCardError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(AData), static_cast<qsizetype>(ASize));
    try {
        for (const TVCard& card : ReadVCards(data)) {
            // What is read must write back and read again to the same properties.
            const QList<TVCard> again = ReadVCards(WriteVCard(card));
            if (again.size() != 1 || again.first().Properties.size() != card.Properties.size())
                __builtin_trap();
            (void)VCardUnescape(card.Text(QStringLiteral("FN")));
        }
    } catch (const EVCardError&) {
    }
    return 0;
}
