// Automatic semicolon insertion and other syntax corners.
var a = 1
var b = 2
print(a + b) // expect: 3
function r() {
    return
    42
}
print(r()) // expect: undefined
var i = 0
i
++
a
print(i, a) // expect: 0 2
var o = { if: 1, "class": 2, 3: "three" }
print(o["if"], o["class"], o[3]) // expect: 1 2 three
var s = 'multi\
line'
print(s) // expect: multiline
label1: label2: for (var k = 0; k < 2; k++) { continue label1 }
print(k) // expect: 2
print(function(){ return 1 }() + 1) // expect: 2
var re = /=/.test("a=b"), div = 10 / 2 / 5
print(re, div) // expect: true 1
