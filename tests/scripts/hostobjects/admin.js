// The same objects from JScript
var sh = new ActiveXObject("WScript.Shell");
var ex = sh.Exec("printf \"%s\\n\" \"two words\" $PATH");
WScript.Echo(ex.StdOut.ReadLine() + "|" + ex.StdOut.ReadLine());  // expect: two words|$PATH
while (ex.Status == 0) WScript.Sleep(10);
WScript.Echo(ex.ExitCode);                                          // expect: 0
var fso = new ActiveXObject("Scripting.FileSystemObject");
var drives = new Enumerator(fso.Drives), count = 0;
for (; !drives.atEnd(); drives.moveNext()) count++;
WScript.Echo(String(count == fso.Drives.Count), String(fso.GetDrive("/").IsReady)); // expect: true true
var net = new ActiveXObject("WScript.Network");
try { net.AddWindowsPrinterConnection("\\\\srv\\printer"); } catch (e) { WScript.Echo(e.message); }
// expect: AddWindowsPrinterConnection is not supported on this system
WScript.Echo(String(sh.SpecialFolders.Item("unknown") === ""));     // expect: true
