' A runtime error: the average of an empty list divides 0 by 0, an "Overflow" in
' VBScript. Run it under the debugger (cscript //D) to stop at the failing line with the
' error's description, or plainly to see the host's error message and exit code 1.
'

Option Explicit

Function Average(values)
    Dim total, v
    total = 0
    For Each v In values
        total = total + v
    Next
    Average = total / (UBound(values) - LBound(values) + 1)
End Function

Dim scores, none
scores = Array(7, 9, 4)
WScript.Echo "Average of 7, 9, 4: " & Average(scores)
none = Array()
WScript.Echo "Average of an empty list: " & Average(none)
WScript.Echo "This line is never reached"
