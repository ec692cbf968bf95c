' Execute, ExecuteGlobal, Eval, GetRef
x = 1
Execute "x = x + 1"
WScript.Echo x                              ' expect: 2
Sub Scope()
  Dim y
  y = 10
  Execute "y = y * 2"
  WScript.Echo y
End Sub
Scope                                       ' expect: 20
ExecuteGlobal "Function Sq(n) : Sq = n * n : End Function"
WScript.Echo Sq(7)                          ' expect: 49
WScript.Echo Eval("x * 10 + Sq(2)"), Eval("x = 2") ' expect: 24 True
Function Greet(name) : Greet = "hi " & name : End Function
Set f = GetRef("Greet")
WScript.Echo f("there")                     ' expect: hi there
Execute "If x = 2 Then" & vbCrLf & "WScript.Echo ""multi-line""" & vbCrLf & "End If" ' expect: multi-line
On Error Resume Next
Execute "x = "
WScript.Echo Err.Number, Err.Description    ' expect: 1023 Expected expression
