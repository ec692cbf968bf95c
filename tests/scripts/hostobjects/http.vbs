' HTTP requests against the loopback server the test starts (%ORVAL_TEST_URL%)
Set sh = CreateObject("WScript.Shell")
base = sh.ExpandEnvironmentStrings("%ORVAL_TEST_URL%")

Set x = CreateObject("MSXML2.XMLHTTP")
x.open "GET", base & "/hello", False
x.send
WScript.Echo x.readyState, x.status, x.statusText, x.responseText          ' expect: 4 200 OK hello world
WScript.Echo x.getResponseHeader("x-test"), x.getResponseHeader("none") = "" ' expect: yes True
WScript.Echo InStr(x.getAllResponseHeaders, "Content-Type: text/plain" & vbCrLf) > 0 ' expect: True

' redirects are followed; a 404 is an answer, not an error
x.open "GET", base & "/redirect", False
x.send
WScript.Echo x.status, x.responseText                                      ' expect: 200 hello world
x.open "GET", base & "/missing", False
x.send
WScript.Echo x.status, x.statusText, x.responseText                        ' expect: 404 Not Found no such page

' bodies: text, bytes, the response as bytes and as an XML document
Set s = CreateObject("MSXML2.ServerXMLHTTP.6.0")
s.open "POST", base & "/echo", False
s.setRequestHeader "X-Custom", "custom value"
s.setRequestHeader "Content-Type", "text/plain; charset=utf-8"
s.send "Grüße"
WScript.Echo s.status, s.responseText, s.getResponseHeader("X-Method"), s.getResponseHeader("X-Custom") ' expect: 200 Grüße POST custom value
s.open "GET", base & "/bytes", False
s.send
b = s.responseBody
WScript.Echo UBound(b), b(0), b(65), b(255)                                ' expect: 255 0 65 255
s.open "PUT", base & "/echo", False
s.send b
back = s.responseBody
WScript.Echo LenB(s.responseText) > 0, UBound(back), back(200)              ' expect: True 255 200
s.open "GET", base & "/data.xml", False
s.send
WScript.Echo s.responseXML.selectNodes("//item").length, s.responseXML.selectSingleNode("//item[@id='2']").text ' expect: 2 two
s.open "GET", base & "/utf8", False
s.send
WScript.Echo s.responseText                                                ' expect: grüße €

' asynchronous with onreadystatechange, reached while the script sleeps
Dim states
Sub Changed
  states = states & x.readyState
End Sub
Set x.onreadystatechange = GetRef("Changed")
x.open "GET", base & "/hello", True
x.send
n = 0
Do While x.readyState <> 4 And n < 6000
  WScript.Sleep 10
  n = n + 1
Loop
WScript.Echo states, x.responseText                                        ' expect: 1234 hello world

' WinHttp: waitForResponse, redirects off, time-outs
Set w = CreateObject("WinHttp.WinHttpRequest.5.1")
w.Option(6) = False
w.Open "GET", base & "/redirect", True
w.Send
WScript.Echo w.WaitForResponse(60), w.Status, w.GetResponseHeader("Location") ' expect: True 302 /hello
On Error Resume Next
w.GetResponseHeader "No-Such-Header"
WScript.Echo Hex(Err.Number)                                               ' expect: 80072F76
Err.Clear
w.SetTimeouts 1000, 1000, 1000, 300
w.Open "GET", base & "/silent", False
w.Send
WScript.Echo Hex(Err.Number), Err.Description                              ' expect: 80072EE2 The operation timed out
Err.Clear
Set x.onreadystatechange = Nothing
x.open "GET", "ftp://127.0.0.1/x", False
WScript.Echo Hex(Err.Number)                                               ' expect: 80070057
Err.Clear
Set y = CreateObject("MSXML2.XMLHTTP")
t = y.status
WScript.Echo Hex(Err.Number)                                               ' expect: 8000000A
Err.Clear
y.send
WScript.Echo Hex(Err.Number)                                               ' expect: 80004005
Err.Clear
' a port nothing listens on (the server's own, once it is closed, is not knowable here: use 1)
y.open "GET", "http://127.0.0.1:1/", False
y.send
WScript.Echo Hex(Err.Number)                                               ' expect: 80072EFD
