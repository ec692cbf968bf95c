' Expressions, Dim, assignment and output
Dim a, b, c
a = 5
b = 7
WScript.Echo a + b          ' expect: 12
WScript.Echo a & b          ' expect: 57
WScript.Echo b / 2          ' expect: 3.5
WScript.Echo b \ 2          ' expect: 3
WScript.Echo b Mod 3        ' expect: 1
WScript.Echo 2 ^ 10         ' expect: 1024
WScript.Echo -2 ^ 2         ' expect: 4
WScript.Echo -3^2 & " " & 2^-1 & " " & -(3^2)  ' expect: 9 0.5 -9
WScript.Echo 1 + 2 * 3      ' expect: 7
WScript.Echo (1 + 2) * 3    ' expect: 9
c = "Hello" : c = c & ", world"
WScript.Echo c              ' expect: Hello, world
WScript.Echo "say ""hi"""   ' expect: say "hi"
WScript.Echo &HFF, &O17, &H10& ' expect: 255 15 16
WScript.Echo 1.5E3, .25     ' expect: 1500 0.25
WScript.Echo [my var] = Empty ' expect: True
x = 1 _
  + 2
WScript.Echo x              ' expect: 3
Rem a comment statement
WScript.Echo 10 - 2 - 3     ' expect: 5
WScript.Echo 2 ^ 3 ^ 2      ' expect: 64
WScript.Echo 7 Mod 3 * 2    ' expect: 1
WScript.Echo "a" < "b", 3 > 4 ' expect: True False
WScript.Echo Not True, Not 0 ' expect: False -1
WScript.Echo True And False, True Or False, True Xor True ' expect: False True False
WScript.Echo 12 And 10, 12 Or 3, 5 Xor 1 ' expect: 8 15 4
WScript.Echo True Eqv True, False Imp True ' expect: True True
