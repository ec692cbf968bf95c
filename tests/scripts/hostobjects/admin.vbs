' Exec, SpecialFolders, WScript.Network and the drives, as administration scripts use them
Set sh = CreateObject("WScript.Shell")
Set ex = sh.Exec("id -un")
who = Trim(Replace(ex.StdOut.ReadAll, vbLf, ""))
Do While ex.Status = 0
  WScript.Sleep 10
Loop
Set net = CreateObject("WScript.Network")
WScript.Echo net.UserName = who, ex.ExitCode, ex.ProcessID > 0            ' expect: True 0 True
WScript.Echo Len(net.ComputerName) > 0, Len(net.UserDomain) > 0         ' expect: True True
Set ex = sh.Exec("sh -c ""echo to-err >&2; exit 7""")
WScript.Echo ex.StdErr.ReadLine, ex.StdOut.AtEndOfStream                ' expect: to-err True
Do While ex.Status = 0
  WScript.Sleep 10
Loop
WScript.Echo ex.ExitCode                                                 ' expect: 7
Set ex = sh.Exec("cat")
ex.StdIn.WriteLine "line one"
ex.StdIn.Write "line two"
ex.StdIn.Close
WScript.Echo ex.StdOut.ReadLine & "|" & ex.StdOut.ReadLine               ' expect: line one|line two
WScript.Echo sh.SpecialFolders("NoSuchFolder") = "", Left(sh.SpecialFolders("Desktop"), 1) ' expect: True /
Set fso = CreateObject("Scripting.FileSystemObject")
Set root = fso.GetDrive("/")
WScript.Echo root.Path, root.IsReady, root.TotalSize >= root.FreeSpace, root.RootFolder.Path ' expect: / True True /
found = False
For Each d In fso.Drives
  If d.Path = "/" Then found = True
Next
WScript.Echo found, fso.DriveExists("/"), fso.DriveExists("Q:"), fso.GetDriveName("relative\x") = "" ' expect: True True False True
On Error Resume Next
sh.Exec "no-such-program-anywhere"
WScript.Echo Hex(Err.Number), Err.Description                            ' expect: 80070002 The system cannot find the file specified.
Err.Clear
Set q = fso.GetDrive("Q:")
WScript.Echo Err.Number, Err.Description                                 ' expect: 68 Device unavailable
Err.Clear
net.MapNetworkDrive "Z:", "\\server\share"
WScript.Echo Hex(Err.Number), Err.Description                            ' expect: 80070032 MapNetworkDrive is not supported on this system
