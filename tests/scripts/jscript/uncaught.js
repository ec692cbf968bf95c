// An error no handler catches ends the script with its text.
print("before"); // expect: before
var o = {};
o.missing.deeper = 1;
print("never");
// expect error: Object expected
