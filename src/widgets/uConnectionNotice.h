#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;
class TdmMain;

/// The one notice that the server cannot be reached: a bar in a window (the main window, an open dialog) that
/// stands while the dispatcher knows the server unreachable and goes when a request works again. It never
/// takes the focus or blocks the window, so that clicking around does not stack messages. Its tool tip holds
/// the technical text.
class TConnectionNotice : public QFrame
{
    Q_OBJECT

public:
    /// AOpenSettings opens the connection settings; without it the notice has no such button (in the settings
    /// themselves).
    TConnectionNotice(TdmMain& ADispatcher, std::function<void()> AOpenSettings, QWidget* AParent = nullptr);
    ~TConnectionNotice() override;

    [[nodiscard]] QString Text() const;
    void SetOpenSettings(std::function<void()> AOpenSettings);

private:
    void Update();

    TdmMain& FDispatcher;
    std::function<void()> FOpenSettings;
    QLabel* FLabel = nullptr;
    QPushButton* FBtnSettings = nullptr;
};
