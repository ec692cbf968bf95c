// with, eval and arguments together: the paths that look names up by text.
var o = {a: 1, f: function () { return this.a; }};
with (o) {
    a = 2;
    print(a, f()); // expect: 2 2
    var declared = "var in with";
}
print(o.a, declared); // expect: 2 var in with
function usesWith(obj) {
    var local = "L";
    with (obj) { return p + local; }
}
print(usesWith({p: "P"})); // expect: PL
function evalClosure() {
    var v = 1;
    eval("function inner() { return v; }");
    v = 2;
    return inner();
}
print(evalClosure()); // expect: 2
function argsObj(a, b) { arguments[0] = "changed"; return arguments.length + " " + arguments[0]; }
print(argsObj(1)); // expect: 1 changed
var withFn;
with ({w: "with scope"}) { withFn = function () { return w; }; }
print(withFn()); // expect: with scope
