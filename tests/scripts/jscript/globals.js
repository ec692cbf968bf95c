// Global functions and values.
print(encodeURIComponent("a b&c/d?é"), encodeURI("http://x.y/a b?q=1&r=é#h")); // expect: a%20b%26c%2Fd%3F%C3%A9 http://x.y/a%20b?q=1&r=%C3%A9#h
print(decodeURIComponent("a%20b%26%C3%A9"), decodeURI("a%20b%26"), decodeURI("%E2%82%AC")); // expect: a b&é a b%26 €
print(escape("a b+c/é€"), unescape("a%20b%u20AC%E9"), unescape("%zz")); // expect: a%20b+c/%E9%u20AC a b€é %zz
print(eval("1 + 2 * 3"), eval("var ev = 5; ev * 2"), ev, eval(), eval(42)); // expect: 7 10 5 undefined 42
function scoped() { var local = "in"; return eval("local + '!'"); }
print(scoped()); // expect: in!
function declares() { eval("var made = 1"); return typeof made; }
print(declares(), typeof made); // expect: number undefined
var indirect = eval;
var gv = "global";
function viaIndirect() { var gv = "local"; return indirect("gv"); }
print(viaIndirect()); // expect: global
print(ScriptEngine(), ScriptEngineMajorVersion() >= 5, typeof ScriptEngineBuildVersion()); // expect: JScript true number
print(typeof NaN, Infinity > 1e308, undefined === void 0); // expect: number true true
print(isNaN(parseInt("x")), parseInt("12", 3), parseInt("1e3"), parseFloat("1e3")); // expect: true 5 1 1000
CollectGarbage();
var x1 = 1, x2 = "2";
print(this.x1, this["x2"], typeof this.print); // expect: 1 2 function
print(delete x1, typeof x1); // expect: false number
implicit = 3;
print(delete implicit, typeof implicit); // expect: true undefined
