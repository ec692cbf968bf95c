// Date: construction, getters, setters, UTC, parse, string forms.
var d = new Date(2020, 1, 29, 13, 45, 30, 250);
print(d.getFullYear(), d.getMonth(), d.getDate(), d.getDay(), d.getHours(), d.getMinutes(), d.getSeconds(), d.getMilliseconds());
// expect: 2020 1 29 6 13 45 30 250
var u = new Date(Date.UTC(2000, 0, 1, 0, 0, 0));
print(u.getTime(), u.getUTCFullYear(), u.getUTCMonth(), u.getUTCDate(), u.getUTCDay(), u.getUTCHours()); // expect: 946684800000 2000 0 1 6 0
print(u.toUTCString()); // expect: Sat, 1 Jan 2000 00:00:00 UTC
print(new Date(0).getTime(), new Date(86400000).getUTCDate(), Date.UTC(1970, 0, 1)); // expect: 0 2 0
var e = new Date(2021, 0, 31);
e.setMonth(1);
print(e.getMonth(), e.getDate()); // expect: 2 3
e.setDate(0);
print(e.getMonth(), e.getDate()); // expect: 1 28
e.setFullYear(2024, 1, 29);
print(e.getFullYear(), e.getMonth(), e.getDate()); // expect: 2024 1 29
e.setHours(25);
print(e.getDate(), e.getHours()); // expect: 1 1
var t = new Date(2000, 5, 15);
t.setTime(Date.UTC(1999, 11, 31, 23, 59, 59));
print(t.getUTCFullYear(), t.getUTCSeconds()); // expect: 1999 59
print(Date.parse("2000-01-01T00:00:00Z"), Date.parse("Sat, 1 Jan 2000 00:00:00 UTC"), Date.parse("Jan 1, 2000 00:00:00 GMT+0100"));
// expect: 946684800000 946684800000 946681200000
var local = new Date("1/15/2010 10:30:00");
print(local.getFullYear(), local.getMonth(), local.getDate(), local.getHours(), local.getMinutes()); // expect: 2010 0 15 10 30
var round = new Date(2015, 6, 4, 8, 9, 10);
print(Date.parse(round.toString()) === round.getTime(), Date.parse(round.toUTCString()) === round.getTime()); // expect: true true
print(isNaN(Date.parse("not a date")), isNaN(new Date(NaN).getDate()), new Date(NaN).toString()); // expect: true true NaN
print(new Date(1999, 0, 1).getYear(), new Date(2005, 0, 1).getYear()); // expect: 99 2005
print(typeof Date(), typeof new Date(), new Date(5) - new Date(2), new Date(10) > new Date(5)); // expect: string object 3 true
var tz = new Date(2000, 0, 1).getTimezoneOffset();
print(typeof tz, tz === tz); // expect: number true
print(new Date(2000, 0, 1, 12, 0, 0).toDateString()); // expect: Sat Jan 1 2000
print(new Date(Date.UTC(2000, 0, 1)).valueOf()); // expect: 946684800000
print(new Date(99, 0).getFullYear(), new Date(2000, 12).getFullYear(), new Date(2000, -1).getMonth()); // expect: 1999 2001 11
// The free forms of Date.parse: two-letter months, year first with slashes, glued words, offsets.
print(Date.parse("Ju 13 79 UTC") == Date.UTC(1979, 5, 13)); // expect: true
print(Date.parse("1970/01/01") == new Date(1970, 0, 1).getTime()); // expect: true
print(Date.parse("12Au91") == new Date(1991, 7, 12).getTime()); // expect: true
print(Date.parse("Jan 1 1970 00:00:00 +0400"), Date.parse("Jan 1 1970 UTC+0400"), Date.parse("Jan 1 1970 10:00 UTC-0130")); // expect: -14400000 -14400000 41400000
