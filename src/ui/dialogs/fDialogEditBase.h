#pragma once

#include "fDialogBase.h"

#include "app/uStoreEvents.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>

#include <cstdint>
#include <typeinfo>

class QListWidget;
class QListWidgetItem;
class QTabWidget;
class TMemTable;
class TOfflinePinButton;
class TStateView;
class TStoreChangedEvent;

namespace Ui {
class TfrmDialogEditBase;
}

enum class TNavigationStep
{
    None,
    Previous,
    Next,
};

/// The base of the object dialogs: read-only viewers that open modeless, request their object's data
/// through the dispatcher, render only answers whose Expr is the object shown now, and step through the
/// Bold_IDs of the list they were opened from (buttons, Alt+Left/Alt+Right, Page Up/Page Down).
///
/// The first tab "Allgemein" holds the meta items in lbMeta; each edit, memo, date edit and check box in
/// it shows one column of the meta answer's row.
class TfrmDialogEditBase : public TfrmDialogBase
{
    Q_OBJECT

public:
    explicit TfrmDialogEditBase(const TWindowServices& AServices, QWidget* AOwner);
    ~TfrmDialogEditBase() override;

    /// Creates a dialog of the class for the object, shows it modeless in front and sends its first
    /// request; returns at once. The list is copied.
    template <typename TDialog>
    static TDialog* Show(const TWindowServices& AServices, QWidget* AOwner, int32_t ABoldId,
                         const QList<int32_t>& ABoldIdList, TCloseDialogProc ACallback = {})
    {
        // The object is open already: that dialog comes forward instead of a copy stacked over it.
        if (auto* open = OpenDialogOf<TDialog>(ABoldId)) {
            open->BringToFront();
            return open;
        }
        auto* dialog = new TDialog(AServices, AOwner);
        dialog->Open(ABoldId, ABoldIdList, std::move(ACallback));
        return dialog;
    }

    /// The shown dialog of exactly this class that shows the object now; nullptr when there is none.
    template <typename TDialog> [[nodiscard]] static TDialog* OpenDialogOf(int32_t ABoldId)
    {
        for (TfrmDialogBase* dialog : OpenDialogs()) {
            auto* typed = dynamic_cast<TDialog*>(dialog);
            if (typed && typeid(*dialog) == typeid(TDialog) && typed->isVisible() && typed->ContextBoldId() == ABoldId)
                return typed;
        }
        return nullptr;
    }

    [[nodiscard]] int32_t ContextBoldId() const { return FContextBoldId; }
    [[nodiscard]] const QList<int32_t>& BoldIdList() const { return FBoldIdList; }
    [[nodiscard]] TMemTable* MemTable() const { return FMemTable; }
    [[nodiscard]] QTabWidget* TabControl() const;
    [[nodiscard]] QListWidget* MetaListBox() const;
    /// Stands in place of the fields while the object loads and when it could not be loaded.
    [[nodiscard]] TStateView* StateView() const { return FStateView; }

    /// Steps to the previous or next object of the list (wrapping around), or stays (None); shows the
    /// position and requests the shown tab's data together with the meta data.
    void Navigate(TNavigationStep AStep);
    void SetTitle(const QString& ATitle);
    /// Loads the meta answer into the table, updates the bound controls once and takes the name as title.
    void Render(const QByteArray& AStream, const QString& AGuid);

protected:
    /// Sends the requests of the tab; with AForce the meta request goes out whatever tab is given.
    virtual void RequestTabData(QWidget* ATab, bool AForce) = 0;

    /// Asks for the command about the object shown now; the answer goes to AOnAnswer only if no newer
    /// request of the same command was made since (the user may have stepped to another object).
    void DispatchRequest(int32_t AType, const QString& AExpr2, TAnswerProc AOnAnswer, TRequestErrorProc AOnError = {});
    /// Asks for the meta data of the object shown now, rendered by Render; a failure stands in the dialog in
    /// place of the fields, with "Erneut versuchen".
    void RequestMeta(int32_t AType);
    /// The Bold_ID shown now as the expression of a request.
    [[nodiscard]] QString ContextExpr() const { return QString::number(FContextBoldId); }

    // The meta items: a group header, then items of a text, a detail line and their controls.
    void AddMetaHeader(const QString& AText);
    QListWidgetItem* AddMetaItem(const QString& AText, const QString& ADetail, const QList<QWidget*>& AControls);
    /// A read-only edit bound to the column.
    QLineEdit* MetaEdit(const QString& AName, const QString& AColumn);
    QPlainTextEdit* MetaMemo(const QString& AName, const QString& AColumn);
    /// Right-aligned, 150 wide; a zero or missing date shows empty.
    QDateEdit* MetaDate(const QString& AName, const QString& AColumn);
    /// At the right of its item.
    QCheckBox* MetaCheck(const QString& AName, const QString& AColumn);
    /// The editName item's control, bound to AColumn.
    QLineEdit* NameEdit(const QString& AColumn);
    /// In wide lists the control starts this far right of the one before it instead of at 300.
    static void SetMetaLeftMargin(QWidget* AControl, int ALeft);
    void SetMetaTabIcon(int AIcon);
    /// A further tab with the icon; its content goes into the returned tab's layout.
    QWidget* AddTab(const QString& AName, const QString& AText, int AIcon);
    /// "Offline verfügbar" in the toolbar, for the object shown (kept as AKind); it follows the navigation.
    TOfflinePinButton* AddOfflinePinButton(int32_t AKind);

    void keyPressEvent(QKeyEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void Open(int32_t ABoldId, const QList<int32_t>& ABoldIdList, TCloseDialogProc ACallback);
    void UpdateBindings();
    void LayoutMeta();
    void UpdateNavigationActions();

    struct TBinding
    {
        QWidget* Control;
        QString Column;
    };

    std::unique_ptr<Ui::TfrmDialogEditBase> FUi;
    QWidget* FEditForm = nullptr;
    TMemTable* FMemTable = nullptr;
    QList<TBinding> FBindings;
    QLineEdit* FEditName = nullptr;
    TStateView* FStateView = nullptr;
    int32_t FMetaType = 0;
    int32_t FContextBoldId = -1;
    QList<int32_t> FBoldIdList;
    bool FOpened = false;
    TOfflinePinButton* FOfflinePinButton = nullptr;
};
