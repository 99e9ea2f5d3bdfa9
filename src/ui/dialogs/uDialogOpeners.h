#pragma once

#include "uFMXUIListener.h"

/// Installs the object dialogs, the e-mail/telephone selection and the warning box behind the openers of
/// uFMXUIListener, the folder and category selections behind the context views' choices, the settings dialog
/// behind the main menu, and the closing of every dialog before a reset. Called once at start-up, before any list can be clicked.
void InstallDialogOpeners();

/// The document dialog lives with the document functions; they install how it is opened here.
using TDocumentDialogShowProc = std::function<void(QWidget* AOwner, int32_t ABoldId, const QList<int32_t>& ABoldIdList,
                                                   const TCloseDialogProc& ACallback)>;
void SetDocumentDialogShowProc(TDocumentDialogShowProc AProc);
