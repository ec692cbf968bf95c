// Results as JScript gives them.
print([1,].length, [,].length, [1,,2].length, [].length); // expect: 2 2 3 0
try { eval("var o = {a: 1,};"); } catch (e) { print(e.message); } // expect: Expected identifier, string or number
try { eval("var const = 1;"); } catch (e) { print(e.message); } // expect: Expected identifier
print("test"[0], "test".charAt(0), "test".length); // expect: undefined t 4
var n = 0;
for (var k in "test") n++;
for (k in new String("ab")) n++;
print(n); // expect: 0
print("\v" == "v", "a\vb".length); // expect: true 3
var a = [1, 2, 3];
print(a.unshift(0), a.join()); // expect: undefined 0,1,2,3
print(a.splice(2).length, a.join(), a.splice(1, 1).join(), a.join()); // expect: 0 0,1,2,3 1 0,2,3

// arguments entries are the named parameters; f.arguments is the running call's.
function linked(a, b) {
    arguments[0] = "A";
    b = "B";
    return a + b + arguments[1] + arguments.length;
}
print(linked(1, 2), linked(1)); // expect: ABB2 ABundefined1
function keep(a) { var args = arguments; a = 7; return args; }
print(keep(1)[0]); // expect: 7
function who() { return who.arguments.length + ":" + who.arguments[0]; }
print(who.arguments, who("x", "y")); // expect: null 2:x
print(new Function("a,  b", "c", "return a").toString().split("\n")[0]); // expect: function anonymous(a,  b,c) {
