/*
 * Firebird enters only through firebird_plugin, which stores the master, registers the module and
 * then registers the factory as a database crypt plugin. The factory builds one TMyCrypt per call
 * and hands it out holding one reference. setKey asks the host executable's key function for key
 * material and keeps its first byte. encrypt and decrypt then XOR every page byte with that byte,
 * so both directions apply the same transform. setKey has to run before the first page arrives,
 * because until then the key byte is zero.
 */
#include "TavFBCrypt.h"

#include "uDebugOutput.h"
#include "uHostKey.h"

#include <string>

using namespace Firebird;

namespace {
std::atomic<IMaster*> GMaster{nullptr};
TMyPluginModule GModule;
TMyFactory GFactory;

const char* BoolText(bool AValue)
{
    return AValue ? "True" : "False";
}

[[noreturn]] void RaiseError(ThrowStatusWrapper* AStatus, const char* AText)
{
    // AText enters the status vector as a raw pointer, and every caller passes a string literal.
    const intptr_t vector[] = {isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<intptr_t>(AText), isc_arg_end};
    throw FbException(AStatus, vector);
}
} // namespace

TMyPluginModule::~TMyPluginModule()
{
    // Only a module that registered unregisters, so one that firebird_plugin never reached does
    // not call through its null plugin manager.
    if (FRegistered) {
        FPluginManager->unregisterModule(this);
        doClean();
    }
}

void TMyPluginModule::registerMe(IPluginManager* APluginManager)
{
    // A second call keeps the first manager and does not register again.
    if (FRegistered) {
        return;
    }
    FPluginManager = APluginManager;
    FPluginManager->registerModule(this);
    FRegistered = true;
}

void TMyPluginModule::doClean()
{
    FRegistered = false;
}

IPluginBase* TMyFactory::createPlugin(ThrowStatusWrapper* /*AStatus*/, IPluginConfig* AFactoryParameter)
{
    auto* crypt = new TMyCrypt(AFactoryParameter);
    // This reference belongs to the caller, and release deletes the plugin when the count falls
    // back to zero.
    crypt->addRef();
    return crypt;
}

TMyCrypt::TMyCrypt(IPluginConfig* AConfig)
    : FConfig(AConfig)
{
    // The config reference is held for the plugin's whole life and released in the destructor.
    if (FConfig != nullptr) {
        FConfig->addRef();
    }
}

TMyCrypt::~TMyCrypt()
{
    FXorKey.store(0);
    if (FConfig != nullptr) {
        FConfig->release();
    }
}

void TMyCrypt::addRef()
{
    ++FCounter;
}

int TMyCrypt::release()
{
    // It returns 0 once the last reference is gone and the object is deleted, and 1 otherwise.
    if (--FCounter == 0) {
        delete this;
        return 0;
    }
    return 1;
}

void TMyCrypt::setOwner(IReferenceCounted* AOwner)
{
    FOwner = AOwner;
}

IReferenceCounted* TMyCrypt::getOwner()
{
    return FOwner;
}

void TMyCrypt::setKey(ThrowStatusWrapper* AStatus, unsigned ALength, IKeyHolderPlugin** ASources, const char* AKeyName)
{
    const std::string keyName = AKeyName != nullptr ? AKeyName : "";
    DebugOutput("TMyCrypt.setKey: length=" + std::to_string(ALength) +
                " Assigned( sources )= " + BoolText(ASources != nullptr) + " KeyName= " + keyName);

    // The holders are only asked for their callback; the key itself always comes from the host.
    if (ASources != nullptr && ALength > 0) {
        DebugOutput("TMyCrypt.setKey: IKeyHolderPluginPtr...");
        ICryptKeyCallback* callback = nullptr;
        // A failing keyHandle counts as no callback, and the error it left is cleared below.
        try {
            callback = ASources[0]->keyHandle(AStatus, keyName.c_str());
        } catch (const FbException&) {
            callback = nullptr;
        }
        DebugOutput(std::string("TMyCrypt.setKey: IKeyHolderPluginPtr...Assigned( cbk )= ") +
                    BoolText(callback != nullptr));
    }
    // The status is cleared of anything keyHandle left before the host lookup decides the outcome.
    AStatus->init();

    const TKeyFunction keyFunction = FindHostKeyFunction();
    // RaiseError throws, so the code after it runs only when a key function exists.
    if (keyFunction == nullptr) {
        DebugOutput("TMyCrypt.setKey: the host program exports no key_function");
        RaiseError(AStatus, "TavFBCrypt: the host program exports no key_function");
    }
    // The host fills all cHostKeySize bytes but only key[0] is kept, and the whole buffer is then
    // wiped off the stack.
    unsigned char key[cHostKeySize] = {};
    keyFunction(key, cHostKeySize);
    FXorKey.store(key[0]);
    WipeKey(key, sizeof(key));
    DebugOutput("TMyCrypt.setKey: key set");
}

void TMyCrypt::encrypt(ThrowStatusWrapper* AStatus, unsigned ALength, const void* ASrc, void* ADst)
{
    AStatus->init();
    Transform(ALength, ASrc, ADst);
    // The length text is built only when debug output is on, because this runs for every page.
    if (DebugOutputEnabled()) {
        DebugOutput("TMyCrypt.encrypt: length=" + std::to_string(ALength));
    }
}

void TMyCrypt::decrypt(ThrowStatusWrapper* AStatus, unsigned ALength, const void* ASrc, void* ADst)
{
    AStatus->init();
    Transform(ALength, ASrc, ADst);
    if (DebugOutputEnabled()) {
        DebugOutput("TMyCrypt.decrypt: length=" + std::to_string(ALength));
    }
}

void TMyCrypt::setInfo(ThrowStatusWrapper* AStatus, IDbCryptInfo* /*AInfo*/)
{
    DebugOutput("TMyCrypt.setInfo");
    AStatus->init();
}

void TMyCrypt::Transform(unsigned ALength, const void* ASrc, void* ADst) const
{
    // Byte by byte, so the engine may also hand over one buffer as source and destination.
    const auto* src = static_cast<const unsigned char*>(ASrc);
    auto* dst = static_cast<unsigned char*>(ADst);
    // The key is loaded once per call, so a whole page uses one byte. For example, with key 0x5A
    // the byte 0x41 encrypts to 0x1B, and decrypting 0x1B gives 0x41 back.
    const unsigned char key = FXorKey.load();
    for (unsigned i = 0; i < ALength; ++i) {
        dst[i] = static_cast<unsigned char>(src[i] ^ key);
    }
}

extern "C" FB_DLL_EXPORT void firebird_plugin(IMaster* AMaster)
{
    GMaster.store(AMaster);
    IPluginManager* pluginManager = AMaster->getPluginManager();
    GModule.registerMe(pluginManager);
    pluginManager->registerPluginFactory(IPluginManager::TYPE_DB_CRYPT, cPluginName, &GFactory);
}
