Dim stopNow, n
stopNow = False
n = 0
Do While Not stopNow
    n = n + 1
    WScript.Sleep 20
Loop
WScript.Echo "stopped after " & n
