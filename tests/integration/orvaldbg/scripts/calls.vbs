Function Twice(n)
    Dim r
    r = n * 2
    Twice = r
End Function

Dim v
v = Twice(21)
WScript.Echo "v=" & v
