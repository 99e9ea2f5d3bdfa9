#include "uServerAddressEdit.h"

#include "core/uSupport.h"

#include <QCheckBox>

#include <algorithm>

namespace {
const QString cUrlPattern =
    QStringLiteral(R"(^((http|https):\/\/[\w\-_]+(\.[\w\-_]+)?([\w\-\.,@?^=%&amp;:/~\+#]*[\w\-\@?^=%&amp;/~\+#])?)$)");
const QString cHttp = QStringLiteral("http://");
const QString cHttps = QStringLiteral("https://");
} // namespace

TServerAddressEdit::TServerAddressEdit(QCheckBox* AHttpsSwitch, QWidget* AParent)
    : QLineEdit(AParent)
    , FSwitchHttps(AHttpsSwitch)
{
    setObjectName(QStringLiteral("editServerURL"));
    setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    connect(this, &QLineEdit::textEdited, this, &TServerAddressEdit::editServerURLTyping);
    connect(this, &QLineEdit::textChanged, this, &TServerAddressEdit::ShowValidity);
    connect(FSwitchHttps, &QCheckBox::clicked, this, &TServerAddressEdit::switchHttpsSwitch);
}

bool TServerAddressEdit::IsValidUrl(const QString& AText)
{
    return RegexMatch(AText, cUrlPattern, true);
}

QString TServerAddressEdit::CleanUpServerUrl(const QString& AText)
{
    QString text = AText.toLower();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

void TServerAddressEdit::ApplyServerUrlCleanUp()
{
    const QString current = text();
    const QString cleaned = CleanUpServerUrl(current);
    if (cleaned == current)
        return;
    // setText puts the cursor at the end, so its old place is restored; the clamp covers a text
    // that lowercasing has made shorter than the old cursor position.
    const int cursor = cursorPosition();
    setText(cleaned);
    setCursorPosition(std::min(cursor, static_cast<int>(cleaned.size())));
}

void TServerAddressEdit::editServerURLTyping()
{
    // textEdited comes only from the user, so the setText of the clean-up does not re-enter here;
    // setChecked does not emit clicked, so switchHttpsSwitch is not triggered either.
    FSwitchHttps->setChecked(text().toLower().startsWith(cHttps));
    if (!isReadOnly())
        ApplyServerUrlCleanUp();
}

void TServerAddressEdit::editServerURLExit()
{
    ApplyServerUrlCleanUp();
    const QString current = text();
    if (!current.isEmpty() && !current.startsWith(cHttp) && !current.startsWith(cHttps)) {
        setText(cHttps + current);
        FSwitchHttps->setChecked(text().startsWith(cHttps));
    }
}

void TServerAddressEdit::switchHttpsSwitch(bool AChecked)
{
    QString address = text().toLower();
    const QString& from = AChecked ? cHttp : cHttps;
    const QString& to = AChecked ? cHttps : cHttp;
    const qsizetype at = address.indexOf(from);
    if (at < 0)
        return;
    address.replace(at, from.size(), to);
    setText(address);
}

void TServerAddressEdit::ShowValidity()
{
    // The address shows red while it is no valid address.
    const bool valid = IsValidUrl(text());
    // The dynamic property carries the result for code that reads it by name.
    setProperty("urlValid", valid);
    setStyleSheet(valid ? QString() : QStringLiteral("QLineEdit { color: #FF0000; }"));
}

void TServerAddressEdit::focusOutEvent(QFocusEvent* AEvent)
{
    // The clean-up and the scheme come before the base handler ends the editing.
    editServerURLExit();
    QLineEdit::focusOutEvent(AEvent);
}
