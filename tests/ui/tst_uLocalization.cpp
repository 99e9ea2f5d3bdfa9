// Qt's own texts and the formats of dates and numbers are German, as the program sets them up at start.
#include "TestSupport.h"

#include "widgets/uLocalization.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

// The translations and the German default locale are set once for the whole suite. The old default
// is restored afterwards, so later suites in the same binary start with the locale they had.
class Localization : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Saved before SetGermanLocale changes the default.
        FOldLocale = QLocale();
        ASSERT_TRUE(InstallGermanTranslations(*QCoreApplication::instance()));
        SetGermanLocale();
    }

    static void TearDownTestSuite() { QLocale::setDefault(FOldLocale); }

    static inline QLocale FOldLocale;
};

struct TQtText
{
    const char* Name;
    std::function<QString()> Shown;
    const char* German;
};

// Lets gtest print a case by its name; the std::function member has no output of its own.
void PrintTo(const TQtText& AText, std::ostream* AOut)
{
    *AOut << AText.Name;
}

// Builds a button box holding only this standard button and returns the button's translated text.
QString ButtonText(QDialogButtonBox::StandardButton AButton)
{
    QDialogButtonBox box(AButton);
    return box.button(AButton)->text();
}

// The caller owns the menu from createStandardContextMenu, so unique_ptr deletes it; value() gives
// a null action for an index outside the list, which yields an empty string.
QString LineEditMenuText(int AIndex)
{
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    return menu->actions().value(AIndex) ? menu->actions().value(AIndex)->text() : QString();
}

const TQtText cQtTexts[] = {
    {"CancelButton", [] { return ButtonText(QDialogButtonBox::Cancel); }, "Abbrechen"},
    {"CloseButton", [] { return ButtonText(QDialogButtonBox::Close); }, "Schlie\u00dfen"},
    {"YesButton", [] { return ButtonText(QDialogButtonBox::Yes); }, "&Ja"},
    {"UndoInContextMenu", [] { return LineEditMenuText(0); }, "&R\u00fcckg\u00e4ngig\tStrg+Z"},
    {"KeyNames", [] { return QKeySequence(Qt::CTRL | Qt::Key_PageUp).toString(QKeySequence::NativeText); },
     "Strg+Bild aufw\u00e4rts"},
};

// Derives from the Localization fixture so that the parametrised cases share its suite setup and
// teardown.
class QtTexts : public Localization, public testing::WithParamInterface<TQtText>
{
};

TEST_P(QtTexts, AreGerman)
{
    EXPECT_EQ(GetParam().Shown(), QString::fromUtf8(GetParam().German));
}

INSTANTIATE_TEST_SUITE_P(Widgets, QtTexts, testing::ValuesIn(cQtTexts),
                         [](const testing::TestParamInfo<TQtText>& AInfo) { return AInfo.param.Name; });

// German short dates use two-digit years, numbers use a dot for thousands and a comma for
// decimals, and day 1 is Monday.
TEST_F(Localization, DatesAndNumbersAreGerman)
{
    const QLocale locale;
    EXPECT_EQ(locale.toString(QDate(2026, 3, 5), QLocale::ShortFormat), QStringLiteral("05.03.26"));
    EXPECT_EQ(locale.toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
    EXPECT_EQ(locale.dayName(1), QStringLiteral("Montag"));
}

} // namespace
