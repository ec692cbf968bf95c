' Sub and Function, ByRef and ByVal, recursion, Exit, Call
Function Add(a, b)
  Add = a + b
End Function
Sub Twice(ByRef x)
  x = x * 2
End Sub
Sub Keep(ByVal x)
  x = 0
End Sub
Function Fact(n)
  If n <= 1 Then
    Fact = 1
    Exit Function
  End If
  Fact = n * Fact(n - 1)
End Function
Dim v
v = 5
Twice v
WScript.Echo v             ' expect: 10
Keep v
WScript.Echo v             ' expect: 10
Twice (v)
WScript.Echo v             ' expect: 10
Call Twice(v)
WScript.Echo v             ' expect: 20
WScript.Echo Add(2, 3)     ' expect: 5
WScript.Echo Fact(10)      ' expect: 3628800
Sub NoArgs
  WScript.Echo "called"
End Sub
NoArgs                     ' expect: called
Call NoArgs()              ' expect: called
Function Noth()
End Function
WScript.Echo IsEmpty(Noth) ' expect: True
Sub Early(n)
  If n > 0 Then Exit Sub
  WScript.Echo "not early"
End Sub
Early 1
Early 0                    ' expect: not early
Function Local1()
  tmp = 3
  Local1 = tmp
End Function
WScript.Echo Local1()      ' expect: 3
WScript.Echo IsEmpty(tmp)  ' expect: True
Function Swap(a, b)
  Dim t : t = a : a = b : b = t
End Function
Dim p, q : p = 1 : q = 2
Swap p, q
WScript.Echo p, q          ' expect: 2 1
Add 1, 2, 3
' expect: ERROR 450: Wrong number of arguments or invalid property assignment
