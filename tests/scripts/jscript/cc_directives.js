// Conditional compilation in the forms scripts write it.
//@cc_on @*/
print("after stray end"); // expect: after stray end
@*/
/*@if (@_jscript) print("cc on"); @end @*/
// expect: cc on
@set @flag = true
print(@flag, !@flag, typeof @flag); // expect: true false boolean
print(true - 2, @flag - 2); // expect: -1 -1
@set @n = 3 * 2
print(@n, typeof @n); // expect: 6 number
@if (false)
  this is not JScript at all { ( ' "
@else
print("else branch"); // expect: else branch
@end
print(eval("@_jscript && 'eval sees cc'")); // expect: eval sees cc
