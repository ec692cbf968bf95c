' Const, Option-free implicit variables, console MsgBox/InputBox, Rnd, Stop, Call forms
Const Pi = 3.14159, Greeting = "hi"
Const Neg = -5
WScript.Echo Pi * 2, Greeting, Neg                  ' expect: 6.28318 hi -5
Function UsesConst() : UsesConst = Greeting & "!" : End Function
WScript.Echo UsesConst()                            ' expect: hi!
r = MsgBox("Shown on the console", vbOKOnly)       ' expect: Shown on the console
WScript.Echo r = vbOK                               ' expect: True
answer = InputBox("Name?")
WScript.Echo "got " & answer                        ' expect: Name? got typed answer
x = Rnd(-1)
first = Rnd()
x = Rnd(-1)
WScript.Echo first = Rnd(), Rnd(0) = Rnd(0)         ' expect: True True
Randomize
v = Rnd
WScript.Echo v >= 0 And v < 1                       ' expect: True
Stop
WScript.Echo "after Stop"                           ' expect: after Stop
Call WScript.Echo("called with Call")               ' expect: called with Call
WScript.Echo "a", _
             "b"                                    ' expect: a b
WScript.Echo ScriptEngine(), ScriptEngineMajorVersion() >= 5 ' expect: VBScript True
Dim arr : arr = Array(3, 1, 2)
WScript.Echo arr(0) + _
  arr(1)                                            ' expect: 4
WScript.Echo TypeName(Nothing), TypeName(Empty), TypeName(Null), TypeName(Err) ' expect: Nothing Empty Null ErrObject
If IsEmpty(undefinedThing) Then WScript.Echo "implicit Empty" ' expect: implicit Empty
s = ""
For i = 1 To 3 : s = s & i
  If i = 2 Then s = s & ","
Next
WScript.Echo s                                      ' expect: 12,3
Sub Shout(ByVal t) : WScript.Echo UCase(t) : End Sub
Shout "x" : Shout("y")                              ' expect: X
' expect: Y
WScript.Quit 4
WScript.Echo "never"
' expect: QUIT 4
