// Constructs the language accepts that scripts in the wild use: each must compile and run.
function () { print("never called"); }
print("anonymous statement ok"); // expect: anonymous statement ok

// Assigning to a call result sets a host object's member; on script values it fails at run time.
var d = new ActiveXObject("Scripting.Dictionary");
d.Add("k", 1);
d.Item("k") = 5;
d("j") = 7;
print(d.Item("k"), d.Item("j"), d.Count); // expect: 5 7 2
var calls = 0;
function f() { calls++; return {}; }
try {
    f() = 3;
} catch (e) {
    print(calls, e.number & 0xFFFF, e.name); // expect: 1 5008 ReferenceError
}
if (false) { f() = 1; }
print("compiled"); // expect: compiled

// A named function expression is also declared in the enclosing scope, from its start.
print(typeof early); // expect: function
var g = function early() { return "e"; };
print(early(), g()); // expect: e e
function outer() {
    var o = {k: 1};
    with (o) { var h = function inWith() { return k; }; }
    return typeof inWith + " " + h();
}
print(outer()); // expect: function 1

// Built-in members scripts rely on.
print(typeof RegExpError, new RegExpError("x") instanceof Error); // expect: function true
print([3, 1, 2].sort(null).join()); // expect: 1,2,3
print(Date.prototype.getTime()); // expect: 0
print(String.prototype.slice.call(null, 1, 3)); // expect: ul
