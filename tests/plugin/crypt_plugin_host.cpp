// Test host for the TavFBCrypt plugin module: runs one engine scenario per process, because the engine reads its
// configuration (FIREBIRD, FIREBIRD_LOCK, set by the test) once per process.
//
//   crypt_plugin_host create <database> <key byte>   create a database, store the marker row, encrypt it
//   crypt_plugin_host open <database> <key byte>     reopen it and read the marker row
//
// Results go to standard output as lines "STATE <encrypted|plain>", "ROW <text>", "ERROR <engine message>";
// the exit code is 0 on success. Built once with the export key_function and once without it (but linked with a
// library that exports one).

#include <firebird/Interface.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace Firebird;

namespace {
unsigned char GKeyByte = 0;
} // namespace

#ifdef CRYPT_HOST_WITHOUT_KEY_FUNCTION
// Keeps the linked library that exports its own key_function in the process.
extern "C" const char* crypt_host_library_name();
#else
/// The host side of the plugin's key contract: the configured byte first, then filler the plugin must ignore.
extern "C" __attribute__((visibility("default"))) int key_function(unsigned char* AKey, int ASize)
{
    for (int i = 0; i < ASize; ++i) {
        AKey[i] = i == 0 ? GKeyByte : static_cast<unsigned char>(0xC0 + i);
    }
    return ASize;
}
#endif

namespace {
constexpr const char* cMarker = "Quenor-XOR-Marke-0123456789";
constexpr auto cEncryptDeadline = std::chrono::seconds(60);

IMaster* GMaster = fb_get_master_interface();

std::string ErrorText(const FbException& AError)
{
    char text[1024] = {};
    GMaster->getUtilInterface()->formatStatus(text, sizeof(text) - 1, AError.getStatus());
    std::string line(text);
    for (char& c : line) {
        if (c == '\n') {
            c = ' ';
        }
    }
    return line;
}

IXpbBuilder* NewDpb(ThrowStatusWrapper* AStatus, bool ACreate)
{
    IXpbBuilder* dpb = GMaster->getUtilInterface()->getXpbBuilder(AStatus, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(AStatus, isc_dpb_user_name, "SYSDBA");
    // embedded engine only, never a server
    dpb->insertString(AStatus, isc_dpb_config, "Providers=Engine12");
    if (ACreate) {
        dpb->insertInt(AStatus, isc_dpb_page_size, 8192);
    }
    return dpb;
}

void Execute(ThrowStatusWrapper* AStatus, IAttachment* AAttachment, const char* ASql)
{
    ITransaction* transaction = AAttachment->startTransaction(AStatus, 0, nullptr);
    AAttachment->execute(AStatus, transaction, 0, ASql, SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
    transaction->commit(AStatus);
}

int CryptState(ThrowStatusWrapper* AStatus, IAttachment* AAttachment)
{
    const unsigned char items[] = {fb_info_crypt_state, isc_info_end};
    unsigned char buffer[64] = {};
    AAttachment->getInfo(AStatus, sizeof(items), items, sizeof(buffer), buffer);
    if (buffer[0] != fb_info_crypt_state) {
        return -1;
    }
    const auto length = static_cast<short>(isc_vax_integer(reinterpret_cast<const char*>(buffer + 1), 2));
    return static_cast<int>(isc_vax_integer(reinterpret_cast<const char*>(buffer + 3), length));
}

void PrintState(int AState)
{
    std::printf("STATE %s\n", (AState & fb_info_crypt_encrypted) != 0 ? "encrypted" : "plain");
}

std::string ReadMarker(ThrowStatusWrapper* AStatus, IAttachment* AAttachment)
{
    ITransaction* transaction = AAttachment->startTransaction(AStatus, 0, nullptr);
    IResultSet* rows = AAttachment->openCursor(AStatus, transaction, 0, "select cast(S as varchar(100)) from T",
                                               SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr, 0);
    IMessageMetadata* meta = rows->getMetadata(AStatus);
    std::string buffer(meta->getMessageLength(AStatus), '\0');
    const unsigned offset = meta->getOffset(AStatus, 0);
    std::string text;
    if (rows->fetchNext(AStatus, buffer.data()) == IStatus::RESULT_OK) {
        unsigned short length = 0;
        std::memcpy(&length, buffer.data() + offset, sizeof(length));
        text.assign(buffer.data() + offset + sizeof(length), length);
    }
    meta->release();
    rows->close(AStatus);
    transaction->commit(AStatus);
    return text;
}

void Create(ThrowStatusWrapper* AStatus, const char* ADatabase)
{
    IXpbBuilder* dpb = NewDpb(AStatus, true);
    IAttachment* attachment = GMaster->getDispatcher()->createDatabase(
        AStatus, ADatabase, dpb->getBufferLength(AStatus), dpb->getBuffer(AStatus));
    dpb->dispose();
    Execute(AStatus, attachment, "create table T (S varchar(100))");
    Execute(AStatus, attachment, (std::string("insert into T (S) values ('") + cMarker + "')").c_str());
    Execute(AStatus, attachment, "alter database encrypt with \"TavFBCrypt\"");
    // The engine encrypts in a background thread; its progress is only visible through the info item.
    const auto deadline = std::chrono::steady_clock::now() + cEncryptDeadline;
    int state = CryptState(AStatus, attachment);
    while ((state & fb_info_crypt_process) != 0 || (state & fb_info_crypt_encrypted) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            break;
        }
        std::this_thread::yield();
        state = CryptState(AStatus, attachment);
    }
    PrintState(state);
    attachment->detach(AStatus);
}

void Open(ThrowStatusWrapper* AStatus, const char* ADatabase)
{
    IXpbBuilder* dpb = NewDpb(AStatus, false);
    IAttachment* attachment = GMaster->getDispatcher()->attachDatabase(
        AStatus, ADatabase, dpb->getBufferLength(AStatus), dpb->getBuffer(AStatus));
    dpb->dispose();
    PrintState(CryptState(AStatus, attachment));
    std::printf("ROW %s\n", ReadMarker(AStatus, attachment).c_str());
    attachment->detach(AStatus);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s create|open <database> <key byte>\n", argv[0]);
        return 2;
    }
    const std::string command = argv[1];
#ifdef CRYPT_HOST_WITHOUT_KEY_FUNCTION
    std::fprintf(stderr, "host linked with %s\n", crypt_host_library_name());
#endif
    GKeyByte = static_cast<unsigned char>(std::strtoul(argv[3], nullptr, 0));
    ThrowStatusWrapper status(GMaster->getStatus());
    int result = 0;
    try {
        if (command == "create") {
            Create(&status, argv[2]);
        } else if (command == "open") {
            Open(&status, argv[2]);
        } else {
            result = 2;
        }
    } catch (const FbException& error) {
        std::printf("ERROR %s\n", ErrorText(error).c_str());
        result = 1;
    }
    try {
        GMaster->getDispatcher()->shutdown(&status, 0, fb_shutrsn_app_stopped);
    } catch (const FbException& error) {
        std::printf("ERROR %s\n", ErrorText(error).c_str());
        result = result == 0 ? 1 : result;
    }
    status.dispose();
    std::fflush(stdout);
    return result;
}
