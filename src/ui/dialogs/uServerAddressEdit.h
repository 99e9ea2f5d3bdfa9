#pragma once

#include <QLineEdit>

class QCheckBox;

/// The server address of the settings ("editServerURL"): cleaned up while the user types, shown red while it
/// is no valid address, and given the secure scheme when the user leaves it without one. The HTTPS switch of
/// its row follows the scheme typed, and clicking the switch changes the scheme.
class TServerAddressEdit : public QLineEdit
{
    Q_OBJECT

public:
    TServerAddressEdit(QCheckBox* AHttpsSwitch, QWidget* AParent);

    /// A full match of an address with the scheme "http://" or "https://", ignoring case.
    [[nodiscard]] static bool IsValidUrl(const QString& AText);
    /// Lower case, every backslash a forward slash.
    [[nodiscard]] static QString CleanUpServerUrl(const QString& AText);

    /// The clean-up applied to the field; the cursor stays where it was.
    void ApplyServerUrlCleanUp();
    /// Leaving the field: clean-up, and the secure scheme in front of an address without one.
    void editServerURLExit();

protected:
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    void editServerURLTyping();
    void switchHttpsSwitch(bool AChecked);
    void ShowValidity();

    QCheckBox* const FSwitchHttps;
};
