// `WSH` is another name of the WScript object, in both languages.

#include "hosttestsupport.h"

#include <gtest/gtest.h>

using namespace hosttest;

TEST(ScriptGlobals, WshIsTheWScriptObject)
{
    Sandbox box;
    // Echo joins its arguments with one space, so "True" and the JScript "true" below are each
    // language's own spelling of the same identity check.
    const QString vbs = box.writeScript("wsh.vbs", "WSH.Echo \"vbs\", WSH Is WScript, WSH.ScriptName\n");
    RunResult r = runCscript(box, {"//Nologo", vbs});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "vbs True wsh.vbs\n");

    const QString js = box.writeScript("wsh.js", "WSH.Echo('js', String(WSH === WScript), WSH.ScriptName);\n");
    r = runCscript(box, {"//Nologo", js});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "js true wsh.js\n");
}
