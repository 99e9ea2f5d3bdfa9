#pragma once

#include <QFileDialog>

/// The save dialog of the program: Qt's own dialog (the same on every desktop), which refuses a name that is
/// taken already while it is still open, so the user picks another one there; files are never overwritten.
class TSaveFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    TSaveFileDialog(QWidget* AParent, const QString& ACaption, const QString& AProposedPath, const QString& AFilter);

    /// Runs the dialog; the chosen path, or empty when the user cancelled.
    [[nodiscard]] static QString GetSaveFileName(QWidget* AParent, const QString& ACaption,
                                                 const QString& AProposedPath, const QString& AFilter);

    void accept() override;
};
