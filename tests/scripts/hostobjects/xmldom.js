// XML documents from JScript: XPath, Enumerator, building and the parse error
var doc = new ActiveXObject("MSXML2.DOMDocument.3.0");
doc.async = false;
doc.loadXML("<list><item n='1'>a</item><item n='2'>b</item><item n='3'>c</item></list>");
var items = doc.selectNodes("//item[@n >= 2]");
WScript.Echo(items.length, items.item(0).text);                 // expect: 2 b
var names = [];
for (var e = new Enumerator(doc.documentElement.childNodes); !e.atEnd(); e.moveNext())
    names.push(e.item().getAttribute("n"));
WScript.Echo(names.join(","));                                   // expect: 1,2,3
var n;
items.reset();
while ((n = items.nextNode()) != null)
    WScript.Echo(n.text);
// expect: b
// expect: c
var extra = doc.createElement("item");
extra.setAttribute("n", "4");
extra.text = "d & e";
doc.documentElement.appendChild(extra);
WScript.Echo(doc.selectSingleNode("//item[last()]").xml);        // expect: <item n="4">d &amp; e</item>
// A tree built deeper than a reader could walk is refused, not crashed on.
var deep = doc.createElement("d"), top = deep, depthError = "";
try { for (var i = 0; i < 5000; i++) deep = deep.appendChild(doc.createElement("d")); } catch (e) { depthError = e.description; }
WScript.Echo(depthError, String(top.getElementsByTagName("d").length > 1000));  // expect: The document is nested too deeply. true
WScript.Echo(doc.selectNodes("//item").length, doc.selectSingleNode("count(//item)") == null ? "x" : "y");
// expect: ERROR -2147467259: Expression does not return a node set: count(//item)
