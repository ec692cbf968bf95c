// Error objects and exceptions.
try { nosuch; } catch (e) { print(e instanceof Error, e.name, e.message, e.description, e.number, (e.number & 0xFFFF)); }
// expect: true TypeError 'nosuch' is undefined 'nosuch' is undefined -2146823279 5009
try { null.x; } catch (e) { print(e.message, e.number & 0xFFFF); } // expect: Object expected 5007
try { ({}).nope(); } catch (e) { print(e.message, e.number & 0xFFFF); } // expect: Object doesn't support this property or method 438
try { var n = 1; n(); } catch (e) { print(e.message, e.name); } // expect: Function expected TypeError
try { throw new Error("msg"); } catch (e) { print(e.message, e.description, e.number, String(e)); } // expect: msg msg 0 [object Error]
try { throw new Error(123, "with number"); } catch (e) { print(e.number, e.message); } // expect: 123 with number
try { throw new RangeError("r"); } catch (e) { print(e.name, e instanceof RangeError, e instanceof Error, e instanceof TypeError); }
// expect: RangeError true true false
try { throw { code: 7 }; } catch (e) { print(e.code); } // expect: 7
try { throw 42; } catch (e) { print(e + 1); } // expect: 43
try { eval("var = 1"); } catch (e) { print(e.name, e.message); } // expect: SyntaxError Expected identifier
try { decodeURI("%"); } catch (e) { print(e.name, e.number & 0xFFFF); } // expect: URIError 5025
try { [].length = -1; } catch (e) { print(e.name); } // expect: RangeError
try { (1).toString(1); } catch (e) { print(e.name); } // expect: RangeError
try { new (function () {}).x(); } catch (e) { print("caught", e.number & 0xFFFF); } // expect: caught 5002
function thrower() { throw new EvalError("deep"); }
function middle() { try { thrower(); } finally { print("middle finally"); } }
try { middle(); } catch (e) { print("outer", e.message, e.name); }
// expect: middle finally
// expect: outer deep EvalError
var log = [];
for (var i = 0; i < 3; i++) {
    try { if (i == 1) throw i; log.push("ok" + i); } catch (x) { log.push("c" + x); continue; } finally { log.push("f" + i); }
}
print(log.join()); // expect: ok0,f0,c1,f1,ok2,f2
try { try { throw 1; } catch (e) { throw e + 1; } } catch (e2) { print(e2); } // expect: 2
var err = new Error("x");
err.message = "changed";
print(err.toString(), Error.prototype.name, TypeError.prototype.name); // expect: [object Error] Error TypeError
function recurse() { recurse(); }
try { recurse(); } catch (e) { print(e.message); } // expect: Out of stack space
print("still running"); // expect: still running
// The errors JScript gives for misused built-ins.
function errOf(code) { try { eval(code); return "none"; } catch (e) { return e.name + " " + (e.number & 0xFFFF) + " " + e.message; } }
print(errOf("'a'.length()")); // expect: TypeError 5002 Function expected
print(errOf("({}).nothing()")); // expect: TypeError 438 Object doesn't support this property or method
print(errOf("Boolean.prototype.toString.call(1)")); // expect: TypeError 5010 Boolean expected
print(errOf("Enumerator.prototype.atEnd.call({})")); // expect: TypeError 5015 Enumerator object expected
print(errOf("VBArray.prototype.ubound.call({})")); // expect: TypeError 5013 VBArray expected
print(errOf("0a")); // expect: SyntaxError 1004 Expected ';'
print(errOf("l: { for (;;) { continue l; } }")); // expect: SyntaxError 1026 Label not found
print(errOf("l: for (var i = 0; i < 2; i++) { continue l; }")); // expect: none
print(Error.prototype.toString(), new TypeError("x").toString(), String(new Error("y"))); // expect: [object Error] [object Error] [object Error]
print((0.95).toFixed(1), (1.005).toFixed(2), (2.5).toFixed(0), (0.5).toFixed(0), (-1.45).toFixed(1)); // expect: 1.0 1.01 3 1 -1.5
