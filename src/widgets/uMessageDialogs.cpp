/*
 * Every box goes through Execute, and every input query through InputBox. Each one either shows a
 * modal Qt dialog with German title and buttons, or, while the test seam is active, takes the next
 * queued answer instead. The seam is one static TSeam shared by all calls: SetNextAnswers and
 * SetNextInput switch it on, Execute and InputBox read it, and ResetTestSeam puts it back to its
 * defaults. Qt's button results become the mr constants, which the Confirm methods use to pick the
 * callback.
 */
#include "uMessageDialogs.h"

#include "core/uSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>

namespace {
// Active stops boxes from being shown; Answers is the queue of results, Input what InputBox gives
// on OK, and Shown every text the seam answered.
struct TSeam
{
    bool Active = false;
    QList<int> Answers;
    QString Input;
    QStringList Shown;
};

TSeam& Seam()
{
    // A function-local static, made on the first call and shared by every call after it.
    static TSeam seam;
    return seam;
}

int TakeAnswer(const QString& AMessage)
{
    TSeam& seam = Seam();
    seam.Shown.append(AMessage);
    // Example: after SetNextAnswers({mrNo}) the first box gets mrNo and every later one mrOk.
    return seam.Answers.isEmpty() ? mrOk : seam.Answers.takeFirst();
}

QMessageBox::Icon IconOf(TMsgDlgType AType)
{
    switch (AType) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// Any other value, including Cancel and a box closed without a button, counts as mrCancel.
int ModalResultOf(int AButton)
{
    switch (AButton) {
    case QMessageBox::Ok:
        return mrOk;
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    default:
        return mrCancel;
    }
}

// A box holds what a person reads; a longer text (an error page of a server) is cut, not laid out in full.
QString ShownText(const QString& AMessage)
{
    // Example: a text of 2500 characters shows its first 2000 followed by " …".
    constexpr qsizetype cMaxShown = 2000;
    return AMessage.size() <= cMaxShown ? AMessage : AMessage.left(cMaxShown) + QStringLiteral(" …");
}

const char* TitleOf(TMsgDlgType AType)
{
    switch (AType) {
    case TMsgDlgType::mtWarning:
        return "Warnung";
    case TMsgDlgType::mtError:
        return "Fehler";
    case TMsgDlgType::mtInformation:
        return "Information";
    case TMsgDlgType::mtConfirmation:
        return "Bestätigung";
    case TMsgDlgType::mtCustom:
        break;
    }
    return "Quenor";
}
} // namespace

int TMessageDialogs::Execute(const QString& AMessage, TMsgDlgType AType, QMessageBox::StandardButtons AButtons,
                             QMessageBox::StandardButton ADefault)
{
    // The seam records the full message, not the cut one.
    if (Seam().Active)
        return TakeAnswer(AMessage);

    QMessageBox box(IconOf(AType), QString::fromUtf8(TitleOf(AType)), ShownText(AMessage), AButtons,
                    QApplication::activeWindow());
    // Messages carry texts of the server: shown as they are, never as rich text with links and images.
    box.setTextFormat(Qt::PlainText);
    // German captions whatever translations are loaded.
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {{QMessageBox::Ok, "OK"},
                                                                            {QMessageBox::Cancel, "Abbrechen"},
                                                                            {QMessageBox::Yes, "Ja"},
                                                                            {QMessageBox::No, "Nein"}};
    for (const auto& [button, caption] : captions) {
        // Only buttons present in the box get a caption; box.button returns null for the others.
        if (QAbstractButton* b = box.button(button))
            b->setText(QString::fromUtf8(caption));
    }
    // Also the focus: a focused button takes Enter for itself, whatever the default is.
    if (box.button(ADefault) != nullptr)
        box.setDefaultButton(ADefault);
    return ModalResultOf(box.exec());
}

void TMessageDialogs::Info(const QString& AMessage)
{
    Execute(AMessage, TMsgDlgType::mtInformation, QMessageBox::Ok, QMessageBox::Ok);
}

void TMessageDialogs::Warn(const QString& AMessage)
{
    Execute(AMessage, TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok);
}

void TMessageDialogs::Error(const QString& AMessage)
{
    Execute(AMessage, TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok);
}

void TMessageDialogs::ConfirmYesNo(const QString& AMessage, TMsgDlgType AType, const TProc& AOnYes, const TProc& AOnNo,
                                   TDefaultAnswer ADefault)
{
    // daSafe makes No the default, so Enter declines.
    const int result = Execute(AMessage, AType, QMessageBox::Yes | QMessageBox::No,
                               ADefault == TDefaultAnswer::daSafe ? QMessageBox::No : QMessageBox::Yes);
    LogFmt("Dialog-Result: %d, Dialog: %s", result, qUtf8Printable(AMessage));
    // Every result but mrYes runs AOnNo. With the seam's empty queue, the answer is mrOk, which
    // also runs AOnNo.
    const TProc& proc = result == mrYes ? AOnYes : AOnNo;
    if (proc)
        proc();
}

void TMessageDialogs::ConfirmOkCancel(const QString& AMessage, TMsgDlgType AType, const TProc& AOnOk,
                                      const TProc& AOnCancel, TDefaultAnswer ADefault)
{
    const int result = Execute(AMessage, AType, QMessageBox::Ok | QMessageBox::Cancel,
                               ADefault == TDefaultAnswer::daSafe ? QMessageBox::Cancel : QMessageBox::Ok);
    LogFmt("Dialog-Result: %d, Dialog: %s", result, qUtf8Printable(AMessage));
    // Every result but mrOk runs AOnCancel.
    const TProc& proc = result == mrOk ? AOnOk : AOnCancel;
    if (proc)
        proc();
}

void TMessageDialogs::Custom(const QString& AMessage, TMsgDlgType AType, TDialogButtons AButtons,
                             const TCloseProc& AOnClose)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (AButtons == TDialogButtons::dbOkCancel)
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
    else if (AButtons == TDialogButtons::dbYesNo)
        buttons = QMessageBox::Yes | QMessageBox::No;
    // The result goes to AOnClose unchanged, so a Yes/No box yields mrYes or mrNo.
    const int result = Execute(AMessage, AType, buttons, QMessageBox::Ok);
    if (AOnClose)
        AOnClose(result);
}

void TMessageDialogs::InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault,
                               const TInputCloseProc& AOnClose)
{
    TSeam& seam = Seam();
    if (seam.Active) {
        // The prompt is recorded; OK gives the seam's Input, and any other answer gives ADefault.
        const int result = TakeAnswer(APrompt);
        if (AOnClose)
            AOnClose(result, result == mrOk ? seam.Input : ADefault);
        return;
    }
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(ACaption);
    dialog.setLabelText(APrompt);
    dialog.setTextValue(ADefault);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    // The entered text goes to AOnClose even on cancel.
    const int result = dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
    if (AOnClose)
        AOnClose(result, dialog.textValue());
}

void TMessageDialogs::SetNextAnswers(const QList<int>& AResults)
{
    Seam().Active = true;
    // Replaces any queued answers; the recorded texts are kept.
    Seam().Answers = AResults;
}

void TMessageDialogs::SetNextInput(const QString& AValue)
{
    Seam().Active = true;
    Seam().Input = AValue;
}

QStringList TMessageDialogs::ShownMessages()
{
    return Seam().Shown;
}

void TMessageDialogs::ResetTestSeam()
{
    // Restores every field: the seam goes off, and the queue, the input and the recorded texts are
    // emptied.
    Seam() = TSeam();
}
