// Error objects and exceptions.
try { nosuch; } catch (e) { print(e instanceof Error, e.name, e.message, e.description, e.number, (e.number & 0xFFFF)); }
// expect: true TypeError 'nosuch' is undefined 'nosuch' is undefined -2146823279 5009
try { null.x; } catch (e) { print(e.message, e.number & 0xFFFF); } // expect: Object expected 5007
try { ({}).nope(); } catch (e) { print(e.message, e.number & 0xFFFF); } // expect: Object doesn't support this property or method 438
try { var n = 1; n(); } catch (e) { print(e.message, e.name); } // expect: Function expected TypeError
try { throw new Error("msg"); } catch (e) { print(e.message, e.description, e.number, String(e)); } // expect: msg msg 0 Error: msg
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
print(err.toString(), Error.prototype.name, TypeError.prototype.name); // expect: Error: changed Error TypeError
function recurse() { recurse(); }
try { recurse(); } catch (e) { print(e.message); } // expect: Out of stack space
print("still running"); // expect: still running
