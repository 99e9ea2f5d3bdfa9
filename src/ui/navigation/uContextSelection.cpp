#include "uContextSelection.h"

namespace {
TFolderSelectionShowProc& FolderProc()
{
    static TFolderSelectionShowProc proc;
    return proc;
}

TCategorySelectionShowProc& CategoryProc()
{
    static TCategorySelectionShowProc proc;
    return proc;
}

TAddressBookAvailableProc& AddressBookProc()
{
    static TAddressBookAvailableProc proc;
    return proc;
}
} // namespace

void SetFolderSelectionShowProc(TFolderSelectionShowProc AProc)
{
    FolderProc() = std::move(AProc);
}

void SetCategorySelectionShowProc(TCategorySelectionShowProc AProc)
{
    CategoryProc() = std::move(AProc);
}

const TFolderSelectionShowProc& FolderSelectionShowProc()
{
    return FolderProc();
}

const TCategorySelectionShowProc& CategorySelectionShowProc()
{
    return CategoryProc();
}

void SetAddressBookAvailableProc(TAddressBookAvailableProc AProc)
{
    AddressBookProc() = std::move(AProc);
}

bool AddressBookAvailable()
{
    // The vCard store lives in a folder of the user's own, so a desktop always has one unless told otherwise.
    return !AddressBookProc() || AddressBookProc()();
}
