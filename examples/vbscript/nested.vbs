' Nested procedures: a Sub calls a Function that calls another Function.
' Try: a breakpoint on the "Area = " line, then look at the call stack (three frames),
' step out twice, and step into Describe.

Option Explicit

Function Square(n)
    Square = n * n
End Function

Function Area(width, height)
    Dim result
    result = width * height
    If width = height Then
        result = Square(width)
    End If
    Area = result
End Function

Sub Describe(name, width, height)
    Dim a
    a = Area(width, height)
    WScript.Echo name & ": " & width & " x " & height & " = " & a
End Sub

WScript.Echo "Computing the areas of three rectangles"
Describe "door", 2, 5
Describe "tile", 3, 3
Describe "field", 40, 25
WScript.Echo "Done"
