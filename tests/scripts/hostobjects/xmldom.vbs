' XML documents: parsing, XPath, building, saving and the error paths
Set doc = CreateObject("MSXML2.DOMDocument.6.0")
doc.async = False
ok = doc.loadXML("<?xml version=""1.0""?><config><server name=""alpha"" port=""80""/><server name=""beta"" port=""8080""><note>backup &amp; spare</note></server></config>")
WScript.Echo ok, doc.parseError.errorCode, doc.documentElement.nodeName   ' expect: True 0 config
Set servers = doc.selectNodes("/config/server[@port > 100]")
WScript.Echo servers.length, servers.item(0).getAttribute("name")        ' expect: 1 beta
WScript.Echo doc.selectSingleNode("//note").text                          ' expect: backup & spare
WScript.Echo doc.selectSingleNode("//server[2]/note").xml                 ' expect: <note>backup &amp; spare</note>
WScript.Echo doc.selectNodes("//server").length, doc.getElementsByTagName("server").length ' expect: 2 2
WScript.Echo IsNull(doc.documentElement.getAttribute("none")), doc.selectSingleNode("//nothing") Is Nothing ' expect: True True
For Each s In doc.documentElement.childNodes
  WScript.Echo s.nodeName & " " & s.getAttribute("name") & " " & s.nodeType
Next
' expect: server alpha 1
' expect: server beta 1
Set kids = doc.documentElement.childNodes
WScript.Echo kids.length, kids(1).getAttribute("port"), kids.item(5) Is Nothing ' expect: 2 8080 True
WScript.Echo doc.documentElement.firstChild Is kids.item(0)                ' expect: True

' building a document
Set d2 = CreateObject("Microsoft.XMLDOM")
Set root = d2.createElement("log")
Set d2.documentElement = root
Set e = d2.createElement("entry")
e.setAttribute "level", "warn"
e.appendChild d2.createTextNode("disk <90%>")
root.appendChild e
root.appendChild(d2.createElement("entry")).text = "ok"
WScript.Echo d2.xml                                                      ' expect: <log><entry level="warn">disk &lt;90%&gt;</entry><entry>ok</entry></log>
' (a document's xml ends with a line end)                                ' expect:
root.removeChild e
WScript.Echo root.childNodes.length, e.text, e.parentNode Is Nothing      ' expect: 1 disk <90%> True
e.setAttribute "level", "info"
WScript.Echo e.getAttribute("level"), e.attributes.length                 ' expect: info 1

' saving and loading a file
Set sh = CreateObject("WScript.Shell")
dir = sh.ExpandEnvironmentStrings("%ORVAL_TEST_DIR%")
doc.save dir & "/config.xml"
Set d3 = CreateObject("MSXML2.DOMDocument")
WScript.Echo d3.load(dir & "/config.xml"), d3.selectSingleNode("//server[@name='alpha']/@port").text ' expect: True 80

' namespaces
d3.loadXML "<r xmlns:a='urn:a'><a:x>1</a:x><x>2</x></r>"
d3.setProperty "SelectionNamespaces", "xmlns:p='urn:a'"
WScript.Echo d3.selectSingleNode("//p:x").text, d3.selectNodes("//x").length ' expect: 1 1

' errors
WScript.Echo d3.loadXML("<a><b></a>"), d3.parseError.errorCode <> 0, d3.parseError.line ' expect: False True 1
WScript.Echo d3.documentElement Is Nothing                                ' expect: True
WScript.Echo Len(d3.parseError.reason) > 0                                ' expect: True
WScript.Echo d3.load(dir & "/missing.xml"), Hex(d3.parseError.errorCode)  ' expect: False 800C0006
On Error Resume Next
doc.selectNodes "//["
WScript.Echo Hex(Err.Number)                                              ' expect: 80004005
Err.Clear
root.appendChild Nothing
WScript.Echo Hex(Err.Number)                                              ' expect: 80004005
Err.Clear
e.appendChild root
e.appendChild e
WScript.Echo Hex(Err.Number), InStr(Err.Description, "ancestor") > 0      ' expect: 80004005 True
Err.Clear
doc.save "/no/such/folder/x.xml"
WScript.Echo Hex(Err.Number)                                              ' expect: 80070003
