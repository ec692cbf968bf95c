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
On Error GoTo 0

' Null and out-of-range arguments of the built-ins.
Function ErrOf(code)
  On Error Resume Next
  Execute code
  ErrOf = Err.Number
End Function
WScript.Echo ErrOf("x = InStr(Null, ""abc"", ""b"")"), ErrOf("x = InStr(1, ""abc"", ""b"", 2)"), ErrOf("x = InStr(1, ""abc"", ""b"", Null)")   ' expect: 94 5 94
WScript.Echo ErrOf("x = InStrRev(""abc"", ""b"", Null)"), ErrOf("x = InStrRev(""abc"", ""b"", -1, 3)"), ErrOf("x = Mid(""abc"", Null)")   ' expect: 94 5 94
WScript.Echo ErrOf("x = Split(Null)"), ErrOf("x = Replace(Null, ""a"", ""b"")"), ErrOf("x = Sgn(Null)"), ErrOf("x = MonthName(Null)")   ' expect: 94 94 94 94
WScript.Echo ErrOf("x = Weekday(Now, Null)"), ErrOf("x = Weekday(Now, 8)"), ErrOf("x = FormatNumber(Null)"), ErrOf("x = FormatCurrency(Null)")   ' expect: 94 5 94 13
WScript.Echo ErrOf("x = Mid(""abc"", 0)"), ErrOf("x = Replace(""abc"", ""a"", ""b"", 0)"), ErrOf("Call CByte(1)"), ErrOf("CStr 1"), ErrOf("Call Len(1)")   ' expect: 5 5 458 458 0
WScript.Echo IsNull(DateAdd("q", 1, Null)), IsNull(Mid(Null, 1)), IsNull(InStr(Null, "a")), IsNull(Weekday(Null))   ' expect: True True True True

' Result types.
WScript.Echo TypeName(Round(True)), Round(True), TypeName(Fix(True)), Int(True), TypeName(Int(False))   ' expect: Boolean True Integer -1 Integer
WScript.Echo CSng(0.001 * 0.001) = 0.000001, CSng(0.1) = 0.1, CDbl(CSng(0.1)) = 0.1   ' expect: True True False

' Err.Raise: HRESULTs of the language's own errors, and what the Err object still holds.
On Error Resume Next
Err.Raise &h8007000E
WScript.Echo Err.Number, Err.Description   ' expect: 7 Out of memory
Err.Clear
Err.Raise &h800A000D
WScript.Echo Err.Number, Err.Description   ' expect: 13 Type mismatch
Err.Clear
Err.Source = "Mine" : Err.Description = "Kept text"
Err.Raise 5
WScript.Echo Err.Number, Err.Source, Err.Description   ' expect: 5 Mine Kept text
Err.Clear
Err.Raise 5
WScript.Echo Err.Number, Err.Source, Err.Description   ' expect: 5 VBScript runtime error Invalid procedure call or argument
On Error GoTo 0

' A script class named RegExp does not hide the built-in one.
Class RegExp
  Public Pattern
End Class
Dim re : Set re = New RegExp
re.Pattern = "b"
WScript.Echo TypeName(re), re.Replace("abc", True), re.Replace("abc", False)   ' expect: IRegExp2 a-1c a0c
Dim dyn()
On Error Resume Next
ReDim Preserve dyn("abc")
WScript.Echo Err.Number   ' expect: 13
