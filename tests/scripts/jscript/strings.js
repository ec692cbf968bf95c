// String methods.
var s = "Hello, World";
print(s.length, s.charAt(4), s.charAt(99) === "", s.charCodeAt(0), isNaN(s.charCodeAt(99))); // expect: 12 o true 72 true
print(s.indexOf("o"), s.indexOf("o", 5), s.lastIndexOf("o"), s.lastIndexOf("o", 7), s.indexOf("zz")); // expect: 4 8 8 4 -1
print(s.substring(7), s.substring(5, 0), s.substr(-5, 3), s.slice(-5), s.slice(2, -7)); // expect: World Hello Wor World llo
print(s.toUpperCase(), s.toLowerCase(), "abc".concat("def", 1)); // expect: HELLO, WORLD hello, world abcdef1
print("a,b,,c".split(","), "a,b,,c".split(",").length, "abc".split(""), "abc".split().length, "a1b2c3".split(/\d/)); // expect: a,b,,c 4 a,b,c 1 a,b,c
print("a1b22c".split(/(\d+)/).join("|"), "one two".split(" ", 1).length); // expect: a|b|c 1
print(String.fromCharCode(72, 105), "x".localeCompare("y") < 0, "b".localeCompare("a") > 0); // expect: Hi true true
print("aaa".replace("a", "b"), "aaa".replace(/a/g, "b"), "John Smith".replace(/(\w+)\s(\w+)/, "$2, $1")); // expect: baa bbb Smith, John
print("abc".replace(/b/, "[$&|$`|$'|$$]")); // expect: a[b|a|c|$]c
print("a-b-c".replace(/-(\w)/g, function (m, c, offset) { return c.toUpperCase() + offset; })); // expect: aB1C3
print("x".replace(/y/, "z"), "test".match(/t/g), "test".match(/(e)(s)/).join(), "test".match(/q/)); // expect: x t,t es,e,s null
var m = "key=value".match(/(\w+)=(\w+)/);
print(m.index, m.input, m.length, m[2]); // expect: 0 key=value 3 value
print("find me".search(/me/), "find".search("x")); // expect: 5 -1
print("  pad  ".length, "abc"[1], "abc".length); // expect: 7 undefined 3
print("<" + "x".bold() + ">", "t".anchor("n"), "s".fontcolor("red")); // expect: <<B>x</B>> <A NAME="n">t</A> <FONT COLOR="red">s</FONT>
print("\x41\u0042\103\t|".length, "line\nbreak".split("\n")[1], 'single "double"', "it's"); // expect: 5 break single "double" it's
print("ab" < "b", "B" < "a", "10" > "9"); // expect: true true false
var str = "abc";
str.foo = 1;
print(str.foo); // expect: undefined
print("Hello".toString(), new String("x").valueOf(), typeof String(1)); // expect: Hello x string
