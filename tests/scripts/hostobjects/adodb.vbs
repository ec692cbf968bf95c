' ADODB.Stream: text in character sets, binary data, files and the error numbers
Set sh = CreateObject("WScript.Shell")
dir = sh.ExpandEnvironmentStrings("%ORVAL_TEST_DIR%")
Function Hexes(bytes)
  Dim s, i
  For i = 0 To UBound(bytes)
    s = s & Right("0" & Hex(bytes(i)), 2)
  Next
  Hexes = s
End Function

Set st = CreateObject("ADODB.Stream")
WScript.Echo st.State, st.Type, st.Charset                      ' expect: 0 2 Unicode
st.Type = 2
st.Charset = "utf-8"
st.Open
st.WriteText "Grüße", 1
st.WriteText "€"
WScript.Echo st.Size, st.Position, st.EOS                       ' expect: 15 15 True
st.SaveToFile dir & "/out.txt", 2
st.Position = 0
WScript.Echo st.ReadText(-2) & "|" & st.ReadText                 ' expect: Grüße|€
st.Close

Set b = CreateObject("ADODB.Stream")
b.Type = 1
b.Open
b.LoadFromFile dir & "/out.txt"
bytes = b.Read
WScript.Echo Hexes(bytes)                                       ' expect: EFBBBF4772C3BCC39F650D0AE282AC
b.Position = 3
WScript.Echo Hexes(b.Read(2)), b.Position                        ' expect: 4772 5
b.Position = 5
b.SetEOS
WScript.Echo b.Size, b.EOS, IsNull(b.Read)                       ' expect: 5 True True
b.Position = 0
b.Write bytes
WScript.Echo b.Size                                             ' expect: 15

' the same bytes read in other character sets
Set t = CreateObject("ADODB.Stream")
t.Open
t.Charset = "iso-8859-1"
t.LoadFromFile dir & "/out.txt"
t.Position = 3
WScript.Echo Len(t.ReadText(-2))                                 ' expect: 7
t.Position = 0
t.Charset = "us-ascii"
t.Close
t.Open
t.WriteText "Ol" & ChrW(233) & "!"
t.Position = 0
t.Type = 1
WScript.Echo Hexes(t.Read)                                      ' expect: 4F6C3F21

' CopyTo converts between the text streams' sets; LineSeparator
Set u = CreateObject("ADODB.Stream")
u.Open
u.Charset = "unicode"
u.LineSeparator = 10
u.WriteText "a", 1
u.WriteText "b"
u.Position = 0
Set v = CreateObject("ADODB.Stream")
v.Charset = "windows-1252"
v.Open
u.CopyTo v
v.Position = 0
v.Type = 1
WScript.Echo Hexes(v.Read), u.EOS                               ' expect: 610A62 True
u.Position = 0
u.Type = 1
WScript.Echo Hexes(u.Read(4))                                   ' expect: FFFE6100

' errors
On Error Resume Next
Set e = CreateObject("ADODB.Stream")
e.WriteText "x"
WScript.Echo Err.Number                                         ' expect: 3704
Err.Clear
e.Open
e.LoadFromFile dir & "/no-such-file.txt"
WScript.Echo Err.Number, Err.Description                        ' expect: 3002 File could not be opened.
Err.Clear
e.SaveToFile dir & "/out.txt"
WScript.Echo Err.Number                                         ' expect: 3004
Err.Clear
e.Read
WScript.Echo Err.Number                                         ' expect: 3219
Err.Clear
e.Charset = "no-such-charset"
WScript.Echo Err.Number                                         ' expect: 3001
Err.Clear
e.WriteText "abc"
e.Type = 1
WScript.Echo Err.Number                                         ' expect: 3219
