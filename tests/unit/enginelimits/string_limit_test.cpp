// JScript strings have the same bound as VBScript's: past it every way of building a longer
// string fails with 14 "Out of string space" instead of growing until memory runs out.
// The bound is lowered here so that reaching it costs nothing.

#include "script/jscript/interp.h"

#include <gtest/gtest.h>

using namespace orval::script;

namespace {

// Runs `script` with strings limited to `limit` characters; the uncaught error, or 0.
ScriptError runLimited(const QString& script, qsizetype limit)
{
    js::Interp I;
    I.maxStringLength = limit;
    try {
        I.runGlobal(I.compile(script, QStringLiteral("limit.js"), QString(), js::ParseMode::Program));
    } catch (const js::JsThrow& t) {
        return I.toScriptError(t);
    }
    return ScriptError();
}

TEST(JScriptStringLimit, EveryWayOfGrowingAStringStopsAtTheLimit)
{
    const char* scripts[] = {
        "var x = 'ab'; for (var i = 0; i < 40; i++) x = x + x;",
        "var x = 'ab'; for (var i = 0; i < 40; i++) x += x;",
        "var x = 'ab'; for (var i = 0; i < 2000; i++) x += 'c';",
        "var x = 'ab'; for (var i = 0; i < 2000; i++) x += 7;",
        "var x = 'ab'; for (var i = 0; i < 40; i++) x = x + 1 + x;",
        "var x = 'ab'; for (var i = 0; i < 40; i++) x = x.concat(x);",
        "var a = []; a.length = 5000; var s = a.join('x');",
        "var s = new Array(300).join('xxxx');",
        "var s = 'abcd'.replace(/./g, new Array(300).join('y'));",
        "var s = 'abcd'.replace('b', new Array(1000).join('y'));",
        "var s = escape(new Array(300).join('\\u0101'));",
        "var s = encodeURIComponent(new Array(200).join('\\u0801'));",
        "var o = { toString: function () { return new Array(600).join('q'); } }; var s = o + o;",
    };
    for (const char* s : scripts) {
        SCOPED_TRACE(s);
        ScriptError e = runLimited(QString::fromLatin1(s), 1000);
        EXPECT_EQ(e.number, 14);
        EXPECT_EQ(e.description, QStringLiteral("Out of string space"));
    }
}

TEST(JScriptStringLimit, StringsUpToTheLimitAreBuiltAndTheErrorCanBeCaught)
{
    ScriptError e = runLimited(QStringLiteral("var x = new Array(1001).join('a'); x += ''; var y = x.substring(1) + 'b';\n"
                                              "try { x += 'c'; } catch (err) { throw new Error('caught ' + (err.number & 0xFFFF) + ' ' + x.length + ' ' + y.length); }"),
                               1000);
    EXPECT_EQ(e.description, QStringLiteral("caught 14 1000 1000"));
}

} // namespace
