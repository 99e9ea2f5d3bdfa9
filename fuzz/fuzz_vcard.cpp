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
            // What is read must write back and read again to the same properties, under the same names.
            const QByteArray written = WriteVCard(card);
            const QList<TVCard> again = ReadVCards(written);
            if (again.size() != 1 || again.first().Properties.size() != card.Properties.size())
                __builtin_trap();
            for (qsizetype i = 0; i < card.Properties.size(); ++i)
                if (again.first().Properties.at(i).Name != card.Properties.at(i).Name ||
                    again.first().Properties.at(i).Group != card.Properties.at(i).Group)
                    __builtin_trap();
            // No control character but HTAB and the line ends.
            for (const char c : written)
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
                    __builtin_trap();
            if (written.contains("\xC2\x85") || written.contains("\xE2\x80\xA8") || written.contains("\xE2\x80\xA9"))
                __builtin_trap();
            (void)VCardUnescape(card.Text(QStringLiteral("FN")));
        }
    } catch (const EVCardError&) {
    }
    return 0;
}
