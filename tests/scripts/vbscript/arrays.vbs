' Arrays: Dim, ReDim [Preserve], Erase, ranks, copies, bounds
Dim a(2), b(), m(1, 2)
a(0) = "x" : a(2) = 3
WScript.Echo UBound(a), LBound(a), IsArray(a), TypeName(a), IsEmpty(a(1)) ' expect: 2 0 True Variant() True
ReDim b(1)
b(0) = 1 : b(1) = 2
ReDim Preserve b(3)
b(3) = 4
WScript.Echo UBound(b), b(0) + b(1) + b(3), IsEmpty(b(2))   ' expect: 3 7 True
ReDim b(1)
WScript.Echo IsEmpty(b(0))                                ' expect: True
m(1, 2) = "corner" : m(0, 0) = "origin"
WScript.Echo UBound(m, 1), UBound(m, 2), m(1, 2), m(0, 0) ' expect: 1 2 corner origin
c = a
c(0) = "changed"
WScript.Echo a(0), c(0)                                   ' expect: x changed
Sub Fill(arr)
  arr(1) = "filled"
End Sub
Fill a
WScript.Echo a(1)                                         ' expect: filled
Function MakeArr()
  MakeArr = Array(10, 20, 30)
End Function
WScript.Echo MakeArr()(1), UBound(MakeArr())             ' expect: 20 2
n = Array(Array(1, 2), Array(3, 4))
WScript.Echo n(1)(0)                                      ' expect: 3
Erase a
WScript.Echo UBound(a), IsEmpty(a(0))                     ' expect: 2 True
Erase b
WScript.Echo UBound(b)                                    ' expect: -1
s = 0
For Each v In Array(1, 2, 3) : s = s + v : Next
WScript.Echo s                                            ' expect: 6
Dim e()
WScript.Echo IsArray(e), UBound(e)                        ' expect: True -1
On Error Resume Next
x = a(3)
WScript.Echo Err.Number, Err.Description                  ' expect: 9 Subscript out of range
Err.Clear
ReDim a(5)
WScript.Echo Err.Number, Err.Description                  ' expect: 10 This array is fixed or temporarily locked
Err.Clear
x = LBound(5)
WScript.Echo Err.Number                                   ' expect: 13
Err.Clear
For Each v In 5 : Next
WScript.Echo Err.Number, Err.Description                  ' expect: 451 Object not a collection
