' Constructs the language accepts that scripts in the wild use: each line must compile and run.
Dim a, b, y, z, o
a = 3 : b = 5
If a => 3 Then WScript.Echo "ge"          ' expect: ge
If a =< 2 Then WScript.Echo "le" Else WScript.Echo "not le"   ' expect: not le
If a >< b Then WScript.Echo "ne"          ' expect: ne
WScript.Echo (b => a) & " " & (b =< a) & " " & (a >< a)   ' expect: True False False

Select Case a
  Case 1 WScript.Echo "one"
  Case 3 WScript.Echo "three"
  Case Else WScript.Echo "else"
End Select
' expect: three
Select Case b
  Case 1, 2 WScript.Echo "small"
  Case Else WScript.Echo "else"
End Select
' expect: else

' Declarations inside a block that never runs are still made.
If False Then
  Sub Hidden(x)
    WScript.Echo "hidden " & x
  End Sub
  Function Twice(x)
    Twice = 2 * x
  End Function
  Const Hundred = 100
End If
Hidden 1                                  ' expect: hidden 1
WScript.Echo Twice(4) & " " & Hundred     ' expect: 8 100
Sub UsesLocalConst
  If a = 0 Then
    Const Inner = "inner"
  End If
  WScript.Echo Inner
End Sub
UsesLocalConst                            ' expect: inner

Class C
  Public V
  Private Sub Class_Initialize : V = 7 : End Sub
  Public Function M(k) : M = V + k : End Function
  Public Sub Show() : WScript.Echo "show " & V : End Sub
End Class
WScript.Echo (New C).V                    ' expect: 7
Call (New C).Show()                       ' expect: show 7
WScript.Echo (New C).M(1)                 ' expect: 8
Function F(x) : F = x * 10 : End Function
y = (F)(4)
WScript.Echo y                            ' expect: 40
z = Array(5, 6)
WScript.Echo ((z))(1)                     ' expect: 6
y = ((z))(0)
WScript.Echo y                            ' expect: 5
Sub S(x) : WScript.Echo "S " & x : End Sub
Call (((S))) (9)                          ' expect: S 9

' Words that are keywords only in one statement are names everywhere else.
Dim Property, Default, Explicit, Step
Property = 1 : Default = 2 : Explicit = 3 : Step = 4
WScript.Echo Property + Default + Explicit + Step   ' expect: 10
Dim i
For i = 0 To 8 Step Step
  y = i
Next
WScript.Echo y                            ' expect: 8
Function Error(Step, Property)
  Error = Step & Property
End Function
WScript.Echo Error("a", "b")              ' expect: ab
Class Named
  Public Default
  Public Property Get Property() : Property = "prop" : End Property
  Public Default Function Explicit(Step) : Explicit = Step * 2 : End Function
  Public Sub Error() : WScript.Echo "error method" : End Sub
End Class
Set o = New Named
o.Default = "field"
WScript.Echo o.Default & " " & o.Property & " " & o(21)   ' expect: field prop 42
o.Error                                   ' expect: error method
On Error Resume Next
Error.Clear()
WScript.Echo "after " & (Err.Number <> 0)   ' expect: after True
On Error GoTo 0

' The end of a procedure may follow its last statement on the same line.
Sub OneLine(x) : WScript.Echo "one line " & x End Sub
Function OneLineF(x) : OneLineF = x + 1 End Function
Class OneLineC
  Public W
  Public Property Get P : P = "p" End Property
End Class
OneLine 1                                 ' expect: one line 1
WScript.Echo OneLineF(1) & (New OneLineC).P   ' expect: 2p

' The same procedure declared twice: the last declaration is the one called.
Function Dup() : Dup = "first" : End Function
Function Dup() : Dup = "second" : End Function
WScript.Echo Dup()                        ' expect: second

WScript.Echo CBool("#TRUE#") & " " & CBool("#FALSE#")   ' expect: True False
WScript.Echo CByte(True) & " " & TypeName(CByte(True))   ' expect: 255 Byte
