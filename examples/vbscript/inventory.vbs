' Reads an inventory in XML with XPath, checks a web page on a local server and writes a
' UTF-8 report with ADODB.Stream. Start a server first, from the repository's top folder:
'   python3 -m http.server 8765 --bind 127.0.0.1 --directory examples
' then:
'   build/bin/cscript examples/vbscript/inventory.vbs [url]
Option Explicit

Dim fso, here, doc, servers, server, url, http, lines, report, stream, answer

Set fso = CreateObject("Scripting.FileSystemObject")
here = fso.GetParentFolderName(WScript.ScriptFullName)

' 1. The inventory, and the web servers in it
Set doc = CreateObject("MSXML2.DOMDocument.6.0")
doc.async = False
If Not doc.load(fso.BuildPath(here, "../data/servers.xml")) Then
  WScript.Echo "Cannot read the inventory: " & doc.parseError.reason
  WScript.Quit 1
End If
Set servers = doc.selectNodes("/inventory/server[@role='web']")
lines = Array()
For Each server In servers
  AddLine server.getAttribute("name") & " (" & server.selectSingleNode("owner").text & ")"
Next

' 2. The page the web servers serve
url = "http://127.0.0.1:8765/README.md"
If WScript.Arguments.Count > 0 Then url = WScript.Arguments(0)
Set http = CreateObject("MSXML2.ServerXMLHTTP.6.0")
http.setTimeouts 5000, 5000, 5000, 5000
On Error Resume Next
http.open "GET", url, False
http.send
If Err.Number <> 0 Then
  answer = "no answer from " & url & ": " & Err.Description
Else
  answer = url & " answered " & http.status & " " & http.statusText & ", " & Len(http.responseText) & " characters"
End If
On Error GoTo 0
AddLine answer

' 3. The report, in UTF-8
report = fso.BuildPath(fso.GetSpecialFolder(2).Path, "inventory-report.txt")
Set stream = CreateObject("ADODB.Stream")
stream.Type = 2
stream.Charset = "utf-8"
stream.Open
stream.WriteText "Web servers: " & servers.length, 1
stream.WriteText Join(lines, vbCrLf), 1
stream.SaveToFile report, 2
stream.Close
WScript.Echo "Report written to " & report
WScript.Echo Join(lines, vbCrLf)

Sub AddLine(text)
  ReDim Preserve lines(UBound(lines) + 1)
  lines(UBound(lines)) = text
End Sub
