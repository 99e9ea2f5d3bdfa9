#include "uPasswordEdit.h"

#include <QAbstractButton>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
/// Ctrl+H in a password edit works the eye button, which the Tab key skips.
class TShowPasswordKey : public QObject
{
public:
    TShowPasswordKey(QLineEdit* AEdit, QAbstractButton* AShow)
        : QObject(AEdit)
        , FShow(AShow)
    {
        AEdit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(AEvent);
            if (key->key() == Qt::Key_H && key->modifiers() == Qt::ControlModifier) {
                FShow->toggle();
                return true;
            }
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QAbstractButton* FShow;
};
} // namespace

// The resources of a static library are registered by hand; outside any namespace, where the macro declares.
static void InitPasswordEditResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(passwordedit);
        return true;
    }();
    Q_UNUSED(registered);
}

void ConnectPasswordEditButtons(QLineEdit* AEdit, QAbstractButton* AClear, QAbstractButton* AShow)
{
    InitPasswordEditResources();
    // The eye is drawn, so that it shows without a colour emoji font; the button keeps its text for screen readers.
    AShow->setIcon(QIcon(QStringLiteral(":/login/eye.svg")));
    // Their texts are symbols; a screen reader says what they do instead.
    AClear->setAccessibleName(QStringLiteral("Eingabe löschen"));
    AShow->setAccessibleName(QStringLiteral("Kennwort anzeigen"));
    AShow->setAccessibleDescription(QStringLiteral("Zeigt das Kennwort im Klartext, solange der Knopf gedrückt ist "
                                                   "(Strg+H im Eingabefeld)"));
    new TShowPasswordKey(AEdit, AShow);
    QObject::connect(AClear, &QAbstractButton::clicked, AEdit, [AEdit] {
        AEdit->clear();
        AEdit->setFocus();
    });
    QObject::connect(AShow, &QAbstractButton::toggled, AEdit, [AEdit, AShow](bool AChecked) {
        AEdit->setEchoMode(AChecked ? QLineEdit::Normal : QLineEdit::Password);
        AShow->setToolTip(AChecked ? QStringLiteral("Kennwort verbergen") : QStringLiteral("Kennwort anzeigen"));
    });
}
