// Conversions between the types.
print(String(123), String(-0), String(1e21), String(1e-7), String(123.456), String(0.1 + 0.2));
// expect: 123 0 1e+21 1e-7 123.456 0.30000000000000004
print(String(100), String(1e20), String(12345678901234567890), String(0.000001), String(-1.5e-9));
// expect: 100 100000000000000000000 12345678901234567000 0.000001 -1.5e-9
print(Number(""), Number(" 12 "), Number("0x1F"), Number("1e3"), Number("12px"), Number(null), Number(undefined), Number(true));
// expect: 0 12 31 1000 NaN 0 NaN 1
print(Number("Infinity"), Number("-Infinity"), Number(".5"), Number("5."), Number("+7"), Number([]), Number([8]), Number([1, 2]));
// expect: Infinity -Infinity 0.5 5 7 0 8 NaN
print(Boolean(""), Boolean("false"), Boolean(0), Boolean(-1), Boolean(null), Boolean({}), Boolean(NaN));
// expect: false true false true false true false
print(String(null), String(undefined), String(true), String([1, [2, 3]]), String({}));
// expect: null undefined true 1,2,3 [object Object]
var o = {valueOf: function () { return 42; }, toString: function () { return "obj"; }};
print(o + 1, "" + o, o * 2, String(o), o == 42, [o] + ""); // expect: 43 42 84 obj true obj
print((255).toString(2), (255).toString(16), (-255).toString(36), (0.5).toString(2)); // expect: 11111111 ff -73 0.1
print(parseInt("42abc"), parseInt("0x1f"), parseInt("ff", 16), parseInt("z", 36), parseInt(""), parseInt("  -12"), parseInt("010"));
// expect: 42 31 255 35 NaN -12 8
print(parseFloat("3.14abc"), parseFloat(".5"), parseFloat("-1e3x"), parseFloat("abc"), parseFloat("Infinityx"));
// expect: 3.14 0.5 -1000 NaN Infinity
print(isNaN("abc"), isNaN("12"), isFinite("12"), isFinite(1 / 0)); // expect: true false true false
print(1e300 * 1e10, -1e300 * 1e10, 5e-324 / 2); // expect: Infinity -Infinity 0
print(0.1 * 3, 1 / 3, 2 / 3, 100 / 3); // expect: 0.30000000000000004 0.3333333333333333 0.6666666666666666 33.333333333333336
print([1, 2] == "1,2", [] == "", [0] == false, null == 0); // expect: true true true false
