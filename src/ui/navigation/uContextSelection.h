#pragma once

#include <QString>

#include <functional>

class QWidget;
class TCategory;
class TFolder;

// The folder and category selections of the filing-plan and contact views. The selection dialogs install
// how they are shown; until then the views' select buttons are disabled.

/// Called when the folder selection closes, with its modal result and the chosen folder.
using TFolderChosenProc = std::function<void(int AModalResult, const TFolder& AFolder)>;
using TFolderSelectionShowProc =
    std::function<void(QWidget* AOwner, const QString& ATitle, const TFolderChosenProc& AOnClose)>;
/// Called when the category selection closes, with its modal result and the chosen category.
using TCategoryChosenProc = std::function<void(int AModalResult, const TCategory& ACategory)>;
using TCategorySelectionShowProc =
    std::function<void(QWidget* AOwner, const QString& ATitle, const TCategoryChosenProc& AOnClose)>;

void SetFolderSelectionShowProc(TFolderSelectionShowProc AProc);
void SetCategorySelectionShowProc(TCategorySelectionShowProc AProc);
[[nodiscard]] const TFolderSelectionShowProc& FolderSelectionShowProc();
[[nodiscard]] const TCategorySelectionShowProc& CategorySelectionShowProc();
