// The IE Options switches: what the stored value shows when the submenu opens, and what a
// click on the item writes.

#include "OpenRunFixture.h"
#include "shell/HostSettings.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <optional>
#include <variant>

namespace {

// Registry paths under the current user that the IE Options switches read and write; the lockdown
// key nests under Main.
const QString kMain = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main");
const QString kLockdown = kMain + QStringLiteral("\\FeatureControl\\FEATURE_LOCALMACHINE_LOCKDOWN");

// Missing, a string or an integer.
using Stored = std::variant<std::monostate, QString, qint32>;

// One parameter row: the caption to click, the registry key and value behind it, what to store
// first, the check state expected once the submenu opens, and what the value must hold after one
// click; label names the generated test.
struct SwitchCase {
    const char* label;
    const char* menuCaption;
    QString key;
    QString value;
    Stored before;
    bool checkedAfterOpen;
    Stored afterClick;
};

// Gives monostate when the value is absent, qint32 when its registry type is Integer, and a string
// for any other type.
Stored readStored(const QString& key, const QString& value)
{
    if (!TRegistry::valueExists(RegHive::CurrentUser, key, value))
        return {};
    if (TRegistry::valueType(RegHive::CurrentUser, key, value) == RegValueType::Integer)
        return TRegistry::readInteger(RegHive::CurrentUser, key, value);
    return TRegistry::readString(RegHive::CurrentUser, key, value);
}

// A monostate writes nothing, so a case whose before is missing depends on SetUp having deleted
// the Internet Explorer key.
void writeStored(const QString& key, const QString& value, const Stored& stored)
{
    if (auto* s = std::get_if<QString>(&stored))
        TRegistry::writeString(RegHive::CurrentUser, key, value, *s);
    else if (auto* i = std::get_if<qint32>(&stored))
        TRegistry::writeInteger(RegHive::CurrentUser, key, value, *i);
}

// Renders a string in quotes, an integer bare and an absent value as missing, so the string "1"
// and the integer 1 compare unequal and failures print readably.
std::string show(const Stored& s)
{
    if (auto* t = std::get_if<QString>(&s))
        return "\"" + t->toStdString() + "\"";
    if (auto* i = std::get_if<qint32>(&s))
        return std::to_string(*i);
    return "missing";
}

class HostSwitch : public OpenRunFixture, public ::testing::WithParamInterface<SwitchCase> {
protected:
    // Waits up to 5000 ms for the menu to show and returns it even if it never does, leaving the
    // failed EXPECT to report that.
    QMenu* openSubmenu()
    {
        QMenu* menu = window->HostSettingsMenu->IEOptionsSubItem;
        menu->popup(QPoint(0, 0));
        EXPECT_TRUE(waitFor([&] { return menu->isVisible(); }, 5000));
        return menu;
    }
    // Matches the caption exactly, trailing blank included, as the lockdown caption in kCases has
    // one; returns null when no action has that text.
    QAction* item(QMenu* menu, const char* caption)
    {
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(caption))
                return a;
        return nullptr;
    }
};

TEST_P(HostSwitch, ShowsAndWritesTheStoredValue)
{
    const SwitchCase& c = GetParam();
    // Stores the before value, opens the submenu, checks the shown state, clicks the item's centre
    // inside the menu, then compares the stored value through show so type and content must both
    // match.
    writeStored(c.key, c.value, c.before);

    QMenu* menu = openSubmenu();
    QAction* a = item(menu, c.menuCaption);
    ASSERT_NE(a, nullptr) << c.menuCaption;
    EXPECT_EQ(a->isChecked(), c.checkedAfterOpen);

    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    EXPECT_EQ(a->isChecked(), !c.checkedAfterOpen);
    EXPECT_EQ(show(readStored(c.key, c.value)), show(c.afterClick));
}

// The rows expect "YES" in capitals to show unchecked, a missing lockdown value to show unchecked
// and stay missing after a click, and lockdown 1 to show unchecked while 0 shows checked, so the
// Allow item is the inverse of the stored number.
const SwitchCase kCases[] = {
    {"OtherMissing", "Disable Script Debugger (other)", kMain, "Disable Script Debugger", {}, false, QString("yes")},
    {"OtherYes", "Disable Script Debugger (other)", kMain, "Disable Script Debugger", QString("yes"), true, QString("no")},
    {"OtherCapitalYes", "Disable Script Debugger (other)", kMain, "Disable Script Debugger", QString("YES"), false,
     QString("yes")},
    {"OtherNo", "Disable Script Debugger (other)", kMain, "Disable Script Debugger", QString("no"), false, QString("yes")},
    {"IEMissing", "Disable Script Debugger (IE, need to restart IE)", kMain, "DisableScriptDebuggerIE", {}, false,
     QString("yes")},
    {"IEYes", "Disable Script Debugger (IE, need to restart IE)", kMain, "DisableScriptDebuggerIE", QString("yes"), true,
     QString("no")},
    {"LocalMissing", "Allow active content to run in files on My Computer ", kLockdown, "iexplore.exe", {}, false, {}},
    {"LocalBlocked", "Allow active content to run in files on My Computer ", kLockdown, "iexplore.exe", qint32(1), false,
     qint32(0)},
    {"LocalAllowed", "Allow active content to run in files on My Computer ", kLockdown, "iexplore.exe", qint32(0), true,
     qint32(1)},
};

// Each instance is named by its label, e.g.
// Switches/HostSwitch.ShowsAndWritesTheStoredValue/OtherYes.
INSTANTIATE_TEST_SUITE_P(Switches, HostSwitch, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Reuses HostSwitch's helpers for TEST_F tests that never call GetParam.
class HostSwitchSequence : public HostSwitch {};

TEST_F(HostSwitchSequence, MissingValuesAndTheSecondClick)
{
    // A missing lockdown value already means "allowed": the first click writes nothing, the
    // second blocks.
    QAction* local = window->HostSettingsMenu->AllowLocalActiveContentAction;
    local->trigger();
    EXPECT_TRUE(local->isChecked());
    EXPECT_EQ(show(readStored(kLockdown, "iexplore.exe")), "missing");
    local->trigger();
    EXPECT_EQ(show(readStored(kLockdown, "iexplore.exe")), "1");

    // Turning a debugger switch off while its value is missing writes nothing.
    TRegistry::writeString(RegHive::CurrentUser, kMain, "Disable Script Debugger", "yes");
    // Opening and hiding the submenu loads the just-written "yes" into the check; deleting the
    // value afterwards makes the trigger act on a missing value while the item still shows
    // checked.
    openSubmenu()->hide();
    QAction* other = window->HostSettingsMenu->DisableScriptDebuggerAction;
    ASSERT_TRUE(other->isChecked());
    TRegistry::deleteValue(RegHive::CurrentUser, kMain, "Disable Script Debugger");
    other->trigger();
    EXPECT_FALSE(other->isChecked());
    EXPECT_EQ(show(readStored(kMain, "Disable Script Debugger")), "missing");
}

TEST_F(HostSwitchSequence, SubmenuSitsInOptionsAndOnItsBar)
{
    QMenu* options = window->menuBar()->findChild<QMenu*>(QStringLiteral("OptionsMenu"));
    ASSERT_NE(options, nullptr);
    ASSERT_FALSE(options->actions().isEmpty());
    // The submenu is reached as the menu() of the Options menu's last action.
    EXPECT_EQ(options->actions().last()->menu(), window->HostSettingsMenu->IEOptionsSubItem);
    EXPECT_EQ(options->actions().last()->text(), QStringLiteral("IE Options"));

    QToolBar* bar = window->findChild<QToolBar*>(QStringLiteral("IEOptionsBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("IE Options"));
    auto* button = bar->findChild<QToolButton*>(QStringLiteral("IEOptionsButton"));
    ASSERT_NE(button, nullptr);
    // The bar's button drops down the same QMenu object as the Options entry, so both show the
    // same checks.
    EXPECT_EQ(button->menu(), window->HostSettingsMenu->IEOptionsSubItem);
    EXPECT_EQ(window->HostSettingsMenu->DisableScriptDebuggerIEAction->text(),
              QStringLiteral("Disable Script Debugger (Internet Explorer, need to restart IE)"));
}

} // namespace
