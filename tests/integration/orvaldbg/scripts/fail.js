var a = 1;
var b = null;
var c = b.length;
WScript.Echo("after");
