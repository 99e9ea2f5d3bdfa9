#pragma once

#include <QObject>
#include <QPalette>
#include <QString>

class QWidget;

/// The two looks of the program: "Sterling", the full style, and "Default", a minimal one that follows the
/// desktop's palette. Both are Qt style sheets in the resources; widgets choose a look by the dynamic
/// property `styleLookup` ("detailstoolbutton", "toolbuttonleft", ...) the sheets select on.
class TdmStyle : public QObject
{
    Q_OBJECT

public:
    explicit TdmStyle(QObject* AOwner = nullptr);
    ~TdmStyle() override;

    /// Puts the full style (AUseStyle true) or the minimal one in force application-wide and marks the form
    /// with it. Switches nothing that is already in the wanted state.
    void SetStyle(QWidget* AForm, bool AUseStyle);

    /// "Sterling" or "Default": the style in force; "Default" before the first SetStyle.
    [[nodiscard]] QString StyleName() const;
    [[nodiscard]] bool UsesSterling() const { return FSterling; }
    /// "Sterling" or "Default": the style the widget's window was marked with by SetStyle.
    [[nodiscard]] static QString StyleNameOf(const QWidget* AWidget);
    /// The text of the style sheet of either style.
    [[nodiscard]] static QString StyleSheet(bool ASterling);

    /// Gives the widget the look of the name and applies it at once.
    static void SetStyleLookup(QWidget* AWidget, const QString& AStyleLookup);
    [[nodiscard]] static QString StyleLookup(const QWidget* AWidget);

private:
    bool FApplied = false;
    bool FSterling = false;
    QPalette FDesktopPalette;
};
