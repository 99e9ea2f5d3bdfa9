#pragma once

#include "fDialogSelectBase.h"
#include "ui/lists/uBoldObjects.h"

class TfamListEmailTelephone;

/// Lists the e-mail addresses or telephone numbers of a person, a company or a local contact and hands
/// the chosen one to its callback. "Fertig" is enabled only while a row is current.
class TfrmDialogSelectEmailTelephone : public TfrmDialogSelectBase
{
    Q_OBJECT

public:
    TfrmDialogSelectEmailTelephone(const TWindowServices& AServices, QWidget* AOwner, const QString& ATitle);

    /// Shows the dialog application-modal, requests the entries of the kind for the object and returns at
    /// once; it frees itself when it ends.
    static TfrmDialogSelectEmailTelephone* Show(const TWindowServices& AServices, QWidget* AOwner,
                                                const QString& ATitle, TEmailTelephoneType AType, int32_t ABoldId,
                                                TCloseEmailTelephoneSelectionDialogProc ACallback = {});
    /// The command that fetches the entries of the kind (30 to 35).
    [[nodiscard]] static int32_t CommandOf(TEmailTelephoneType AType);

    void CloseDialog(int AModalResult) override;
    [[nodiscard]] TfamListEmailTelephone* List() const { return FList; }

protected:
    [[nodiscard]] std::unique_ptr<TBoldObject> CreateSelectedObject() override;

private:
    void UpdateActions();

    TfamListEmailTelephone* FList = nullptr;
    TCloseEmailTelephoneSelectionDialogProc FOnCloseEmailTelephoneProc;
};
