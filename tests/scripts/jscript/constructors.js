// Only the constructors among the built-in functions can be called with new; the others
// (methods, Math functions, global functions) refuse, as the language defines.
var refused = [];
var calls = ["Math.sin(1)", "parseInt('3')", "Array.prototype.push(1)", "escape('a')", "(function () {}).call",
             "Function.prototype", "String.prototype.charAt(0)", "Date.parse('1/1/2000')", "isNaN(1)"];
for (var i = 0; i < calls.length; i++) {
    try { eval("new " + calls[i]); refused.push("made"); }
    catch (e) { refused.push(e.name + " " + (e.number & 0xFFFF)); }
}
print(refused.join()); // expect: TypeError 445,TypeError 445,TypeError 445,TypeError 445,TypeError 445,TypeError 445,TypeError 445,TypeError 445,TypeError 445
try { new Math.max(1, 2); } catch (e) { print(e.message); } // expect: Object doesn't support this action
print(typeof new Object(), typeof new Function("return 1"), typeof new Array(2), typeof new String("s"));
// expect: object function object object
print(typeof new Boolean(false), typeof new Number(1), typeof new Date(0), typeof new RegExp("a"));
// expect: object object object object
print(new Error("e").message, new TypeError("t").name, new Enumerator([1]).item());
// expect: e TypeError 1

// The length of every built-in function is the number of arguments the language gives it.
var lengths = [
    [eval, 1], [parseInt, 2], [parseFloat, 1], [isNaN, 1], [isFinite, 1], [decodeURI, 1],
    [decodeURIComponent, 1], [encodeURI, 1], [encodeURIComponent, 1], [escape, 1], [unescape, 1],
    [Object, 1], [Object.prototype.toString, 0], [Object.prototype.hasOwnProperty, 1],
    [Object.prototype.isPrototypeOf, 1], [Object.prototype.propertyIsEnumerable, 1],
    [Function, 1], [Function.prototype, 0], [Function.prototype.apply, 2], [Function.prototype.call, 1],
    [Array, 1], [Array.prototype.concat, 1], [Array.prototype.join, 1], [Array.prototype.pop, 0],
    [Array.prototype.push, 1], [Array.prototype.reverse, 0], [Array.prototype.shift, 0],
    [Array.prototype.slice, 2], [Array.prototype.sort, 1], [Array.prototype.splice, 2], [Array.prototype.unshift, 1],
    [String, 1], [String.fromCharCode, 1], [String.prototype.charAt, 1], [String.prototype.charCodeAt, 1],
    [String.prototype.concat, 1], [String.prototype.indexOf, 1], [String.prototype.lastIndexOf, 1],
    [String.prototype.localeCompare, 1], [String.prototype.match, 1], [String.prototype.replace, 2],
    [String.prototype.search, 1], [String.prototype.slice, 2], [String.prototype.split, 2],
    [String.prototype.substring, 2], [String.prototype.substr, 2], [String.prototype.toLowerCase, 0],
    [Boolean, 1], [Boolean.prototype.toString, 0], [Number, 1], [Number.prototype.toString, 1],
    [Number.prototype.toFixed, 1], [Number.prototype.toExponential, 1], [Number.prototype.toPrecision, 1],
    [Math.abs, 1], [Math.atan2, 2], [Math.max, 2], [Math.min, 2], [Math.pow, 2], [Math.random, 0], [Math.round, 1],
    [Date, 7], [Date.parse, 1], [Date.UTC, 7], [Date.prototype.getTime, 0], [Date.prototype.setTime, 1],
    [Date.prototype.setMilliseconds, 1], [Date.prototype.setSeconds, 2], [Date.prototype.setMinutes, 3],
    [Date.prototype.setHours, 4], [Date.prototype.setDate, 1], [Date.prototype.setMonth, 2],
    [Date.prototype.setFullYear, 3], [Date.prototype.setUTCHours, 4], [Date.prototype.setYear, 1],
    [RegExp, 2], [RegExp.prototype.exec, 1], [RegExp.prototype.test, 1], [Error, 1], [TypeError, 1]
];
var wrong = [];
for (var k = 0; k < lengths.length; k++)
    if (lengths[k][0].length !== lengths[k][1]) wrong.push(k + ":" + lengths[k][0].length);
print(wrong.length ? wrong.join() : "all as defined"); // expect: all as defined
