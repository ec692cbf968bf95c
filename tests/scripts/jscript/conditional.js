// Conditional compilation.
/*@cc_on
print("cc on"); // expect: cc on
@if (@_jscript_version >= 5)
print("version", @_jscript_version >= 5); // expect: version true
@elif (@_jscript_version >= 3)
print("old");
@else
print("ancient");
@end
@set @mine = 12
@set @twice = @mine * 2 + 1
print(@mine, @twice, @_jscript); // expect: 12 25 true
@if (@mine == 11)
print("no");
@elif (@mine == 12)
print("elif taken"); // expect: elif taken
@else
print("no");
@end
@if (!@_win32)
print("not win32");
@else
print("win32"); // expect: win32
@end
@if (@undefinedVar)
print("undefined is false");
@end
@*/
/*@ print("inside a cc comment runs"); @*/ // expect: inside a cc comment runs
//@ print("line form runs too"); // expect: line form runs too
