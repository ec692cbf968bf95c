' Dates and times (fixed values; output in the en-US forms)
d = #2024-02-29 13:45:30#
WScript.Echo d                                        ' expect: 2/29/2024 1:45:30 PM
WScript.Echo Year(d), Month(d), Day(d), Hour(d), Minute(d), Second(d) ' expect: 2024 2 29 13 45 30
WScript.Echo Weekday(d), WeekdayName(Weekday(d)), WeekdayName(1, True), MonthName(2), MonthName(12, True) ' expect: 5 Thursday Sun February Dec
WScript.Echo DateSerial(2024, 13, 1), DateSerial(99, 1, 1), DateSerial(2024, 3, 0) ' expect: 1/1/2025 1/1/1999 2/29/2024
WScript.Echo TimeSerial(25, 0, 0), TimeSerial(1, 90, 0)  ' expect: 12/31/1899 1:00:00 AM 2:30:00 AM
WScript.Echo DateAdd("d", 1, d), DateAdd("m", 1, #1/31/2024#), DateAdd("yyyy", -1, d) ' expect: 3/1/2024 1:45:30 PM 2/29/2024 2/28/2023 1:45:30 PM
WScript.Echo DateAdd("h", 12, #1/1/2024#), DateAdd("n", -1, #1/1/2024#), DateAdd("ww", 2, #1/1/2024#) ' expect: 1/1/2024 12:00:00 PM 12/31/2023 11:59:00 PM 1/15/2024
WScript.Echo DateDiff("d", #1/1/2024#, #3/1/2024#), DateDiff("m", #1/31/2024#, #2/1/2024#), DateDiff("yyyy", #12/31/2023#, #1/1/2024#) ' expect: 60 1 1
WScript.Echo DateDiff("h", #1/1/2024 10:00#, #1/1/2024 12:30#), DateDiff("s", #1/1/2024#, #1/1/2024 0:01:00#) ' expect: 2 60
WScript.Echo DatePart("q", d), DatePart("y", d), DatePart("ww", #1/7/2024#), DatePart("w", d) ' expect: 1 60 2 5
WScript.Echo DateValue("March 5, 2021"), TimeValue("4:05 PM"), CDate("2021-03-05") + 1 ' expect: 3/5/2021 4:05:00 PM 3/6/2021
WScript.Echo IsDate("2/30/2024"), IsDate("12/25/2024"), IsDate("hello"), IsDate(#1/1/2000#) ' expect: False True False True
WScript.Echo FormatDateTime(d, 1), FormatDateTime(d, 2), FormatDateTime(d, 3), FormatDateTime(d, 4) ' expect: Thursday, February 29, 2024 2/29/2024 1:45:30 PM 13:45
WScript.Echo CDbl(#1/1/1900#), CDate(2), #12:00:00 AM#  ' expect: 2 1/1/1900 12:00:00 AM
WScript.Echo TypeName(Now), TypeName(Date), TypeName(Time), TypeName(Timer) ' expect: Date Date Date Single
WScript.Echo Now >= Date, Date = Int(Now), Year(Date) >= 2024   ' expect: True True True
WScript.Echo #1/1/2024# - #12/25/2023#, TypeName(#1/2/2024# - 1)  ' expect: 7 Date
