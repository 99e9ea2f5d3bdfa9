/*
 * Extends the dialog base into an object viewer that shows one record of an id list at a time.
 * Subclasses create read-only controls with MetaEdit, MetaMemo, MetaDate or MetaCheck, which
 * records each one as a binding to a column, and place them in the meta list with AddMetaHeader
 * and AddMetaItem. Open stores the current id and the list, shows the window and calls Navigate.
 * Navigate steps through the list, shows the loading state and asks the subclass's RequestTabData
 * for data. RequestMeta sends its request through DispatchRequest, whose answers reach Render;
 * Render loads the dataset into the memory table and copies its current row into every bound
 * control. A state view switches between loading, failure and the edit form, and LayoutMeta adapts
 * the list's margins whenever the dialog is resized.
 */
#include "fDialogEditBase.h"

#include "app/dMain.h"
#include "app/uRequestTracker.h"
#include "app/uStoreEvents.h"
#include "app/uUiStateStore.h"
#include "core/uEventBus.h"
#include "core/uExceptions.h"
#include "core/uSupport.h"
#include "net/uDatasetStream.h"
#include "net/uMemTable.h"
#include "uOfflinePinButton.h"
#include "ui/lists/eListBase.h"
#include "widgets/dResources.h"
#include "widgets/uFormLayout.h"
#include "widgets/uOfflineNotice.h"
#include "widgets/uStateView.h"
#include "widgets/uWindowState.h"

#include "ui_fDialogEditBase.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

#include <optional>

namespace {
constexpr int cIconMeta = 5;
constexpr int cMetaItemHeight = 50;
// Dates equal to this one are shown empty, as invalid dates are (see UpdateBindings).
const QDate cZeroDate(1899, 12, 30);
// The earliest date an edit takes; showing it means "no date".
const QDate cEmptyDate(100, 1, 1);
const char* const cLeftMarginProperty = "metaLeftMargin";
// Where a memo stands in its item: the margins the list box layout gives its controls.
constexpr int cNarrowMemoLeft = 10;
constexpr int cNarrowMemoMargin = 32;
constexpr int cWideMemoLeft = 300;
constexpr int cWideMemoMargin = 7;

// Disabling blocks all input, and NoFocus keeps the control out of the tab chain.
void MakeReadOnly(QWidget* AControl)
{
    AControl->setEnabled(false);
    AControl->setFocusPolicy(Qt::NoFocus);
    // The values are the content of the dialog: readable like enabled text, not greyed out.
    QPalette palette = AControl->palette();
    // Only these three text roles get their active colour copied into the disabled group.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    AControl->setPalette(palette);
}
} // namespace

// The title starts empty; Render sets it from the name field once data arrives.
TfrmDialogEditBase::TfrmDialogEditBase(const TWindowServices& AServices, QWidget* AOwner)
    : TfrmDialogBase(AServices, AOwner, QString())
    , FUi(std::make_unique<Ui::TfrmDialogEditBase>())
{
    // The generated form is built into its own widget next to the state view, so one visibility
    // switch can hide the whole form.
    FEditForm = new QWidget(ContentArea());
    FUi->setupUi(FEditForm);
    ContentArea()->layout()->addWidget(FEditForm);
    FStateView = new TStateView(ContentArea());
    ContentArea()->layout()->addWidget(FStateView);
    // The form is hidden in every state but content.
    connect(FStateView, &TStateView::StateChanged, this,
            [this](TViewState AState) { FEditForm->setVisible(AState == TViewState::vsContent); });
    // Retry reloads the current object without stepping.
    connect(FStateView, &TStateView::RetryRequested, this, [this] { Navigate(TNavigationStep::None); });
    // The key is the meta request type as text, the same key DispatchRequest gives the tracker, so
    // this cancels that request.
    connect(FStateView, &TStateView::CancelRequested, this, [this] { Requests().Cancel(QString::number(FMetaType)); });
    FMemTable = new TMemTable(this);
    FMemTable->setObjectName(QStringLiteral("FDMemTable1"));

    // The object dialogs only close; the navigation sits at the right of the toolbar.
    ButtonDone()->hide();
    ActionCancel()->setText(QStringLiteral("Schließen"));
    ActionCancel()->setToolTip(QStringLiteral("Schließen"));
    // The navigation group from the generated form moves into the toolbar, after the controls
    // already there.
    Toolbar()->layout()->addWidget(FUi->LayoutNavigation);
    FUi->btnNavigationPrev->setDefaultAction(FUi->actNavigationPrev);
    FUi->btnNavigationNext->setDefaultAction(FUi->actNavigationNext);
    FUi->editNavigationPos->setAccessibleName(QStringLiteral("Position in der Liste"));
    FUi->btnNavigationPrev->setArrowType(Qt::LeftArrow);
    FUi->btnNavigationNext->setArrowType(Qt::RightArrow);
    FUi->actNavigationPrev->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    FUi->actNavigationNext->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    // Added to the dialog, so the Alt+Left and Alt+Right shortcuts work wherever the focus is in
    // it.
    addAction(FUi->actNavigationPrev);
    addAction(FUi->actNavigationNext);
    connect(FUi->actNavigationPrev, &QAction::triggered, this, [this] { Navigate(TNavigationStep::Previous); });
    connect(FUi->actNavigationNext, &QAction::triggered, this, [this] { Navigate(TNavigationStep::Next); });

    SetMetaTabIcon(cIconMeta);
    // Bound to the Name column by default; NameEdit can rebind it, and Render takes the title from
    // it.
    FEditName = MetaEdit(QStringLiteral("editName"), QStringLiteral("Name"));
    // With no list yet, both navigation actions start disabled.
    UpdateNavigationActions();
    connect(FUi->tabControlEdit, &QTabWidget::currentChanged, this, [this](int AIndex) {
        // Tab changes made before Open, while subclasses add tabs, request nothing. After Open, a
        // switch loads the new tab without forcing.
        if (FOpened)
            RequestTabData(FUi->tabControlEdit->widget(AIndex), false);
    });

    // Each kind of object dialog opens next time in the size the user gave it.
    connect(this, &QDialog::finished, this, [this] { SaveWindowSize(Services().UiState, this, objectName()); });
}

TfrmDialogEditBase::~TfrmDialogEditBase() = default;

QTabWidget* TfrmDialogEditBase::TabControl() const
{
    return FUi->tabControlEdit;
}

QListWidget* TfrmDialogEditBase::MetaListBox() const
{
    return FUi->lbMeta;
}

void TfrmDialogEditBase::Open(int32_t ABoldId, const QList<int32_t>& ABoldIdList, TCloseDialogProc ACallback)
{
    FContextBoldId = ABoldId;
    FBoldIdList = ABoldIdList;
    SetOnCloseDialogProc(std::move(ACallback));
    UpdateNavigationActions();
    FormatTabControl(FUi->tabControlEdit);
    RestoreWindowSize(Services().UiState, this, objectName());
    CenterOverOwner();
    show();
    raise();
    activateWindow();
    // Set only once the window is up, so tab switches from here on load data. The first load
    // follows at once.
    FOpened = true;
    // No step: this loads the object given as ABoldId.
    Navigate(TNavigationStep::None);
}

void TfrmDialogEditBase::Navigate(TNavigationStep AStep)
{
    const qsizetype count = FBoldIdList.size();
    const qsizetype index = FBoldIdList.indexOf(FContextBoldId);
    // With an empty list the id stays as it is and the position reads 0/0.
    if (count > 0) {
        // Stepping wraps around. With ids {7, 9, 12} and 7 current, Previous gives 12, and Next
        // from 12 gives 7. An id that is not in the list (index -1) goes to the last id on
        // Previous and to the first on Next.
        if (AStep == TNavigationStep::Previous)
            FContextBoldId = index > 0 ? FBoldIdList.at(index - 1) : FBoldIdList.last();
        else if (AStep == TNavigationStep::Next)
            FContextBoldId = index < count - 1 ? FBoldIdList.at(index + 1) : FBoldIdList.first();
    }
    LogFmt("TfrmDialogEditBase.Navigate: %d", FContextBoldId);
    // Shows the one-based position, e.g. 2/3 for 9 in {7, 9, 12}; an id outside the list reads
    // 0/3.
    FUi->editNavigationPos->setText(QStringLiteral("%1/%2").arg(FBoldIdList.indexOf(FContextBoldId) + 1).arg(count));
    // The pin button reads the id through its callback, so it is refreshed after the id changes.
    if (FOfflinePinButton)
        FOfflinePinButton->Refresh();
    // The fields of the object before never stand under the next one.
    FStateView->ShowLoading();
    // Forced, so the current tab reloads even when it already holds data.
    RequestTabData(FUi->tabControlEdit->currentWidget(), true);
}

TOfflinePinButton* TfrmDialogEditBase::AddOfflinePinButton(int32_t AKind)
{
    // The callbacks are evaluated whenever the button asks, so they give the current id and the
    // current name. While the name is empty, the window title stands in for it.
    FOfflinePinButton = new TOfflinePinButton(
        Services().Dispatcher, AKind, Toolbar(), [this] { return FContextBoldId; },
        [this] { return FEditName->text().isEmpty() ? windowTitle() : FEditName->text(); });
    auto* toolbarBox = qobject_cast<QBoxLayout*>(Toolbar()->layout());
    const int doneIndex = toolbarBox ? toolbarBox->indexOf(ButtonDone()) : -1;
    // The button goes just before the hidden done button when the toolbar's box layout contains
    // it; otherwise it is appended at the end.
    if (toolbarBox && doneIndex >= 0)
        toolbarBox->insertWidget(doneIndex, FOfflinePinButton);
    else
        Toolbar()->layout()->addWidget(FOfflinePinButton);
    return FOfflinePinButton;
}

void TfrmDialogEditBase::UpdateNavigationActions()
{
    // A single entry disables both actions, though Navigate would wrap to the same object.
    const bool several = FBoldIdList.size() > 1;
    FUi->actNavigationPrev->setEnabled(several);
    FUi->actNavigationNext->setEnabled(several);
}

void TfrmDialogEditBase::SetTitle(const QString& ATitle)
{
    SetDialogTitle(ATitle);
}

void TfrmDialogEditBase::Render(const QByteArray& AStream, const QString& AGuid)
{
    Log(QStringLiteral("TfrmDialogEditBase.Render start, ") + AGuid);
    try {
        // Cleared first, so an empty stream leaves an empty table and the bound controls are
        // blanked.
        FMemTable->Clear();
        if (!AStream.isEmpty())
            LoadDatasetStream(AStream, *FMemTable);
    } catch (...) {
        // The bindings are refreshed from the table as the failed load left it, and the exception
        // then goes on to the caller.
        UpdateBindings();
        FStateView->ShowFailed(QStringLiteral("Die Daten des Objekts konnten nicht gelesen werden."));
        throw;
    }
    UpdateBindings();
    FStateView->ShowContent();
    // The title follows the name field, so a result with an empty name gives an empty title.
    SetTitle(FEditName->text());
    Log(QStringLiteral("TfrmDialogEditBase.Render end, ") + AGuid);
}

void TfrmDialogEditBase::UpdateBindings()
{
    // RecNo gives the current row. A negative row or a missing column yields an empty QVariant, so
    // each control shows its empty form.
    const int row = FMemTable->RecNo();
    for (const TBinding& binding : std::as_const(FBindings)) {
        const int column = FMemTable->FindColumn(binding.Column);
        const QVariant value = (row >= 0 && column >= 0) ? FMemTable->Value(row, column) : QVariant();
        if (auto* edit = qobject_cast<QLineEdit*>(binding.Control)) {
            edit->setText(ItemDisplayText(value));
            // The cursor goes back to the start, so a long value shows its beginning.
            edit->setCursorPosition(0);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(binding.Control)) {
            memo->setPlainText(ItemDisplayText(value));
        } else if (auto* dateEdit = qobject_cast<QDateEdit*>(binding.Control)) {
            const QDate date = (row >= 0 && column >= 0) ? FMemTable->AsDateTime(row, column).date() : QDate();
            // Invalid dates and the zero date become cEmptyDate, the edit's minimum, which its
            // special value text shows blank.
            dateEdit->setDate(date.isValid() && date != cZeroDate ? date : cEmptyDate);
        } else if (auto* check = qobject_cast<QCheckBox*>(binding.Control)) {
            bool checked = false;
            // A value that does not convert to a boolean leaves the box unchecked instead of
            // aborting the update of the remaining bindings.
            try {
                checked = (row >= 0 && column >= 0) && FMemTable->AsBoolean(row, column);
            } catch (const EConvertError&) {
                checked = false;
            }
            check->setChecked(checked);
        }
    }
}

void TfrmDialogEditBase::DispatchRequest(int32_t AType, const QString& AExpr2, TAnswerProc AOnAnswer,
                                         TRequestErrorProc AOnError)
{
    // A fresh GUID identifies each request, and ContextExpr supplies the object.
    auto action = std::make_unique<TFluxAction>(NewGuidString(), AType, ContextExpr());
    action->SetExpr2(AExpr2);
    // The offline copy is shown at once; the outcome replaces it only when it differs, and an error of the server
    // takes the copy away again, as the server refused what it showed.
    auto shownCopy = std::make_shared<std::optional<QByteArray>>();
    // All three callbacks share the answer handler and the copy state, so both live in shared
    // pointers instead of separate copies in each lambda.
    const auto onAnswer = std::make_shared<TAnswerProc>(std::move(AOnAnswer));
    // The first callback takes the server's answer, the second the offline copy and the third an
    // error; all three share the key of the request type as text.
    Requests().AskCached(
        QString::number(AType), std::move(action),
        [this, shownCopy, onAnswer](const TStoreChangedEvent& AAnswer) {
            // Each answer updates the notice's stored-at time, even when its data equals the copy
            // and is not rendered again.
            OfflineNotice()->ShowStoredAt(AAnswer.StoredAt());
            // Example: a copy with bytes A is rendered and kept. An answer with A then only
            // updates the notice, while an answer with B renders B.
            if (!shownCopy->has_value() || **shownCopy != AAnswer.Data())
                (*onAnswer)(AAnswer);
        },
        [shownCopy, onAnswer](const TStoreChangedEvent& ACopy) {
            (*onAnswer)(ACopy);
            *shownCopy = ACopy.Data();
        },
        [this, shownCopy, onAnswer, onError = std::move(AOnError), AType](const TStoreErrorEvent& AError) {
            // An event built with empty arguments and the error's GUID goes to the answer handler,
            // replacing what the copy showed.
            if (shownCopy->has_value())
                (*onAnswer)(TStoreChangedEvent(AType, ContextExpr(), {}, {}, AError.Guid()));
            // A caller's error handler takes over entirely. Without one, only errors that are
            // neither cancellations nor unreachable-server cases are reported.
            if (onError)
                onError(AError);
            else if (!AError.Cancelled() && !AError.ServerUnreachable())
                Services().Dispatcher.ReportError(AError.Data());
        });
}

void TfrmDialogEditBase::RequestMeta(int32_t AType)
{
    // Remembered so that the state view's cancel addresses this request's key.
    FMetaType = AType;
    DispatchRequest(
        AType, {}, [this](const TStoreChangedEvent& AAnswer) { Render(AAnswer.Data(), AAnswer.Guid()); },
        [this](const TStoreErrorEvent& AError) {
            // Cancellation shows its own message instead of the error's data.
            if (AError.Cancelled()) {
                FStateView->ShowFailed(QStringLiteral("Das Laden wurde abgebrochen."));
                return;
            }
            FStateView->ShowFailed(AError.Data(), AError.Detail());
            // An unreachable server is also named in the title, since no name was loaded.
            if (AError.ServerUnreachable())
                SetTitle(QStringLiteral("Keine Verbindung zum Server"));
        });
}

void TfrmDialogEditBase::AddMetaHeader(const QString& AText)
{
    auto* item = new QListWidgetItem(AText, FUi->lbMeta);
    // The purpose role marks the item as a header for the code that formats the list.
    item->setData(cListItemPurposeRole, static_cast<int>(TListItemPurpose::Header));
    // Only enabled, not selectable, so a header never takes the selection.
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = FUi->lbMeta->font();
    font.setBold(true);
    item->setFont(font);
    item->setSizeHint(QSize(0, 40));
}

QListWidgetItem* TfrmDialogEditBase::AddMetaItem(const QString& AText, const QString& ADetail,
                                                 const QList<QWidget*>& AControls)
{
    // A detail line that only repeats the item's text would read as a doubled label.
    const bool ownDetail = !ADetail.isEmpty() && ADetail != AText;
    // Example: "Name" with "Bezeichnung" gives "Name\nBezeichnung", while "Straße" with an empty
    // detail stays "Straße".
    auto* item = new QListWidgetItem(ownDetail ? AText + QLatin1Char('\n') + ADetail : AText, FUi->lbMeta);
    item->setFlags(Qt::ItemIsEnabled);
    item->setSizeHint(QSize(0, cMetaItemHeight));
    auto* holder = new QWidget(FUi->lbMeta);
    // Named after the first control, e.g. "itemEditStreet", or after the text when there are no
    // controls.
    holder->setObjectName(QStringLiteral("item") + (AControls.isEmpty() ? AText : AControls.first()->objectName()));
    auto* box = new QHBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (QWidget* control : AControls) {
        // Reparenting moves each control from the dialog into the item's holder.
        control->setParent(holder);
        // The item's text is the control's label; a screen reader reads it with the control.
        const auto* button = qobject_cast<QAbstractButton*>(control);
        // Only unnamed controls get the item text; a button with its own text is left to be read
        // by that text.
        if (control->accessibleName().isEmpty() && (!button || button->text().isEmpty()))
            control->setAccessibleName(AText);
        // Dates, check boxes and tool buttons keep their size at the right edge. Other controls
        // share the remaining width, in the given order.
        const bool sided = qobject_cast<QDateEdit*>(control) || qobject_cast<QCheckBox*>(control) ||
                           qobject_cast<QToolButton*>(control);
        if (sided)
            box->addWidget(control, 0, Qt::AlignRight);
        else
            box->addWidget(control, 1);
    }
    // The holder is shown over the item's row in place of a plain entry.
    FUi->lbMeta->setItemWidget(item, holder);
    return item;
}

QLineEdit* TfrmDialogEditBase::MetaEdit(const QString& AName, const QString& AColumn)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(AName);
    edit->setReadOnly(true);
    MakeReadOnly(edit);
    // Recorded for UpdateBindings. The dialog is the parent until AddMetaItem moves the edit into
    // a holder.
    FBindings.append({edit, AColumn});
    return edit;
}

QPlainTextEdit* TfrmDialogEditBase::MetaMemo(const QString& AName, const QString& AColumn)
{
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(AName);
    memo->setReadOnly(true);
    // A long text can still be scrolled and read.
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    memo->setFocusPolicy(Qt::NoFocus);
    // The memo stays enabled, unlike the controls given to MakeReadOnly, so scrolling keeps
    // working; the property is left for the style to read.
    memo->setProperty("disabledLook", true);
    FBindings.append({memo, AColumn});
    return memo;
}

QDateEdit* TfrmDialogEditBase::MetaDate(const QString& AName, const QString& AColumn)
{
    auto* date = new QDateEdit(this);
    date->setObjectName(AName);
    date->setReadOnly(true);
    date->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The minimum doubles as "no date", since a QDateEdit shows its special value text, here a
    // blank, at its minimum.
    date->setMinimumDate(cEmptyDate);
    date->setSpecialValueText(QStringLiteral(" "));
    date->setDisplayFormat(FullYearDateFormat(QLocale()));
    date->setDate(cEmptyDate);
    date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    date->setFixedWidth(150);
    MakeReadOnly(date);
    FBindings.append({date, AColumn});
    return date;
}

QCheckBox* TfrmDialogEditBase::MetaCheck(const QString& AName, const QString& AColumn)
{
    auto* check = new QCheckBox(this);
    check->setObjectName(AName);
    MakeReadOnly(check);
    FBindings.append({check, AColumn});
    return check;
}

QLineEdit* TfrmDialogEditBase::NameEdit(const QString& AColumn)
{
    // Rebinds the name edit's binding to AColumn and returns the same widget for placement.
    for (TBinding& binding : FBindings)
        if (binding.Control == FEditName)
            binding.Column = AColumn;
    return FEditName;
}

void TfrmDialogEditBase::SetMetaLeftMargin(QWidget* AControl, int ALeft)
{
    // Only stored here; LayoutMeta applies it while the list is wide.
    AControl->setProperty(cLeftMarginProperty, ALeft);
}

void TfrmDialogEditBase::SetMetaTabIcon(int AIcon)
{
    // The meta tab is found by its widget, so its position among added tabs does not matter.
    const int index = FUi->tabControlEdit->indexOf(FUi->tabMeta);
    FUi->tabControlEdit->setTabIcon(index, TdmResources::Icon(TdmResources::ImageIndex(AIcon)));
}

QWidget* TfrmDialogEditBase::AddTab(const QString& AName, const QString& AText, int AIcon)
{
    auto* tab = new QWidget(FUi->tabControlEdit);
    tab->setObjectName(AName);
    auto* box = new QVBoxLayout(tab);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // Appended after the existing tabs, with a zero-margin vertical layout left for the caller to
    // fill.
    FUi->tabControlEdit->addTab(tab, TdmResources::Icon(TdmResources::ImageIndex(AIcon)), AText);
    return tab;
}

void TfrmDialogEditBase::LayoutMeta()
{
    FormatListBox(FUi->lbMeta);
    // Below 640 pixels the list counts as narrow: left margins from SetMetaLeftMargin are skipped
    // and memos get the narrow margins.
    const bool narrow = FUi->lbMeta->width() < 640;
    for (int row = 0; row < FUi->lbMeta->count(); ++row) {
        QWidget* holder = FUi->lbMeta->itemWidget(FUi->lbMeta->item(row));
        if (!holder)
            continue;
        // Only the holder's direct children, the controls AddMetaItem placed, are adjusted, not
        // their inner widgets.
        const QList<QWidget*> controls = holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* control : controls) {
            const QVariant left = control->property(cLeftMarginProperty);
            if (left.isValid() && !narrow) {
                QMargins margins = control->contentsMargins();
                margins.setLeft(left.toInt());
                control->setContentsMargins(margins);
            }
            // A fixed width counts from where the edit's frame starts, after its margin.
            const QVariant width = control->property("metaWidth");
            // Example: the zip edit with a left margin of 0 gets a width of 165; with a 10-pixel
            // margin it would get 175.
            if (width.isValid())
                control->setFixedWidth(control->contentsMargins().left() + width.toInt());
            // Scroll areas draw their frame over their margins, and a frame keeps its own width in them; their
            // holder keeps the room the layout above gives instead.
            if (qobject_cast<QPlainTextEdit*>(control)) {
                // Example: in a wide list, a memo without its own margin gets 300 on the left and
                // 7 above and below; in a narrow list it gets 10 and 32.
                const int leftMargin = narrow ? cNarrowMemoLeft : (left.isValid() ? left.toInt() : cWideMemoLeft);
                const int verticalMargin = narrow ? cNarrowMemoMargin : cWideMemoMargin;
                holder->layout()->setContentsMargins(leftMargin, verticalMargin, 0, verticalMargin);
                control->setContentsMargins(0, 0, 0, 0);
            }
        }
    }
}

void TfrmDialogEditBase::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->modifiers() == Qt::NoModifier) {
        // PageUp and PageDown step like the Alt+arrow shortcuts. While navigation is disabled,
        // they pass on to the base handling.
        if (AEvent->key() == Qt::Key_PageUp && FUi->actNavigationPrev->isEnabled()) {
            FUi->actNavigationPrev->trigger();
            return;
        }
        if (AEvent->key() == Qt::Key_PageDown && FUi->actNavigationNext->isEnabled()) {
            FUi->actNavigationNext->trigger();
            return;
        }
    }
    TfrmDialogBase::keyPressEvent(AEvent);
}

void TfrmDialogEditBase::resizeEvent(QResizeEvent* AEvent)
{
    TfrmDialogBase::resizeEvent(AEvent);
    // The list's width changed, so margins and fixed widths are computed again; LayoutMeta also
    // reformats the list each time.
    LayoutMeta();
}
