// Number formatting and Math.
print((3.14159).toFixed(2), (0.5).toFixed(0), (1234.5678).toFixed(1), (-1.5).toFixed(3), (1e21).toFixed(2)); // expect: 3.14 1 1234.6 -1.500 1e+21
print((123.456).toExponential(2), (0.00015).toExponential(1), (5).toExponential()); // expect: 1.23e+2 1.5e-4 5e+0
print((123.456).toPrecision(4), (0.000123).toPrecision(2), (123456).toPrecision(2), (1.5).toPrecision(1)); // expect: 123.5 0.00012 1.2e+5 2
print(Number.MAX_VALUE, Number.MIN_VALUE, Number.POSITIVE_INFINITY, isNaN(Number.NaN)); // expect: 1.7976931348623157e+308 5e-324 Infinity true
print((255).toString(16), (-8).toString(2), (35).toString(36), (1.5).toString(4)); // expect: ff -1000 z 1.2
print(Math.abs(-3), Math.floor(-1.5), Math.ceil(-1.5), Math.round(2.5), Math.round(-2.5), Math.round(-2.6)); // expect: 3 -2 -1 3 -2 -3
print(Math.max(1, 3, 2), Math.min(1, 3, 2), Math.max(), Math.min(), isNaN(Math.max(1, NaN))); // expect: 3 1 -Infinity Infinity true
print(Math.pow(2, 10), Math.sqrt(16), Math.exp(0), Math.log(Math.E), Math.atan2(1, 1) * 4 === Math.PI); // expect: 1024 4 1 1 true
print(Math.sin(0), Math.cos(0), Math.tan(0), Math.asin(1) * 2 === Math.PI, Math.acos(1), Math.atan(0)); // expect: 0 1 0 true 0 0
var r = Math.random();
print(r >= 0 && r < 1, Math.SQRT2 * Math.SQRT1_2, Math.LN2 > 0.69); // expect: true 1.0000000000000002 true
print(0.1 + 0.2 === 0.3, 9007199254740993, 123e-20, 1.0, 0x10, 010, .5); // expect: false 9007199254740992 1.23e-18 1 16 8 0.5
print(new Number(7).toString(), Number("  0x10  "), -0 === 0, 1 / -0); // expect: 7 16 true -Infinity
print((25).toString(), (1e100).toString(), (-1e-100).toString()); // expect: 25 1e+100 -1e-100
