#include "uFBCryptPlugIn.h"

#include "uCMC.h"
#include "uSecureMemory.h"

#include <firebird/Interface.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

using namespace Firebird;

namespace {

// Registration and the key string are written on the main thread; setKey reads the key string from the
// engine's threads, hence the lock. The key string's UTF-16 code units are kept in locked memory.
struct TPlugInState
{
    std::mutex Mutex;
    TSecureBytes CryptKey;
    IMaster* Master = nullptr;
};

TPlugInState& PlugInState()
{
    static TPlugInState state;
    return state;
}

// Fills the status with one error text; the engine shows it in its own error.
[[noreturn]] void RaiseStatus(CheckStatusWrapper* AStatus, const char* AText)
{
    const intptr_t errors[] = {isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<intptr_t>(AText), isc_arg_end};
    AStatus->setErrors(errors);
    throw FbException(AStatus);
}

class TFBPluginModule : public IPluginModuleImpl<TFBPluginModule, CheckStatusWrapper>
{
public:
    TFBPluginModule() = default;
    ~TFBPluginModule() override
    {
        if (FRegistered && FPluginManager) {
            FPluginManager->unregisterModule(this);
            doClean();
        }
    }

    void registerMe(IPluginManager* APluginManager)
    {
        if (FRegistered)
            return;
        FPluginManager = APluginManager;
        FPluginManager->registerModule(this);
        FRegistered = true;
    }

    void doClean() override { FRegistered = false; }
    void threadDetach() override {}

private:
    bool FRegistered = false;
    IPluginManager* FPluginManager = nullptr;
};

class TFBCryptPlugIn : public IDbCryptPluginImpl<TFBCryptPlugIn, CheckStatusWrapper>
{
public:
    explicit TFBCryptPlugIn(IPluginConfig* AConfig)
        : FConfig(AConfig)
    {
        if (FConfig)
            FConfig->addRef();
    }

    ~TFBCryptPlugIn() override
    {
        if (FConfig)
            FConfig->release();
    }

    void addRef() override { ++FCounter; }

    int release() override
    {
        if (--FCounter == 0) {
            delete this;
            return 0;
        }
        return 1;
    }

    void setOwner(IReferenceCounted* AOwner) override { FOwner = AOwner; }
    IReferenceCounted* getOwner() override { return FOwner; }

    // The key holders and key name of the engine are not used: the key comes from the process-wide key
    // string. The cipher keys are derived here once, so the page calls share nothing mutable.
    void setKey(CheckStatusWrapper* AStatus, unsigned, IKeyHolderPlugin**, const char*) override
    {
        AStatus->init();
        QString key = FBCryptPlugInKey();
        if (key.isEmpty())
            RaiseStatus(AStatus, "TavFBCrypt: kein Schlüssel gesetzt");
        auto cipher = std::make_shared<const TCMCCipher>(key);
        WipeKeyMaterial(key);
        FCryptKey.store(std::move(cipher));
    }

    void encrypt(CheckStatusWrapper* AStatus, unsigned ALength, const void* ASrc, void* ADst) override
    {
        Process(AStatus, ALength, ASrc, ADst, true);
    }

    void decrypt(CheckStatusWrapper* AStatus, unsigned ALength, const void* ASrc, void* ADst) override
    {
        Process(AStatus, ALength, ASrc, ADst, false);
    }

    void setInfo(CheckStatusWrapper* AStatus, IDbCryptInfo*) override { AStatus->init(); }

private:
    std::atomic<int> FCounter{0};
    IReferenceCounted* FOwner = nullptr;
    IPluginConfig* FConfig = nullptr;
    // The cipher derived from the key string in setKey; replaced as a whole, never changed in place.
    std::atomic<std::shared_ptr<const TCMCCipher>> FCryptKey;

    void Process(CheckStatusWrapper* AStatus, unsigned ALength, const void* ASrc, void* ADst, bool AEncrypt)
    {
        AStatus->init();
        if (ALength == 0 || ALength % TCMCCipher::cBlockSize != 0)
            RaiseStatus(AStatus, "TavFBCrypt: Seitenlänge ist kein positives Vielfaches von 16");
        const std::shared_ptr<const TCMCCipher> cipher = FCryptKey.load();
        if (!cipher)
            RaiseStatus(AStatus, "TavFBCrypt: kein Schlüssel gesetzt");
        try {
            if (AEncrypt)
                cipher->Encrypt(ASrc, ADst, ALength);
            else
                cipher->Decrypt(ASrc, ADst, ALength);
        } catch (const ECMCError&) {
            RaiseStatus(AStatus, "TavFBCrypt: Seitenverschlüsselung fehlgeschlagen");
        }
    }
};

class TFBCryptPlugInFactory : public IPluginFactoryImpl<TFBCryptPlugInFactory, CheckStatusWrapper>
{
public:
    IPluginBase* createPlugin(CheckStatusWrapper* AStatus, IPluginConfig* AFactoryParameter) override
    {
        AStatus->init();
        auto* plugin = new TFBCryptPlugIn(AFactoryParameter);
        plugin->addRef();
        return plugin;
    }
};

// Created at entry and kept until FinalizeFBCryptPlugIn: the engine holds the factory pointer as long as it
// runs.
std::unique_ptr<TFBPluginModule> gModule;
std::unique_ptr<TFBCryptPlugInFactory> gFactory;

} // namespace

extern "C" void firebird_plugin(IMaster* AMaster)
{
    TPlugInState& state = PlugInState();
    {
        std::lock_guard lock(state.Mutex);
        if (state.Master)
            return;
        state.Master = AMaster;
    }
    gModule = std::make_unique<TFBPluginModule>();
    gFactory = std::make_unique<TFBCryptPlugInFactory>();
    AMaster->getPluginManager()->registerPluginFactory(IPluginManager::TYPE_DB_CRYPT, cFBCryptPlugInName,
                                                       gFactory.get());
}

void RegisterFBCryptPlugIn(const QString& ACryptKey, const QString& ALibraryName)
{
    TPlugInState& state = PlugInState();
    {
        std::lock_guard lock(state.Mutex);
        state.CryptKey = TSecureBytes(ACryptKey.constData(), size_t(ACryptKey.size()) * sizeof(QChar));
        if (state.Master)
            return;
    }
    firebird_plugin(TFBClientLibrary::Load(ALibraryName));
}

IMaster* FBCryptPlugInMaster()
{
    TPlugInState& state = PlugInState();
    std::lock_guard lock(state.Mutex);
    return state.Master;
}

IPluginFactory* FBCryptPlugInFactory()
{
    return gFactory.get();
}

QString FBCryptPlugInKey()
{
    TPlugInState& state = PlugInState();
    std::lock_guard lock(state.Mutex);
    return QString(reinterpret_cast<const QChar*>(state.CryptKey.Data()),
                   qsizetype(state.CryptKey.Size() / sizeof(QChar)));
}

void FinalizeFBCryptPlugIn()
{
    TPlugInState& state = PlugInState();
    IMaster* master = nullptr;
    {
        std::lock_guard lock(state.Mutex);
        master = state.Master;
        state.CryptKey.Clear();
    }
    if (!master)
        return;
    // The engine's threads must be gone before the factory they may call goes away.
    IStatus* raw = master->getStatus();
    CheckStatusWrapper quiet(raw);
    IProvider* provider = master->getDispatcher();
    // Shutting down detaches what is still attached; like every detach it must not start with a stale EINTR
    // in errno, on which the engine's shared-file code would spin.
    errno = 0;
    provider->shutdown(&quiet, 0, fb_shutrsn_app_stopped);
    provider->release();
    raw->dispose();
    gFactory.reset();
    gModule.reset();
}
