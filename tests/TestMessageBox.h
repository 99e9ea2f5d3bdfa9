#pragma once

#include "widgets/uMessageDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

/// How the user ends a real message box.
enum class TBoxAnswer
{
    /// Enter, typed into whatever has the keyboard focus in the box.
    baEnter,
    /// Escape, the same way.
    baEscape,
    /// The window's close box.
    baCloseBox,
};

inline const char* BoxAnswerName(TBoxAnswer AAnswer)
{
    switch (AAnswer) {
    case TBoxAnswer::baEnter:
        return "Enter";
    case TBoxAnswer::baEscape:
        return "Escape";
    case TBoxAnswer::baCloseBox:
        return "CloseBox";
    }
    return "";
}

/// Answers the next real QMessageBox the program opens as a user would, and notes what the box offered: its
/// text and the captions of its default button and of the button with the focus. The message boxes' test seam
/// must be off, or no box appears; once the box is answered the seam takes over again, so that a box the
/// answer leads to (when a test fails) cannot hold the test.
class TRealBoxAnswerer : public QObject
{
public:
    explicit TRealBoxAnswerer(TBoxAnswer AAnswer)
        : FAnswer(AAnswer)
    {
        FTimer.setInterval(10);
        connect(&FTimer, &QTimer::timeout, this, &TRealBoxAnswerer::Poll);
        FTimer.start();
    }

    /// A box was shown and the answer ended it.
    [[nodiscard]] bool Answered() const { return FAnswered; }
    [[nodiscard]] const QString& Text() const { return FText; }
    /// How the box took its text (rich text shows markup as formatting, links as links).
    [[nodiscard]] Qt::TextFormat TextFormat() const { return FTextFormat; }
    [[nodiscard]] const QString& DefaultButton() const { return FDefaultButton; }
    [[nodiscard]] const QString& FocusButton() const { return FFocusButton; }

private:
    static constexpr int cWaitMs = 5000;

    void Poll()
    {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        FTimer.stop();
        FText = box->text();
        FTextFormat = box->textFormat();
        FDefaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        // The keys go where the window sends them once it is active: to its focus widget.
        QWidget* focus = box->focusWidget();
        auto* focusButton = qobject_cast<QAbstractButton*>(focus);
        FFocusButton = focusButton ? focusButton->text() : QString();
        QWidget* target = focus ? focus : box.data();
        switch (FAnswer) {
        case TBoxAnswer::baEnter:
            QTest::keyClick(target, Qt::Key_Return);
            break;
        case TBoxAnswer::baEscape:
            QTest::keyClick(target, Qt::Key_Escape);
            break;
        case TBoxAnswer::baCloseBox:
            box->close();
            break;
        }
        FAnswered = QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, cWaitMs);
        // A box the answer did not end would hold the test forever.
        if (!FAnswered && box)
            box->done(QMessageBox::NoButton);
        TMessageDialogs::SetNextAnswers({});
    }

    TBoxAnswer FAnswer;
    QTimer FTimer;
    bool FAnswered = false;
    QString FText;
    Qt::TextFormat FTextFormat = Qt::AutoText;
    QString FDefaultButton;
    QString FFocusButton;
};
