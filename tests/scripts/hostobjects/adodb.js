// ADODB.Stream from JScript: a UTF-8 file written and read back
var sh = new ActiveXObject("WScript.Shell");
var path = sh.ExpandEnvironmentStrings("%ORVAL_TEST_DIR%") + "/js.txt";
var s = new ActiveXObject("ADODB.Stream");
s.Type = 2;
s.Charset = "utf-8";
s.Open();
s.WriteText("line 1\u00e9", 1);
s.WriteText("line 2");
s.SaveToFile(path, 2);
s.Close();
var r = new ActiveXObject("ADODB.Stream");
r.Charset = "utf-8";
r.Open();
r.LoadFromFile(path);
WScript.Echo(r.Size, r.ReadText(-2), r.ReadText(-2), String(r.EOS));  // expect: 19 line 1é line 2 true
r.Position = 0;
r.Type = 1;
var bytes = r.Read(3).toArray();
WScript.Echo(bytes.join(","));                                         // expect: 239,187,191
try { r.SaveToFile(path, 1); } catch (e) { WScript.Echo(e.number & 0xFFFF, e.description); }
// expect: 3004 Write to file failed.
