// Array methods.
var a = [3, 1, 2];
print(a.length, a.push(4, 5), a.pop(), a.shift(), a.unshift(0), a.join("-")); // expect: 3 5 5 3 undefined 0-1-2-4
print([1, 2, 3].reverse(), [1, 2, 3, 4, 5].slice(1, -1), [1, 2, 3].slice(-2)); // expect: 3,2,1 2,3,4 2,3
var s = [1, 2, 3, 4, 5];
print(s.splice(1, 2, "a", "b", "c"), s); // expect: 2,3 1,a,b,c,4,5
print(s.splice(-2), s); // expect:  1,a,b,c,4,5
print(s.splice(-2, 2), s); // expect: 4,5 1,a,b,c
print([1, 2].concat([3, 4], 5, [[6]]).length, [1, 2].concat([3]).join()); // expect: 6 1,2,3
print([10, 9, 1, 100].sort(), [10, 9, 1, 100].sort(function (x, y) { return x - y; })); // expect: 1,10,100,9 1,9,10,100
print(["b", undefined, "a", "c"].sort()); // expect: a,b,c,
var people = [{n: "bo", a: 30}, {n: "al", a: 25}, {n: "cy", a: 30}, {n: "di", a: 25}];
people.sort(function (x, y) { return x.a - y.a; });
var order = [];
for (var i = 0; i < people.length; i++) order.push(people[i].n);
print(order.join()); // expect: al,di,bo,cy
var shuffled = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
shuffled.sort(function () { return Math.random() - 0.5; });
print(shuffled.length, shuffled.sort(function (x, y) { return x - y; }).join()); // expect: 10 1,2,3,4,5,6,7,8,9,10
var b = [];
b[5] = "x";
print(b.length, b[0], 0 in b, b.join("|")); // expect: 6 undefined false |||||x
b.length = 2;
print(b.length, b[5]); // expect: 2 undefined
var big = [];
big[100000] = 1;
big[4000000000] = 2;
print(big.length, big[4000000000]); // expect: 4000000001 2
print(new Array(3).length, new Array(3, 4).length, Array(1, 2, 3)[2]); // expect: 3 2 3
// The later additions are not there, so scripts that test for them bring their own.
print(typeof [].indexOf, typeof [].forEach, typeof [].map, typeof Array.isArray, typeof "".trim, typeof Date.now); // expect: undefined undefined undefined undefined undefined undefined
if (!Array.prototype.indexOf)
    Array.prototype.indexOf = function (x) { for (var i = 0; i < this.length; i++) if (this[i] === x) return i; return -1; };
print([1, 2, 3].indexOf(2), [1].indexOf("1")); // expect: 1 -1
var nested = [1, [2, [3]]];
print(nested.toString(), String(nested[1][1][0])); // expect: 1,2,3 3
var cyc = [1];
cyc.push(cyc);
print(cyc.join()); // expect: 1,
var arrLike = { length: 2, 0: "x", 1: "y" };
print(Array.prototype.join.call(arrLike, "+")); // expect: x+y
print([,].length, [1, , 3].length, [1, 2, ].length); // expect: 2 3 3
