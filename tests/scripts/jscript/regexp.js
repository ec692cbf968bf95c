// Regular expressions: syntax, flags, lastIndex, exec, test, RegExp.$n.
var re = /(\d+)-(\d+)/;
var m = re.exec("tel 12-345 x");
print(m[0], m[1], m[2], m.index, m.input); // expect: 12-345 12 345 4 tel 12-345 x
print(RegExp.$1, RegExp.$2, RegExp.lastMatch, RegExp.leftContext, RegExp.rightContext); // expect: 12 345 12-345 tel   x
print(/abc/i.test("xABCx"), /^b/m.test("a\nb"), /^b/.test("a\nb")); // expect: true true false
var g = /o/g, found = [];
while ((m = g.exec("foo boo")) != null) found.push(m.index + ":" + g.lastIndex);
print(found.join(" "), g.lastIndex); // expect: 1:2 2:3 5:6 6:7 0
var r2 = new RegExp("a+", "gi");
print(r2.source, r2.global, r2.ignoreCase, r2.multiline, r2.toString()); // expect: a+ true true false /a+/ig
print(new RegExp(/x/).source, RegExp("y").test("y"), String(/a\/b/)); // expect: x true /a\/b/
print("aaa".match(/a*?/)[0].length, "aaa".match(/a{2}/)[0], /(a)|(b)/.exec("b")[1] === undefined); // expect: 0 aa true
print(/(?:ab)+(?=c)/.exec("ababc")[0], /x(?!y)/.exec("xyxz").index); // expect: abab 2
print(/\bword\b/.test("a word here"), /[^\s]+/.exec("  tok  ")[0], /\u0041\x42/.test("AB")); // expect: true tok true
print(/(\w)\1/.exec("abccd")[0], /[a-c-e]+/.exec("xx-ab-c")[0]); // expect: cc -ab-c
var empty = /x*/g, n = 0;
while (empty.exec("abc") && n < 10) n++;
print(n); // expect: 4
try { new RegExp("(unclosed"); } catch (e) { print(e.name, e.message); } // expect: RegExpError Expected ')' in regular expression
try { new RegExp("a", "gg"); } catch (e) { print(e.message); } // expect: Syntax error in regular expression
print(/a/.exec("b"), "aBc".replace(/b/i, "_")); // expect: null a_c
// lastIndex follows every search, global or not; a value that is no position counts as 0.
var li = /b/;
li.exec("abcb");
print(li.lastIndex); // expect: 2
li.exec("xyz");
print(li.lastIndex); // expect: 0
var lg = /b/g;
lg.lastIndex = -5;
print(lg.exec("abcb").index, lg.lastIndex); // expect: 1 2
lg.lastIndex = "junk";
print(lg.exec("abcb").index); // expect: 1
var lm = /c/g;
"abcabc".match(lm);
print(lm.lastIndex); // expect: 6
var ls = /c/;
"abcd".search(ls);
print(ls.lastIndex); // expect: 3
"a-b".split(ls);
print(ls.lastIndex); // expect: 0
"xaybz".split(/[ab]/);
print(RegExp.leftContext, RegExp.rightContext); // expect: xay z
"hello world".search(/o w/);
print(RegExp.leftContext + "|" + RegExp.rightContext); // expect: hell|orld
"one two".replace(/two/, "2");
print(RegExp.leftContext + "|" + RegExp.lastMatch); // expect: one |two
// JScript's split drops empty fields and leaves the captures out.
print("a,,b,".split(/,/).length, "a1b2c".split(/(\d)/).join("|"), ",x".split(/,/).join("|")); // expect: 2 a|b|c x
print("a,,b".split(",").length); // expect: 3
// No argument searches the text "undefined".
print(/undefined/.test(), /^und/.exec()[0]); // expect: true und
print(/x/gim, new RegExp("y", "mg")); // expect: /x/igm /y/gm
print("abc".replace("b", "[$&]"), "abc".replace(/b/, "[$&]")); // expect: a[$&]c a[b]c
