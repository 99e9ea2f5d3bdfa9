#include "uSettingsListBox.h"

#include "widgets/uFormLayout.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QListWidget>
#include <QSpacerItem>
#include <QSpinBox>

#include <algorithm>

namespace {
constexpr int cSpinWidth = 110;
constexpr int cItemRightMargin = 10;
// Below this width the rows of a list box put their controls under the text.
constexpr int cNarrowListBox = 640;

bool IsSided(const QWidget* AControl)
{
    return AControl->property("sided").toBool();
}
} // namespace

QListWidgetItem* AddSettingsHeader(QListWidget* AListBox, const QString& AText)
{
    auto* item = new QListWidgetItem(AText, AListBox);
    item->setData(cListItemPurposeRole, static_cast<int>(TListItemPurpose::Header));
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = AListBox->font();
    font.setBold(true);
    item->setFont(font);
    return item;
}

QListWidgetItem* AddSettingsItem(QListWidget* AListBox, const QString& AName, const QString& AText,
                                 const QString& ADetail, const QList<QWidget*>& AControls)
{
    auto* item = new QListWidgetItem(ADetail.isEmpty() ? AText : AText + QLatin1Char('\n') + ADetail, AListBox);
    item->setData(Qt::UserRole, AName);
    item->setFlags(Qt::ItemIsEnabled);
    auto* holder = new QWidget(AListBox);
    holder->setObjectName(AName);
    auto* box = new QHBoxLayout(holder);
    box->setContentsMargins(0, 0, cItemRightMargin, 0);
    box->setSpacing(8);
    // Controls that keep to the side stay together at the right end of wide lists (see LayoutLists).
    if (std::all_of(AControls.begin(), AControls.end(), IsSided))
        box->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QWidget* control : AControls) {
        control->setParent(holder);
        // The row's text labels its controls for a screen reader.
        const auto* button = qobject_cast<QAbstractButton*>(control);
        if (control->accessibleName().isEmpty() && (!button || button->text().isEmpty())) {
            control->setAccessibleName(AText);
            control->setAccessibleDescription(ADetail);
        }
        if (IsSided(control))
            box->addWidget(control, 0, Qt::AlignRight);
        else
            box->addWidget(control, 1);
    }
    AListBox->setItemWidget(item, holder);
    return item;
}

QCheckBox* NewSettingsSwitch(QWidget* AOwner, const QString& AName)
{
    auto* sw = new QCheckBox(AOwner);
    sw->setObjectName(AName);
    sw->setProperty("styleLookup", QStringLiteral("switchstyle"));
    sw->setProperty("sided", true);
    return sw;
}

QSpinBox* NewSettingsSpin(QWidget* AOwner, const QString& AName, int AMinimum, int AMaximum)
{
    auto* spin = new QSpinBox(AOwner);
    spin->setObjectName(AName);
    spin->setRange(AMinimum, AMaximum);
    spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spin->setFixedWidth(cSpinWidth);
    spin->setProperty("sided", true);
    return spin;
}

/// A holder that keeps its control at the start of the room an edit would take.
QWidget* LeftAligned(QWidget* AControl, const QString& AName)
{
    auto* holder = new QWidget;
    holder->setObjectName(AName);
    auto* box = new QHBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    AControl->setParent(holder);
    box->addWidget(AControl);
    box->addStretch(1);
    return holder;
}

void LayoutSettingsListBox(QListWidget* AListBox)
{
    FormatListBox(AListBox);
    // Narrow lists put the controls below the text at its left; wide ones at the right end of the row.
    const bool narrow = AListBox->width() < cNarrowListBox;
    for (int row = 0; row < AListBox->count(); ++row) {
        QWidget* holder = AListBox->itemWidget(AListBox->item(row));
        QLayout* box = holder ? holder->layout() : nullptr;
        QSpacerItem* spacer = box && box->count() > 0 ? box->itemAt(0)->spacerItem() : nullptr;
        if (!spacer)
            continue;
        spacer->changeSize(0, 0, narrow ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Minimum);
        box->invalidate();
    }
}
