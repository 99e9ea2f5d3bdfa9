#pragma once

#include <firebird/Interface.h>

#include <atomic>
#include <cstdint>

/// The database crypt plugin "TavFBCrypt" as a plugin module of the Firebird engine: every page is XORed with one
/// key byte that the hosting executable supplies through its export "key_function" (see uHostKey.h). The engine
/// loads the library through its plugin configuration and calls firebird_plugin; nothing else enters it.

/// Name under which the factory is registered, the name `alter database encrypt with` refers to.
constexpr const char* cPluginName = "TavFBCrypt";

class TMyPluginModule final : public Firebird::IPluginModuleImpl<TMyPluginModule, Firebird::ThrowStatusWrapper>
{
public:
    TMyPluginModule() = default;
    TMyPluginModule(const TMyPluginModule&) = delete;
    TMyPluginModule& operator=(const TMyPluginModule&) = delete;
    ~TMyPluginModule() override;

    /// Registers the module with the plugin manager once.
    void registerMe(Firebird::IPluginManager* APluginManager);

    void doClean() override;
    void threadDetach() override {}

private:
    Firebird::IPluginManager* FPluginManager = nullptr;
    bool FRegistered = false;
};

class TMyFactory final : public Firebird::IPluginFactoryImpl<TMyFactory, Firebird::ThrowStatusWrapper>
{
public:
    /// A new crypt plugin for the configuration, with one reference for the caller.
    Firebird::IPluginBase* createPlugin(Firebird::ThrowStatusWrapper* AStatus,
                                        Firebird::IPluginConfig* AFactoryParameter) override;
};

class TMyCrypt final : public Firebird::IDbCryptPluginImpl<TMyCrypt, Firebird::ThrowStatusWrapper>
{
public:
    explicit TMyCrypt(Firebird::IPluginConfig* AConfig);
    TMyCrypt(const TMyCrypt&) = delete;
    TMyCrypt& operator=(const TMyCrypt&) = delete;
    ~TMyCrypt() override;

    void addRef() override;
    int release() override;
    void setOwner(Firebird::IReferenceCounted* AOwner) override;
    Firebird::IReferenceCounted* getOwner() override;

    /// Takes the key byte from the host's key function; fails when the host exports none.
    void setKey(Firebird::ThrowStatusWrapper* AStatus, unsigned ALength, Firebird::IKeyHolderPlugin** ASources,
                const char* AKeyName) override;
    void encrypt(Firebird::ThrowStatusWrapper* AStatus, unsigned ALength, const void* ASrc, void* ADst) override;
    void decrypt(Firebird::ThrowStatusWrapper* AStatus, unsigned ALength, const void* ASrc, void* ADst) override;
    void setInfo(Firebird::ThrowStatusWrapper* AStatus, Firebird::IDbCryptInfo* AInfo) override;

private:
    void Transform(unsigned ALength, const void* ASrc, void* ADst) const;

    std::atomic<int> FCounter{0};
    Firebird::IReferenceCounted* FOwner = nullptr;
    Firebird::IPluginConfig* FConfig = nullptr;
    // Written once by setKey before the engine hands over the first page, possibly from another thread.
    std::atomic<std::uint8_t> FXorKey{0};
};

extern "C" FB_DLL_EXPORT void firebird_plugin(Firebird::IMaster* AMaster);
