#include "uSaveFileDialog.h"

#include "uMessageDialogs.h"

#include <QFileInfo>

TSaveFileDialog::TSaveFileDialog(QWidget* AParent, const QString& ACaption, const QString& AProposedPath,
                                 const QString& AFilter)
    : QFileDialog(AParent, ACaption, QFileInfo(AProposedPath).absolutePath(), AFilter)
{
    setObjectName(QStringLiteral("dlgSaveFile"));
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The desktop's own dialog would close before the name can be checked.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontConfirmOverwrite);
    selectFile(QFileInfo(AProposedPath).fileName());
}

QString TSaveFileDialog::GetSaveFileName(QWidget* AParent, const QString& ACaption, const QString& AProposedPath,
                                         const QString& AFilter)
{
    TSaveFileDialog dialog(AParent, ACaption, AProposedPath, AFilter);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void TSaveFileDialog::accept()
{
    const QFileInfo chosen(selectedFiles().value(0));
    // A folder is entered, as the dialog does; only a file that exists is refused.
    if (chosen.exists() && !chosen.isDir()) {
        TMessageDialogs::Error(QStringLiteral("Die Datei \"%1\" gibt es schon. Bitte wählen Sie einen anderen Namen.")
                                   .arg(chosen.fileName()));
        return;
    }
    QFileDialog::accept();
}
