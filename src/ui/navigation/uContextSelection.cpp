/*
 * Keeps one installed show procedure each for the folder and the category selection; the setters
 * replace it, and the getters return a reference that stays empty until something is installed.
 */
#include "uContextSelection.h"

namespace {
// A function-local static is built on its first call, so a setter run from another file's static
// initialisation still finds it constructed.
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
