/*
 * Checks the debugger environment options against a registry file private to each test. With no
 * stored values Load keeps the defaults. Save writes exactly five values under a fixed key, Load
 * reads them back and notifies listeners once. An integer of 7 counts as true, and a string where
 * a number is expected leaves the default.
 */
#include "model/DebuggerOptions.h"

#include "util/registry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points ORVAL_REGISTRY_FILE into a fresh temporary directory before each test, so every test
// starts with no stored values.
class DebuggerOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test before the environment variable is set if the temporary directory could
        // not be made.
        ASSERT_TRUE(m_dir.isValid());
        qputenv("ORVAL_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry.json")).toUtf8());
    }
    QTemporaryDir m_dir;
};

TEST_F(DebuggerOptionsTest, DefaultsWithoutRegistryValues)
{
    TDebuggerEnvOptions options;
    options.Load();
    EXPECT_TRUE(options.ShowToolTip);
    EXPECT_EQ(options.ToolTipDelay, 500);
    EXPECT_TRUE(options.AllowSideEffects);
    EXPECT_EQ(options.EvaluateTimeOut, 4000);
    EXPECT_FALSE(options.AutoBreak);
}

TEST_F(DebuggerOptionsTest, SaveWritesAllFiveAndLoadReadsThemBack)
{
    TDebuggerEnvOptions options;
    options.ShowToolTip = false;
    options.ToolTipDelay = 1250;
    options.AllowSideEffects = false;
    options.EvaluateTimeOut = 1500;
    options.AutoBreak = true;
    ASSERT_TRUE(options.Save());
    const QString key = QStringLiteral("Software\\PelcoraSoft\\OrvalDebugger\\1.x\\Options\\Debugger");
    // One value per option, so any extra or missing name changes this count.
    EXPECT_EQ(TRegistry::valueNames(RegHive::CurrentUser, key).size(), 5);
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, key, "AutoBreak"), 1);
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, key, "EvaluateTimeOut"), 1500);

    TDebuggerEnvOptions again;
    // Counts notifications: loading five values must produce a single change notification, not one
    // per value.
    int changed = 0;
    struct Count {
        int* n;
        void On(TDebuggerEnvOptions*) { ++*n; }
    } counter{&changed};
    again.Listeners().AddListener<&Count::On>(&counter);
    again.Load();
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(again.ShowToolTip);
    EXPECT_EQ(again.ToolTipDelay, 1250);
    EXPECT_FALSE(again.AllowSideEffects);
    EXPECT_EQ(again.EvaluateTimeOut, 1500);
    EXPECT_TRUE(again.AutoBreak);
}

TEST_F(DebuggerOptionsTest, AnyNonZeroIsTrueAndAWrongTypeKeepsTheDefault)
{
    // Uses the key from the class itself, the same one Load reads.
    const QString key = TDebuggerEnvOptions::RegistryKey();
    TRegistry::writeInteger(RegHive::CurrentUser, key, "AutoBreak", 7);
    // A string where an integer is expected, to show that the type is checked rather than the text
    // converted.
    TRegistry::writeString(RegHive::CurrentUser, key, "EvaluateTimeOut", "soon");
    TDebuggerEnvOptions options;
    options.Load();
    EXPECT_TRUE(options.AutoBreak);
    EXPECT_EQ(options.EvaluateTimeOut, 4000);
}

}  // namespace
