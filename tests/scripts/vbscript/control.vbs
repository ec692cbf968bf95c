' If / ElseIf / Else, Select Case, loops, Exit
Dim i, s, n
For i = 1 To 3
  If i = 1 Then
    WScript.Echo "one"
  ElseIf i = 2 Then
    WScript.Echo "two"
  Else
    WScript.Echo "other"
  End If
Next
' expect: one
' expect: two
' expect: other
If i = 4 Then WScript.Echo "i is 4" Else WScript.Echo "no"   ' expect: i is 4
If False Then WScript.Echo "x" : WScript.Echo "y"
s = ""
For i = 10 To 1 Step -3 : s = s & i & " " : Next
WScript.Echo s             ' expect: 10 7 4 1
s = ""
For i = 0 To 1 Step 0.25 : s = s & i & ";" : Next
WScript.Echo s             ' expect: 0;0.25;0.5;0.75;1;
n = 0
Do While n < 5
  n = n + 1
  If n = 3 Then Exit Do
Loop
WScript.Echo n             ' expect: 3
n = 0
Do
  n = n + 2
Loop Until n >= 7
WScript.Echo n             ' expect: 8
n = 10
Do Until n = 0 : n = n - 5 : Loop
WScript.Echo n             ' expect: 0
n = 0
While n < 4
  n = n + 1
Wend
WScript.Echo n             ' expect: 4
For i = 1 To 100
  If i = 7 Then Exit For
Next
WScript.Echo i             ' expect: 7
For Each v In Array(1, "b", 3.5)
  WScript.Echo TypeName(v) & ":" & v
Next
' expect: Integer:1
' expect: String:b
' expect: Double:3.5
Select Case 5
  Case 1, 2 : WScript.Echo "small"
  Case 3 To 6 : WScript.Echo "middle"
  Case Else : WScript.Echo "big"
End Select
' expect: middle
Select Case "x"
  Case "a" : WScript.Echo "a"
  Case Else
    WScript.Echo "else"
End Select
' expect: else
Select Case 42
  Case Is < 10 : WScript.Echo "lt"
  Case Is >= 40 : WScript.Echo "ge40"
End Select
' expect: ge40
n = 0
Do
  n = n + 1
  Do
    Exit Do
  Loop
  If n > 2 Then Exit Do
Loop
WScript.Echo n ' expect: 3
For i = 1 To 3
  i = i + 1
Next
WScript.Echo i ' expect: 5
