/*
 * Binds each supported ProgID to a factory lambda that builds a new host object every time it
 * runs. Several ProgIDs share one class: all the DOM names create XmlDocument, and the three HTTP
 * families each create an HttpRequest whose Kind selects its behaviour. Objects can be created by
 * these names only after this function has run on the factory.
 */
#include "script/hostobjects/adodbstream.h"
#include "script/hostobjects/dictionary.h"
#include "script/hostobjects/filesystemobject.h"
#include "script/hostobjects/httprequest.h"
#include "script/hostobjects/regexpobject.h"
#include "script/hostobjects/shell.h"
#include "script/hostobjects/wshnetwork.h"
#include "script/hostobjects/xmldom.h"
#include "script/runtime/objectfactory.h"

namespace orval::script {

// Every lambda allocates a new instance, so objects created under the same name share no state
// through the factory.
void registerHostObjects(ObjectFactory& factory)
{
    factory.registerClass(QStringLiteral("Scripting.Dictionary"),
                          [] { return Ref<Dispatch>(new host::Dictionary()); });
    factory.registerClass(QStringLiteral("Scripting.FileSystemObject"),
                          [] { return Ref<Dispatch>(new host::FileSystemObject()); });
    factory.registerClass(QStringLiteral("WScript.Shell"),
                          [] { return Ref<Dispatch>(new host::WshShell()); });
    factory.registerClass(QStringLiteral("WScript.Network"),
                          [] { return Ref<Dispatch>(new host::WshNetwork()); });
    // Every version suffix and alias here maps to the same XmlDocument class.
    for (const char* progId : {"MSXML2.DOMDocument", "MSXML2.DOMDocument.3.0", "MSXML2.DOMDocument.6.0",
                               "MSXML2.FreeThreadedDOMDocument", "MSXML2.FreeThreadedDOMDocument.6.0",
                               "Microsoft.XMLDOM", "MSXML.DOMDocument"})
        factory.registerClass(QString::fromLatin1(progId),
                              [] { return Ref<Dispatch>(new host::XmlDocument()); });
    using Http = host::HttpRequest::Kind;
    for (const char* progId : {"MSXML2.XMLHTTP", "MSXML2.XMLHTTP.3.0", "MSXML2.XMLHTTP.6.0", "Microsoft.XMLHTTP"})
        factory.registerClass(QString::fromLatin1(progId),
                              [] { return Ref<Dispatch>(new host::HttpRequest(Http::XmlHttp)); });
    for (const char* progId : {"MSXML2.ServerXMLHTTP", "MSXML2.ServerXMLHTTP.3.0", "MSXML2.ServerXMLHTTP.6.0"})
        factory.registerClass(QString::fromLatin1(progId),
                              [] { return Ref<Dispatch>(new host::HttpRequest(Http::ServerXmlHttp)); });
    factory.registerClass(QStringLiteral("WinHttp.WinHttpRequest.5.1"),
                          [] { return Ref<Dispatch>(new host::HttpRequest(Http::WinHttp)); });
    factory.registerClass(QStringLiteral("ADODB.Stream"),
                          [] { return Ref<Dispatch>(new host::AdoStream()); });
    factory.registerClass(QStringLiteral("VBScript.RegExp"),
                          [] { return Ref<Dispatch>(new host::RegExpObject()); });
}

} // namespace orval::script
