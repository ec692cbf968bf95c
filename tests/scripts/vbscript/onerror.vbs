' On Error flows and the Err object
Sub Fails()
  Dim x
  x = 1 / 0
  WScript.Echo "not reached in Fails"
End Sub
Sub Handles()
  On Error Resume Next
  Fails
  WScript.Echo "Handles saw " & Err.Number
End Sub
Handles                                   ' expect: Handles saw 11
On Error Resume Next
Err.Raise 1000 + vbObjectError, "MySource", "My description"
WScript.Echo Err.Number - vbObjectError, Err.Source, Err.Description ' expect: 1000 MySource My description
Err.Clear
WScript.Echo Err.Number, "[" & Err.Description & "]"  ' expect: 0 []
Err.Raise 9
WScript.Echo Err.Number, Err.Description, Err.Source  ' expect: 9 Subscript out of range VBScript runtime error
Err.Raise 12345
WScript.Echo Err.Description                ' expect: Subscript out of range
Err.Clear
Err.Raise 12345
WScript.Echo Err.Description                ' expect: Unknown runtime error
Err.Number = 76
WScript.Echo Err, Err.Description          ' expect: 76 Path not found
x = UndefinedFunction(1)
WScript.Echo Err.Number                     ' expect: 13
Err.Clear
Set o = Nothing
o.Foo
WScript.Echo Err.Number, Err.Description    ' expect: 91 Object variable not set
Err.Clear
y = 5
y.Bar
WScript.Echo Err.Number, Err.Description    ' expect: 424 Object required: 'y'
Err.Clear
Set z = CreateObject("No.Such.Thing")
WScript.Echo Err.Number, Err.Description    ' expect: 429 ActiveX component can't create object
On Error GoTo 0
WScript.Echo Err.Number                     ' expect: 0
Function Inner()
  Inner = 1
  Err.Raise 5, "Inner"
  Inner = 2
End Function
On Error Resume Next
r = Inner()
WScript.Echo IsEmpty(r), Err.Source         ' expect: True Inner
On Error GoTo 0
Err.Raise 438
WScript.Echo "not reached"
' expect: ERROR 438: Object doesn't support this property or method
