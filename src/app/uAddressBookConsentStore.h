#pragma once

class TdmDatabase;

/// Whether the automatic address book sync may write the server's contacts: only after the user has once
/// copied them by hand ("Im Addressbuch kopieren"), and no longer once the user has removed them again
/// ("Addressbuch bereinigen"). The button and the automatic sync are handed it, so that they know nothing
/// of the databases.
class IAddressBookConsentStore
{
public:
    virtual ~IAddressBookConsentStore() = default;
    /// False as well when the store cannot be read now.
    [[nodiscard]] virtual bool AutoSyncAllowed() = 0;
    /// Does nothing while the store cannot be written; a store that fails to write raises its error.
    virtual void SetAutoSyncAllowed(bool AAllowed) = 0;
};

/// The consent in the `meta` table of the encrypted data database under "ADDRESSBOOKAUTOSYNC" (a Boolean),
/// so that it goes with the data it protects: a new data database (a reset app password) starts without it.
/// Nothing is read or stored while that database is closed.
class TDataDBAddressBookConsentStore final : public IAddressBookConsentStore
{
public:
    explicit TDataDBAddressBookConsentStore(TdmDatabase* ADatabase)
        : FDatabase(ADatabase)
    {}

    [[nodiscard]] bool AutoSyncAllowed() override;
    void SetAutoSyncAllowed(bool AAllowed) override;

private:
    TdmDatabase* FDatabase;
};
