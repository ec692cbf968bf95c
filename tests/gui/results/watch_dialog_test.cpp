// The watch properties dialog as the user fills it: the display suffix is built from the
// format choice and read back into the controls, and blanks or bad digits keep it open.

#include "model/WatchItems.h"
#include "ui/dialogs/frmWatchItemProp.h"
#include "ui/windows/frmWatches.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds the dialog around a new work copy of a watch and loads the controls from it. Message
// boxes go into messages, so validation can be asserted without a modal box.
struct DialogUnderTest {
    DialogUnderTest(const QString& expression)
    {
        // The hook is set before LoadControls or OK can run, so no test blocks on a real box.
        dialog.showMessage = [this](const QString& m) { messages << m; };
        // The second argument is the enabled flag, as TheDialogKeepsTheEnabledFlag shows by
        // passing false.
        dialog.WorkCopy = std::make_unique<TWatchItem>(expression, true);
        dialog.LoadControls();
    }
    // Types into the controls as a user does, then presses OK.
    void fill(const QString& expression, int format, const QString& digits)
    {
        dialog.txtExpr->setFocus();
        // Selecting everything first makes the typed text replace what LoadControls put in the
        // box.
        dialog.txtExpr->lineEdit()->selectAll();
        QTest::keyClicks(dialog.txtExpr->lineEdit(), expression);
        // keyClicks with an empty string types nothing, so an empty expression needs an explicit
        // clear.
        if (expression.isEmpty())
            dialog.txtExpr->lineEdit()->clear();
        QTest::mouseClick(dialog.FormatButtons[format], Qt::LeftButton);
        // Digits are typed only when the box is enabled. After format button 1 it is disabled, so
        // that case's digits are never entered.
        if (dialog.txtDigits->isEnabled()) {
            dialog.txtDigits->clear();
            QTest::keyClicks(dialog.txtDigits, digits);
        }
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    }
    TfrmWatchItemProp dialog;
    QStringList messages;
};

}  // namespace

TEST(WatchDialog, FormatChoicesBuildTheSuffix)
{
    // Format 1 stores ",h" and format 2 stores ",f" plus a nonzero count ("0" and blank give a
    // bare ",f"). Blanks around the text are trimmed. A typed suffix beats the button and is
    // stored lowercase (",F4" becomes ",f4"). A comma inside parentheses is not a suffix.
    struct Case {
        const char* typed;
        int format;
        const char* digits;
        const char* stored;
    } cases[] = {
        {"x", 1, "", "x,h"},
        {"x", 2, "3", "x,f3"},
        {"x", 2, "", "x,f"},
        {"x", 2, "0", "x,f"},
        {"x", 0, "", "x"},
        {"  y  ", 0, "", "y"},
        {"x,h", 0, "", "x,h"},  // a suffix typed into the box wins over the choice
        {"x,f", 0, "", "x,f"},
        {"x,F4", 1, "", "x,f4"},
        {"f(a,b)", 0, "", "f(a,b)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from an empty work copy, so nothing carries over from the previous
        // case.
        DialogUnderTest t(QString{});
        t.fill(QString::fromUtf8(c.typed), c.format, QString::fromUtf8(c.digits));
        EXPECT_TRUE(t.messages.isEmpty());
        EXPECT_EQ(t.dialog.result(), QDialog::Accepted);
        EXPECT_EQ(t.dialog.WorkCopy->Expression(), QString::fromUtf8(c.stored));
    }
}

TEST(WatchDialog, OpeningAWatchShowsItsParts)
{
    // Loading splits the stored expression into the shown text, the checked button and the digits.
    // The digits box is enabled only for format 2.
    struct Case {
        const char* expression;
        const char* shown;
        int format;
        const char* digits;
        bool digitsEnabled;
    } cases[] = {
        {"x,f3", "x", 2, "3", true},
        {"x,h", "x", 1, "", false},
        {"x", "x", 0, "", false},
        // A bare ",f" reads back without the default count, so OK keeps it bare.
        {"x,f", "x", 2, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        DialogUnderTest t(QString::fromUtf8(c.expression));
        EXPECT_EQ(t.dialog.txtExpr->currentText(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(t.dialog.FormatButtons[c.format]->isChecked());
        EXPECT_EQ(t.dialog.txtDigits->text(), QString::fromUtf8(c.digits));
        EXPECT_EQ(t.dialog.txtDigits->isEnabled(), c.digitsEnabled);
        // OK without touching anything gives the same expression back.
        QTest::mouseClick(t.dialog.btnOk, Qt::LeftButton);
        EXPECT_EQ(t.dialog.WorkCopy->Expression(), QString::fromUtf8(c.expression));
    }
}

TEST(WatchDialog, BlankExpressionOrBadDigitsKeepTheDialogOpen)
{
    {
        DialogUnderTest t(QStringLiteral("x"));
        // Trimming leaves nothing, so OK refuses with a message.
        t.dialog.txtExpr->setEditText(QStringLiteral("   "));
        QTest::mouseClick(t.dialog.btnOk, Qt::LeftButton);
        EXPECT_EQ(t.messages, QStringList{"No expression entered"});
        EXPECT_NE(t.dialog.result(), QDialog::Accepted);
        // A refused OK leaves the work copy's expression as it was.
        EXPECT_EQ(t.dialog.WorkCopy->Expression(), "x");
    }
    {
        DialogUnderTest t(QStringLiteral("x"));
        t.fill(QStringLiteral("x"), 2, QStringLiteral("3a"));
        ASSERT_EQ(t.messages.size(), 1);
        // The message quotes the rejected digits back to the user.
        EXPECT_TRUE(t.messages[0].contains("3a"));
        EXPECT_NE(t.dialog.result(), QDialog::Accepted);
    }
}

TEST(WatchDialog, TheDialogKeepsTheEnabledFlag)
{
    TWatchItem disabled(QStringLiteral("x"), false);
    DialogUnderTest t(QStringLiteral("x"));
    // Assign changes only the work copy, so LoadControls is called again to move the flag into the
    // check box.
    t.dialog.WorkCopy->Assign(disabled);
    t.dialog.LoadControls();
    EXPECT_FALSE(t.dialog.chkEnabled->isChecked());
    // One click turns the unchecked box on, and OK stores that in the work copy.
    QTest::mouseClick(t.dialog.chkEnabled, Qt::LeftButton);
    QTest::mouseClick(t.dialog.btnOk, Qt::LeftButton);
    EXPECT_TRUE(t.dialog.WorkCopy->Enabled());
}

TEST(WatchValueFormat, SuffixesFormatPlainNumbersOnly)
{
    // "Long" gives "&H" in 32 bits (-1 is &HFFFFFFFF), "Integer" in 16 bits (&HFFFF), and "Number"
    // gives "0x" with its sign kept (-16 is -0x10). Strings, "1.5" and errors stay as they are.
    // ",f3" turns 3.14159 into 3.14 and a bare ",f" leaves it unchanged.
    struct Case {
        const char* expression;
        const char* value;
        const char* type;
        const char* shown;
    } cases[] = {
        {"n,h", "255", "Long", "&HFF"},
        {"n,h", "-1", "Long", "&HFFFFFFFF"},
        {"n,h", "-1", "Integer", "&HFFFF"},
        {"n,h", "255", "Number", "0xFF"},
        {"n,h", "-16", "Number", "-0x10"},
        {"s,h", "\"abc\"", "String", "\"abc\""},
        {"n,h", "1.5", "Double", "1.5"},
        {"d,f3", "3.14159", "Double", "3.14"},
        {"d,f", "3.14159", "Double", "3.14159"},
        {"e,h", "Object doesn't support this property or method", "Error",
         "Object doesn't support this property or method"},
        {"n", "255", "Long", "255"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatWatchValue(QString::fromUtf8(c.expression), QString::fromUtf8(c.value), QString::fromUtf8(c.type)),
                  QString::fromUtf8(c.shown))
            << c.expression << " " << c.value;
}
