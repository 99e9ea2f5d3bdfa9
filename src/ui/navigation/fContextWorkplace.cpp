/*
 * Fills the data area with a fixed rich-text label that tells where the data of the workflow,
 * filing-plan and contacts contexts can be found. The label has a single navigation item that
 * shows it, and that item is selected from the start.
 */
#include "fContextWorkplace.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>

TfrmContextWorkplace::TfrmContextWorkplace(const TWindowServices& AServices, QWidget* AParent)
    : TfrmContextBase(AServices, AParent)
    , FOverview(new QLabel(DataArea()))
{
    setObjectName(QStringLiteral("frmContextWorkplace"));
    FOverview->setObjectName(QStringLiteral("lblWorkplaceOverview"));
    FOverview->setTextFormat(Qt::RichText);
    FOverview->setWordWrap(true);
    FOverview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FOverview->setContentsMargins(20, 20, 20, 20);
    FOverview->setText(QStringLiteral(
        "<p><b>Arbeitsplatz</b></p>"
        "<p>Der Arbeitsplatz enthält noch keine eigenen Listen. Ihre Daten finden Sie in den anderen Bereichen:</p>"
        "<p><b>Workflow</b> (Strg+2): Posteingang, In Bearbeitung, offene Wiedervorlagen und die von Ihnen "
        "gestarteten Workflows.</p>"
        "<p><b>Aktenplan</b> (Strg+3): Suche, Favoriten, zuletzt verwendete Einträge und Aktenzeichen.</p>"
        "<p><b>Kontakte</b> (Strg+4): Suche, Favoriten, zuletzt verwendete Kontakte, Kategorien und die "
        "Adressbuch-Synchronisierung.</p>"));
    // The data area must already have a layout here; layout() is used without a check.
    DataArea()->layout()->addWidget(FOverview);
    QListWidgetItem* item = AddNavigationItem(QStringLiteral("lbiOverview"), QStringLiteral("Übersicht"), 1,
                                              [this](QListWidgetItem*) { FOverview->show(); });
    // Pre-selects the single item so the menu does not start with nothing chosen.
    MenuListBox()->setCurrentItem(item);
}
