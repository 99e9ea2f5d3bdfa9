#pragma once

#include "fContextBase.h"

class QAction;
class QLineEdit;
class QToolButton;
class TfamListFolderObjects;

/// The filing plan: search, favourites, recently used objects and chosen file references; remembers the
/// last searches (group 1) and the last chosen file references (group 2).
class TfrmContextReference : public TfrmContextBase
{
    Q_OBJECT

public:
    static constexpr int cSearchGroup = 1;
    static constexpr int cFolderGroup = 2;
    static constexpr int cMaxSearches = 3;
    static constexpr int cMaxFolders = 10;

    explicit TfrmContextReference(const TWindowServices& AServices, QWidget* AParent = nullptr);

    [[nodiscard]] TfamListFolderObjects* ListFolderObjects() const { return FListFolderObjects; }

private:
    TfamListFolderObjects* FListFolderObjects = nullptr;
    QLineEdit* FEditSearch = nullptr;
    QAction* FActSearch = nullptr;
    QAction* FActSelectFolder = nullptr;
    QListWidgetItem* FLbiSearch = nullptr;
    QListWidgetItem* FLbiReferences = nullptr;

    TClickHandler SearchEntryHandler();
    TClickHandler FolderEntryHandler();
    void Search();
    void SelectFolder();
};
