' Rnd and Randomize follow the language's generator: a fresh engine's sequence, reseeding with
' a negative number, Rnd(0), and Randomize after Rnd(-1) for a repeatable sequence
WScript.Echo Rnd, Rnd(), Rnd(1)                     ' expect: 0.7055475 0.533424 0.5795186
WScript.Echo Rnd(0), Rnd(0), TypeName(Rnd(0))       ' expect: 0.5795186 0.5795186 Single
WScript.Echo Rnd(-1)                                ' expect: 0.224007
WScript.Echo Rnd(0), CLng(Rnd * 1E+08)                  ' expect: 0.224007 3584582
WScript.Echo Rnd(-1), Rnd(-1), Rnd(-1)              ' expect: 0.224007 0.224007 0.224007
' A Double argument is taken as a Single: both pick the same start
WScript.Echo Rnd(-0.1) = Rnd(CSng(-0.1)), Rnd(-2)   ' expect: True 0.7133257
' Rnd(-1) then Randomize n: the same n always gives the same sequence, another n another one
Function After(n)
  Dim i, s
  Rnd -1
  Randomize n
  For i = 1 To 3 : s = s & " " & Rnd : Next
  After = Mid(s, 2)
End Function
WScript.Echo After(2)                               ' expect: 0.5828429 0.5703611 0.3372375
WScript.Echo After(12345)                           ' expect: 0.376422 0.8146238 0.7294495
' only the upper half of the Double counts, whatever its lower bits hold
WScript.Echo Left(After(0.1), 19)                   ' expect: 0.8860655 0.1606932
WScript.Echo After(1.5) = After(1.5), After(1.5) = After(2) ' expect: True False
' Randomize without a number seeds from the clock; the numbers stay in [0, 1)
Randomize
ok = True
For i = 1 To 1000
  v = Rnd
  If v < 0 Or v >= 1 Or TypeName(v) <> "Single" Then ok = False
Next
WScript.Echo ok                                     ' expect: True
