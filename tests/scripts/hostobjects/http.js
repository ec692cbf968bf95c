// HTTP requests from JScript: a function as onreadystatechange, JSON-ish text back
var sh = new ActiveXObject("WScript.Shell");
var base = sh.ExpandEnvironmentStrings("%ORVAL_TEST_URL%");
var x = new ActiveXObject("MSXML2.XMLHTTP.6.0");
var seen = [];
x.onreadystatechange = function () { seen.push(x.readyState); };
x.open("POST", base + "/echo", false);
x.setRequestHeader("Content-Type", "application/json");
x.send('{"a": [1, 2]}');
WScript.Echo(x.status, x.responseText, x.getResponseHeader("Content-Type"), seen.join(""));
// expect: 200 {"a": [1, 2]} application/json 1234
var w = new ActiveXObject("WinHttp.WinHttpRequest.5.1");
w.Open("GET", base + "/hello", false);
w.Send();
WScript.Echo(w.Status, w.ResponseText);      // expect: 200 hello world
try { w.readyState; } catch (e) { WScript.Echo(e.number & 0xFFFF); }  // expect: 438
