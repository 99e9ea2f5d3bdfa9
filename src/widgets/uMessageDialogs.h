#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

/// Buttons of a custom message box.
enum class TDialogButtons
{
    dbOk,
    dbOkCancel,
    dbYesNo,
};

/// The kind of a message box; it chooses the icon.
enum class TMsgDlgType
{
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
    mtCustom,
};

/// Which answer of a question Enter gives: the button that is the default and has the focus.
enum class TDefaultAnswer
{
    /// "Ja" or "OK".
    daConfirm,
    /// "Nein" or "Abbrechen", for a question whose yes throws data away: Enter, Enter must not wipe anything.
    daSafe,
};

/// Modal results as the windows pass them on (OK 1, Cancel 2, Yes 6, No 7).
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

/// Every information, warning and error box and every yes/no or OK/cancel question of the program. German
/// buttons, OK (or Yes) as the default button unless a question asks for the safe answer.
///
/// Tests replace the boxes: after SetNextAnswers no box is shown; each call takes the next answer (or OK when
/// none is left) and records its text, which ShownMessages returns.
class TMessageDialogs
{
public:
    using TProc = std::function<void()>;
    using TCloseProc = std::function<void(int AModalResult)>;
    using TInputCloseProc = std::function<void(int AModalResult, const QString& AValue)>;

    static void Info(const QString& AMessage);
    static void Warn(const QString& AMessage);
    static void Error(const QString& AMessage);
    /// Yes runs AOnYes, any other answer AOnNo; either may be empty.
    static void ConfirmYesNo(const QString& AMessage, TMsgDlgType AType, const TProc& AOnYes, const TProc& AOnNo,
                             TDefaultAnswer ADefault = TDefaultAnswer::daConfirm);
    /// OK runs AOnOk, any other answer AOnCancel; either may be empty.
    static void ConfirmOkCancel(const QString& AMessage, TMsgDlgType AType, const TProc& AOnOk, const TProc& AOnCancel,
                                TDefaultAnswer ADefault = TDefaultAnswer::daConfirm);
    static void Custom(const QString& AMessage, TMsgDlgType AType, TDialogButtons AButtons, const TCloseProc& AOnClose);
    /// A one-line input query; AOnClose receives the result and the entered text.
    static void InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault,
                         const TInputCloseProc& AOnClose);

    // Test seam.
    /// From now on no box is shown: the next calls take these modal results in turn, then OK.
    static void SetNextAnswers(const QList<int>& AResults);
    /// The answer InputBox returns while the seam is active.
    static void SetNextInput(const QString& AValue);
    /// Texts of the boxes that the seam answered, oldest first.
    [[nodiscard]] static QStringList ShownMessages();
    /// Ends the seam: boxes are shown again, the recorded texts are forgotten.
    static void ResetTestSeam();

private:
    static int Execute(const QString& AMessage, TMsgDlgType AType, QMessageBox::StandardButtons AButtons,
                       QMessageBox::StandardButton ADefault);
};
