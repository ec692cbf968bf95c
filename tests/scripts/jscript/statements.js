// Every statement form.
var i, s = "";
for (i = 0; i < 3; i++) s += i;
print(s); // expect: 012
while (i > 0) { i--; if (i == 1) continue; s += "w" + i; }
print(s); // expect: 012w2w0
do { s = s.substr(1); } while (s.length > 3);
print(s); // expect: 2w0
outer: for (var a = 0; a < 3; a++) {
    for (var b = 0; b < 3; b++) {
        if (b == 1) continue outer;
        if (a == 2) break outer;
        print(a, b);
    }
}
// expect: 0 0
// expect: 1 0
block: { print("in block"); break block; print("never"); }
// expect: in block
function kind(x) {
    switch (typeof x) {
    case "number": if (x > 10) return "big"; // falls through
    case "boolean": return "small or bool";
    default: return "other";
    case "string": return "text";
    }
}
print(kind(50), kind(1), kind(true), kind("s"), kind(null));
// expect: big small or bool small or bool text other
switch (3) { case 1: print("one"); case 3: print("three"); case 4: print("four"); break; case 5: print("five"); }
// expect: three
// expect: four
var o = {x: 1, y: 2};
with (o) { x = 10; print(x + y); }
// expect: 12
print(o.x); // expect: 10
var keys = [];
for (var k in {p: 1, q: 2, r: 3}) keys.push(k);
print(keys.join()); // expect: p,q,r
if (false) print("no"); else if (0) print("no"); else print("else"); // expect: else
;;;
var t = 0;
for (;;) { if (++t > 4) break; }
print(t); // expect: 5
try { throw "boom"; } catch (e) { print("caught", e); } finally { print("finally"); }
// expect: caught boom
// expect: finally
function f() { try { return "try"; } finally { print("cleanup"); } }
print(f());
// expect: cleanup
// expect: try
function g() { try { throw 1; } finally { return "finally wins"; } }
print(g()); // expect: finally wins
function h() { for (var n = 0; n < 5; n++) { try { if (n == 2) break; } finally { print("f" + n); } } return n; }
print(h());
// expect: f0
// expect: f1
// expect: f2
// expect: 2
debugger; // no debugger attached: nothing happens
print("after debugger"); // expect: after debugger
