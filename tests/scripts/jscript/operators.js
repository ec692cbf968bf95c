// Operators and their precedence.
print(1 + 2 * 3, (1 + 2) * 3, 7 % 3, -7 % 3, 2 - -2); // expect: 7 9 1 -1 4
print(1 / 0, -1 / 0, 0 / 0); // expect: Infinity -Infinity NaN
print(5 & 3, 5 | 3, 5 ^ 3, ~5, 1 << 4, -16 >> 2, -16 >>> 28); // expect: 1 7 6 -6 16 -4 15
print(1 < 2, "10" < "9", 10 < "9", "a" >= "a", null >= 0, undefined < 1); // expect: true true false true true false
print(1 == "1", 1 === "1", null == undefined, null === undefined, NaN == NaN, 0 == false, "" == 0);
// expect: true false true false false true true
print(true && "yes", 0 && "no", "" || "default", null || 0 || "last"); // expect: yes 0 default last
print(true ? "a" : "b", 0 ? "a" : 1 ? "b" : "c"); // expect: a b
var x = 5;
x += 2; x -= 1; x *= 3; x /= 2; x %= 5;
print(x); // expect: 4
x <<= 2; x >>= 1; x >>>= 1; x &= 7; x |= 8; x ^= 1;
print(x); // expect: 13
var y = 1;
print(y++, y, ++y, y--, --y); // expect: 1 2 3 3 1
print(typeof 1, typeof "s", typeof true, typeof {}, typeof [], typeof null, typeof undefined, typeof print);
// expect: number string boolean object object object undefined function
print(void 0, (1, 2, 3)); // expect: undefined 3
var o = {a: 1, b: 2};
print(delete o.a, "a" in o, "b" in o, delete o.zz); // expect: true false true true
var arr = [1, 2, 3];
print(delete arr[1], arr.length, 1 in arr, arr); // expect: true 3 false 1,,3
print([] instanceof Array, [] instanceof Object, {} instanceof Array); // expect: true true false
function P() {}
print(new P() instanceof P, new P instanceof Object); // expect: true true
print("3" * "4", "3" + 4, 3 + 4 + "5", "5" - 2, +"  42  ", -"x"); // expect: 12 34 75 3 42 NaN
print(!"", !"0", !!NaN, !!{}); // expect: true false false true
print(1 + 2 + "" + 1 + 2); // expect: 312
print(2 * 3 > 5 && 1 | 2 == 3); // expect: 1
