' Numeric types, coercions and overflow promotion
WScript.Echo TypeName(1), TypeName(40000), TypeName(3000000000), TypeName(1.5) ' expect: Integer Long Double Double
WScript.Echo TypeName(32767 + 1), TypeName(2147483647 + 1)        ' expect: Long Double
WScript.Echo TypeName(CByte(5) + CByte(6)), TypeName(CByte(200) + CByte(100)) ' expect: Byte Integer
WScript.Echo TypeName(True + True), True + True                   ' expect: Integer -2
WScript.Echo TypeName(Empty + 1), TypeName("1" + 1), "1" + 1      ' expect: Integer Double 2
WScript.Echo "1" + "1", "1" & 1                                   ' expect: 11 11
WScript.Echo TypeName(CSng(1.5) + 1), TypeName(CCur(1) + 1), TypeName(10 / 2) ' expect: Single Currency Double
WScript.Echo CInt(2.5), CInt(3.5), CInt(-2.5), CLng(1.5), Round(2.5), Round(0.125, 2) ' expect: 2 4 -2 2 2 0.12
WScript.Echo Int(-2.5), Fix(-2.5), Int(2.7), Fix(2.7)             ' expect: -3 -2 2 2
WScript.Echo 7 \ 2, -7 \ 2, 7 Mod -3, -7 Mod 3, 5.5 Mod 2         ' expect: 3 -3 1 -1 0
WScript.Echo 1 / 3                                                ' expect: 0.333333333333333
WScript.Echo 1E+20, 1.5E-7, 123456789012345678                    ' expect: 1E+20 1.5E-07 1.23456789012346E+17
WScript.Echo CDbl("1e3"), CDbl(" 12.5 "), CLng("&H10"), CInt(True) ' expect: 1000 12.5 16 -1
WScript.Echo CBool("true"), CBool(0), CBool("1"), CBool(-3)       ' expect: True False True True
WScript.Echo CCur(1.23456), CCur(10) / 4, CSng(1) / 3             ' expect: 1.2346 2.5 0.3333333
WScript.Echo Abs(-5), Abs(-2.5), Sgn(-7), Sgn(0), Sgn(3.2)       ' expect: 5 2.5 -1 0 1
WScript.Echo Sqr(16), Exp(0), Log(1), Atn(0), Cos(0), Sin(0), Tan(0) ' expect: 4 1 0 0 1 0 0
WScript.Echo VarType(1), VarType(CLng(1)), VarType(1.5), VarType("s"), VarType(Empty), VarType(Null), VarType(True) ' expect: 2 3 5 8 0 1 11
WScript.Echo VarType(Array()), VarType(CCur(1)), VarType(CByte(1)), VarType(Now) ' expect: 8204 6 17 7
WScript.Echo IsNumeric("12"), IsNumeric("1e5"), IsNumeric("abc"), IsNumeric(Empty), IsNumeric(Null) ' expect: True True False True False
WScript.Echo FormatNumber(1234.567), FormatNumber(0.5, 0), FormatNumber(-0.25, 1, 0), FormatNumber(1234, 2, , , 0) ' expect: 1,234.57 1 -.3 1234.00
WScript.Echo FormatCurrency(1234.5), FormatPercent(0.256), FormatPercent(1, 0) ' expect: $1,234.50 25.60% 100%
WScript.Echo RGB(255, 0, 1), &HFF00& + 1                          ' expect: 65791 65281
x = 5 : x = -x : WScript.Echo x, -(-32768), TypeName(-(-32768))   ' expect: -5 32768 Long
WScript.Echo 0 = Empty, "" = Empty, Null = Null & "" ' expect: True True Null
n = 1
s = "1"
WScript.Echo n = s, s = 1, n < "a"                                  ' expect: False True True
On Error Resume Next
x = CInt(40000)
WScript.Echo Err.Number, Err.Description                         ' expect: 6 Overflow
Err.Clear
x = 1 / 0
WScript.Echo Err.Number, Err.Description                         ' expect: 11 Division by zero
Err.Clear
x = "a" * 2
WScript.Echo Err.Number, Err.Description                         ' expect: 13 Type mismatch
Err.Clear
x = CLng(Null)
WScript.Echo Err.Number, Err.Description                         ' expect: 94 Invalid use of Null
Err.Clear
x = 5 \ 0
WScript.Echo Err.Number                                          ' expect: 11
Err.Clear
x = CByte(-1)
WScript.Echo Err.Number                                          ' expect: 6
