Dim i, total
total = 0
For i = 1 To 10
    total = total + i
Next
WScript.Echo "total=" & total
