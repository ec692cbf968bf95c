Option Explicit
' Forms real scripts use, each on its own line
Dim x, arr, i, s, obj, n
x = 3
If x > 2 Then : WScript.Echo "colon after Then" : End If   ' expect: colon after Then
If Not IsObject(x) Then WScript.Echo "not an object"        ' expect: not an object
WScript.Echo(1)                                              ' expect: 1
arr = Array(5, 6, 7)
For i = LBound(arr) To UBound(arr) : s = s & arr(i) : Next
WScript.Echo s                                               ' expect: 567
Select Case True
  Case x > 5 : WScript.Echo "big"
  Case x > 1 : WScript.Echo "medium"
End Select
' expect: medium
For i = 1 To 10
  Select Case i
    Case 3
      Exit For
  End Select
Next
WScript.Echo i                                               ' expect: 3
Randomize Timer
Set obj = Nothing
If obj Is Nothing Then WScript.Echo "nothing yet"            ' expect: nothing yet
n = 0
Do
  n = n + 1
  For i = 1 To 5
    If i = 2 Then Exit Do
  Next
Loop
WScript.Echo n, i                                            ' expect: 1 2
Function Max(a, b)
  If a > b Then Max = a Else Max = b
End Function
WScript.Echo Max(3, 9), Max("b", "a")                        ' expect: 9 b
Private Function Hidden() : Hidden = "private ok" : End Function
Public Sub Shown : WScript.Echo Hidden() : End Sub
Shown                                                        ' expect: private ok
Const vbAnswer = 42
WScript.Echo vbAnswer                                        ' expect: 42
WScript.Echo #1/1/2024 10:30 PM#                             ' expect: 1/1/2024 10:30:00 PM
WScript.Echo "multi" & _
  "-" & _
  "line"                                                     ' expect: multi-line
x = 10 : x = x - 1 : WScript.Echo x                          ' expect: 9
WScript.Echo Len("tab" & vbTab & "x"), Asc(vbLf)             ' expect: 5 10
undeclared = 1
' expect: ERROR 500: Variable is undefined: 'undeclared'
