#pragma once

class QAbstractButton;
class QLineEdit;

/// Puts the clear ("x") and show ("👁") buttons beside a password edit to work; Ctrl+H in the edit works the
/// show button, which the Tab key skips.
void ConnectPasswordEditButtons(QLineEdit* AEdit, QAbstractButton* AClear, QAbstractButton* AShow);
