/*
 * Ties one TListFilter to a line edit, a counter label and a no-hit notice for one list frame.
 * Every text change goes straight to the filter; the filter's Changed signal and the table's model
 * reset both lead to ShowState, which updates the highlight, the counter and the notice. One event
 * filter, installed on both the edit and the list view, moves the focus between them by key and
 * keeps Escape inside a non-empty field.
 */
#include "uListFilterField.h"

#include "eListItemView.h"
#include "net/uMemTable.h"
#include "uListFilterNotice.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

namespace {
constexpr int cEditWidth = 220;

/// A key that types a character into the field rather than steering the list.
bool IsTypedText(const QKeyEvent& AEvent)
{
    // Keys held with Ctrl, Alt or Meta are shortcuts, not typing.
    if (AEvent.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = AEvent.text();
    // A space or a key whose text is empty or not printable stays with the list, so only visible
    // characters jump into the field.
    return !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
}
} // namespace

TListFilterField::TListFilterField(TMemTable& ATable, TListItemView& AView, TListShownTextProc AShownText,
                                   QWidget* AFrame)
    : QObject(AFrame)
    , FTable(ATable)
    , FView(AView)
    , FFilter(new TListFilter(ATable, std::move(AShownText), this))
    , FEdit(new QLineEdit(AFrame))
    , FCounter(new QLabel(AFrame))
    , FNotice(new TListFilterNotice(&AView))
{
    FEdit->setObjectName(QStringLiteral("edtListFilter"));
    FEdit->setPlaceholderText(QStringLiteral("Filtern (Strg+F)"));
    FEdit->setToolTip(QStringLiteral("Zeigt nur die Einträge, die alle eingegebenen Wörter enthalten"));
    FEdit->setClearButtonEnabled(true);
    FEdit->setAccessibleName(QStringLiteral("Filter"));
    // Qt's clear button shows only its icon; a screen reader needs its name.
    for (QAbstractButton* button : FEdit->findChildren<QAbstractButton*>())
        button->setAccessibleName(QStringLiteral("Filter löschen"));
    FEdit->setFixedWidth(cEditWidth);
    FEdit->installEventFilter(this);
    FCounter->setObjectName(QStringLiteral("lblListFilterCount"));
    FCounter->setContentsMargins(10, 0, 10, 0);
    FCounter->hide();

    auto* shortcut = new QShortcut(QKeySequence::Find, AFrame);
    shortcut->setObjectName(QStringLiteral("scListFilter"));
    // Each list of a window has its own field: the one with the focus answers.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { FocusEdit({}); });

    connect(FEdit, &QLineEdit::textChanged, FFilter, &TListFilter::SetText);
    connect(FFilter, &TListFilter::Changed, this, &TListFilterField::ShowState);
    // A model reset changes the counts even when the filter itself reports nothing, so the counter
    // is refreshed here too.
    connect(&FTable, &QAbstractItemModel::modelReset, this, &TListFilterField::ShowState);
    FView.installEventFilter(this);
}

void TListFilterField::FocusEdit(const QString& ATyped)
{
    FEdit->setFocus(Qt::ShortcutFocusReason);
    if (ATyped.isEmpty()) {
        FEdit->selectAll();
        return;
    }
    // The cursor moves to the end without selecting, so the typed character is appended to the
    // existing text instead of replacing it; the insert then fires textChanged like any typing.
    FEdit->end(false);
    FEdit->insert(ATyped);
}

bool TListFilterField::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    const auto type = AEvent->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(AWatched, AEvent);
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    if (AWatched == FEdit && key->key() == Qt::Key_Escape && !FEdit->text().isEmpty()) {
        // Escape empties the field first; only an empty field lets the window have it.
        if (type == QEvent::ShortcutOverride) {
            AEvent->accept();
            return true;
        }
        FEdit->clear();
        return true;
    }
    // Down leaves the field only when the list has a row to land on.
    if (AWatched == FEdit && type == QEvent::KeyPress && key->key() == Qt::Key_Down && FTable.RecordCount() > 0) {
        FView.setFocus(Qt::TabFocusReason);
        return true;
    }
    // The field must be visible in its window, or the typed key would vanish into a hidden edit.
    if (&FView == AWatched && type == QEvent::KeyPress && IsTypedText(*key) && FEdit->isVisibleTo(FEdit->window())) {
        FocusEdit(key->text());
        return true;
    }
    return QObject::eventFilter(AWatched, AEvent);
}

void TListFilterField::ShowState()
{
    const TTextFilter& applied = FFilter->Applied();
    FView.ItemDelegate()->SetHighlight(applied);
    FView.viewport()->update();
    const bool filtered = !applied.IsEmpty();
    // RecordCount is the rows shown and TotalRecordCount all rows, e.g. "12 von 480"; the counter
    // is shown only while a filter is applied.
    FCounter->setText(QStringLiteral("%1 von %2").arg(FTable.RecordCount()).arg(FTable.TotalRecordCount()));
    FCounter->setVisible(filtered);
    // A list with no rows at all shows no notice; only a filter that hides every existing row
    // does.
    const bool noHit = filtered && FTable.RecordCount() == 0 && FTable.TotalRecordCount() > 0;
    FNotice->ShowNoHit(noHit ? applied.Text().simplified() : QString());
}
