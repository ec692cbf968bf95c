' A loop worth a conditional breakpoint: the Collatz sequence of every start value up to
' 30, counting the steps of each. Try: a breakpoint on the "steps = steps + 1" line with
' the condition "start = 27" (the longest one), or a pass count of 100.

Option Explicit

Dim start, n, steps, longest, longestStart
longest = 0
For start = 1 To 30
    n = start
    steps = 0
    Do While n <> 1
        If n Mod 2 = 0 Then
            n = n \ 2
        Else
            n = 3 * n + 1
        End If
        steps = steps + 1
    Loop
    If steps > longest Then
        longest = steps
        longestStart = start
    End If
Next
WScript.Echo "Longest Collatz sequence below 31 starts at " & longestStart & " (" & longest & " steps)"
