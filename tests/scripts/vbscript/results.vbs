' Results as the language gives them.
WScript.Echo VarType(vbSunday), VarType(vbOK), VarType(vbCritical), VarType(vbLongDate), VarType(vbString)   ' expect: 2 2 2 2 2
WScript.Echo VarType(vbRed), VarType(vbObjectError), VarType(vbMsgBoxSetForeground)   ' expect: 3 3 3
WScript.Echo VarType(&h10&), &h10&, VarType(&hFFFF&), &hFFFF&, VarType(&hFFFF), &hFFFF   ' expect: 2 16 3 65535 2 -1

' An error in a block's header goes on inside the block under On Error Resume Next.
Dim r, i, v
Function Boom() : Boom = 1 / 0 : End Function
On Error Resume Next
r = ""
If Boom() Then r = r & "if-body "
If False Then
ElseIf Boom() Then
  r = r & "elseif-body "
End If
For i = 1 To Boom()
  r = r & "for-body "
Next
For Each v In Boom()
  r = r & "foreach-body "
Next
Select Case Boom()
  Case 1 : r = r & "case-body "
  Case Else : r = r & "else-body "
End Select
With Boom()
  r = r & "with-body "
End With
i = 0
Do While Boom()
  i = i + 1
  If i = 2 Then Exit Do
Loop
r = r & "do-body " & i
WScript.Echo r   ' expect: if-body elseif-body for-body foreach-body case-body with-body do-body 2
Err.Clear
r = .Foo
WScript.Echo Err.Number   ' expect: 505
On Error GoTo 0

' For Each leaves its variable Empty when the items run out; Exit For keeps it.
For Each v In Array(1, 2, 3) : Next
WScript.Echo VarType(v)   ' expect: 0
For Each v In Array(1, 2, 3)
  If v = 2 Then Exit For
Next
WScript.Echo v   ' expect: 2

' An array element passed ByRef is the element itself.
Sub Bump(ByRef x) : x = x + 10 : End Sub
Sub Regrow(ByRef x)
  ReDim a(5)
  x = "late"
End Sub
Dim a : a = Array(1, 2, 3)
Bump a(1)
Dim m(1, 1) : m(1, 0) = 5
Bump m(1, 0)
WScript.Echo a(1), m(1, 0)   ' expect: 12 15
Regrow a(0)
WScript.Echo UBound(a), "[" & a(0) & "]"   ' expect: 5 []

' The Mid statement overwrites characters in place.
Dim s : s = "abcdefg"
Mid(s, 2, 3) = "XYZW"
WScript.Echo s   ' expect: aXYZefg
Mid(s, 6) = "1234"
WScript.Echo s   ' expect: aXYZe12
Mid(s, 1, 1) = ""
WScript.Echo s   ' expect: aXYZe12
a(2) = "hello"
Mid(a(2), 1) = "J"
WScript.Echo a(2)   ' expect: Jello
On Error Resume Next
Mid(s, 9) = "x"
WScript.Echo Err.Number, s   ' expect: 5 aXYZe12
