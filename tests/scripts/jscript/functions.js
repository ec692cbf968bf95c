// Functions, closures, this, arguments, call/apply.
function add(a, b) { return a + b; }
print(add(1, 2), add.length, add(1), add(1, 2, 3)); // expect: 3 2 NaN 3
var mul = function (a, b) { return a * b; };
print(mul(3, 4), typeof mul); // expect: 12 function
var fact = function f(n) { return n <= 1 ? 1 : n * f(n - 1); };
print(fact(10)); // expect: 3628800
print(hoisted()); // expect: hoisted works
function hoisted() { return "hoisted works"; }
function makeCounter() { var n = 0; return { inc: function () { return ++n; }, get: function () { return n; } }; }
var c1 = makeCounter(), c2 = makeCounter();
c1.inc(); c1.inc(); c2.inc();
print(c1.get(), c2.get()); // expect: 2 1
var fns = [];
for (var i = 0; i < 3; i++) fns.push((function (j) { return function () { return j; }; })(i));
print(fns[0](), fns[1](), fns[2]()); // expect: 0 1 2
function args() { return arguments.length + ":" + Array.prototype.slice.call(arguments).join("|"); }
print(args(), args(1, "a", null)); // expect: 0: 3:1|a|
function callee() { return typeof arguments.callee; }
print(callee()); // expect: function
var obj = { name: "obj", who: function () { return this.name; } };
print(obj.who(), obj["who"]()); // expect: obj obj
var other = { name: "other" };
print(obj.who.call(other), obj.who.apply(other, [])); // expect: other other
function sum() { var s = 0; for (var i = 0; i < arguments.length; i++) s += arguments[i]; return s; }
print(sum.apply(null, [1, 2, 3, 4]), sum.call(null, 5, 6)); // expect: 10 11
function globalThis() { return this === undefined ? "undef" : typeof this; }
print(globalThis()); // expect: object
var g = 1;
function shadow() { var g = 2; return g; }
print(shadow(), g); // expect: 2 1
function setsGlobal() { implicitGlobal = 7; }
setsGlobal();
print(implicitGlobal); // expect: 7
function Point(x, y) { this.x = x; this.y = y; }
Point.prototype.norm = function () { return Math.sqrt(this.x * this.x + this.y * this.y); };
var p = new Point(3, 4);
print(p.norm(), p.constructor === Point, p instanceof Point); // expect: 5 true true
function ReturnsObject() { this.a = 1; return { b: 2 }; }
print(new ReturnsObject().b, new ReturnsObject().a); // expect: 2 undefined
print(add.toString()); // expect: function add(a, b) { return a + b; }
var dyn = new Function("a", "b", "return a * b + 1;");
print(dyn(3, 4), dyn.length); // expect: 13 2
print((function () { return typeof arguments; })()); // expect: object
function recurse(n) { return n == 0 ? "bottom" : recurse(n - 1); }
print(recurse(500)); // expect: bottom
function outer() { var x = "outer"; function inner() { return x; } return inner(); }
print(outer()); // expect: outer
