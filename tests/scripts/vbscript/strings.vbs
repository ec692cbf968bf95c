' String built-ins
s = "Hello World"
WScript.Echo Len(s), Left(s, 5), Right(s, 5), Mid(s, 7), Mid(s, 2, 3)  ' expect: 11 Hello World World ell
WScript.Echo InStr(s, "o"), InStr(6, s, "o"), InStr(s, "z"), InStr(1, s, "WORLD", 1) ' expect: 5 8 0 7
WScript.Echo InStrRev(s, "o"), InStrRev(s, "o", 6)   ' expect: 8 5
WScript.Echo LCase(s), UCase(s)                      ' expect: hello world HELLO WORLD
WScript.Echo "[" & LTrim("  a  ") & "][" & RTrim("  a  ") & "][" & Trim("  a  ") & "]" ' expect: [a  ][  a][a]
WScript.Echo "[" & Space(3) & "]", String(4, "ab"), String(3, 65) ' expect: [   ] aaaa AAA
WScript.Echo StrComp("a", "B"), StrComp("a", "A", 1), StrComp("b", "a") ' expect: 1 0 1
WScript.Echo StrReverse("abc")                       ' expect: cba
WScript.Echo Replace("a-b-c", "-", "+"), Replace("aXbxc", "x", "_", 1, -1, 1), Replace("abcabc", "b", "", 3) ' expect: a+b+c a_b_c cac
WScript.Echo Replace("aaaa", "a", "b", 1, 2)        ' expect: bbaa
p = Split("a,b,,c", ",")
WScript.Echo UBound(p), p(0) & p(3), "[" & p(2) & "]" ' expect: 3 ac []
WScript.Echo UBound(Split("")), UBound(Split("x y z")), UBound(Split("a,b,c", ",", 2)) ' expect: -1 2 1
WScript.Echo Join(Array("x", 1, True), "-"), Join(Array("a", "b"))  ' expect: x-1-True a b
f = Filter(Array("apple", "Banana", "cherry"), "an")
WScript.Echo Join(f, ",")                            ' expect: Banana
WScript.Echo Join(Filter(Array("apple", "Banana", "cherry"), "A", True, 1), ",") ' expect: apple,Banana
WScript.Echo Join(Filter(Array("apple", "Banana", "cherry"), "an", False), ",") ' expect: apple,cherry
WScript.Echo Asc("A"), AscW("é"), Chr(66), ChrW(8364) = ChrW(&H20AC) ' expect: 65 233 B True
WScript.Echo Hex(255), Hex(-1), Hex(CLng(-1)), Oct(8), Hex(&HFFFF) ' expect: FF FFFF FFFFFFFF 10 FFFF
WScript.Echo Escape("a b&c/é"), Unescape("%41%u0042c")  ' expect: a%20b%26c/%E9 ABc
WScript.Echo Len(12345), Len(Null) & "|"            ' expect: 5 |
WScript.Echo "a" & Null & "b", IsNull(Null & Null)  ' expect: ab True
WScript.Echo Mid("abc", 5) = "", Left("abc", 10)     ' expect: True abc
WScript.Echo "abc" < "abd", "B" < "a", "10" < "9"   ' expect: True True True
On Error Resume Next
x = Mid("abc", 0)
WScript.Echo Err.Number, Err.Description             ' expect: 5 Invalid procedure call or argument
