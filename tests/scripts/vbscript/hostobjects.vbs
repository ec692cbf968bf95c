' Host objects through CreateObject and New RegExp
Set d = CreateObject("Scripting.Dictionary")
d.Add "a", 1
d("b") = 2
d.Item("c") = 3
WScript.Echo d.Count, d("b"), d.Exists("a"), d.Exists("z")   ' expect: 3 2 True False
For Each k In d
  WScript.Echo k & "=" & d(k)
Next
' expect: a=1
' expect: b=2
' expect: c=3
keys = d.Keys
WScript.Echo Join(keys, ","), TypeName(d)                   ' expect: a,b,c Dictionary
d.Remove "a"
WScript.Echo d.Count                                        ' expect: 2
Set re = New RegExp
re.Pattern = "(\w+)@(\w+)\.com"
re.Global = True
re.IgnoreCase = True
Set ms = re.Execute("mail ann@example.com and BOB@test.COM")
WScript.Echo ms.Count, ms(0).Value, ms(1).SubMatches(0)     ' expect: 2 ann@example.com BOB
WScript.Echo re.Test("nobody"), re.Replace("x@y.com", "$2 at $1") ' expect: False y at x
For Each m In ms
  WScript.Echo m.FirstIndex
Next
' expect: 5
' expect: 25
Set fso = CreateObject("Scripting.FileSystemObject")
WScript.Echo fso.GetExtensionName("dir/file.txt"), fso.GetBaseName("dir/file.txt") ' expect: txt file
On Error Resume Next
d.Add "b", 9
WScript.Echo Err.Number                                     ' expect: 457
