// Appending a string variable to itself, and the in-place append around it.
var s = "ab";
s += s;
s += s;
print(s); // expect: abababab
var t = "a";
t += "c";
t += t;
print(t, t.length); // expect: acac 4
var u = "x";
var keep = u;
u += u;
print(u, keep); // expect: xx x
function local() { var v = "pq"; v += "r"; v += v; v += 1; return v; }
print(local()); // expect: pqrpqr1
var o = { w: "m" };
o.w += o.w;
print(o.w); // expect: mm
