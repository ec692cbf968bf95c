// Whatever a script passes, a host object answers with a value or a script error: never a
// crash, never another kind of exception, never a hang.

#include "invoke_helpers.h"

#include "script/hostobjects/hostenvironment.h"
#include "script/hostobjects/textstream.h"
#include "script/hostobjects/wscriptobject.h"

#include <QDir>
#include <QTemporaryDir>

using namespace hosttest;
using namespace orval::script::host;

namespace {

// Each entry is one argument list: none, Empty, Null, Nothing, the object under test itself, an
// array, a negative number, a huge double, an empty string, names that exist nowhere with a
// number, wildcards with too many arguments, and a missing argument ahead of a number.
std::vector<std::vector<Variant>> argumentSets(const Ref<Dispatch>& someObject)
{
    return {
        {},
        {Variant()},
        {Variant::null()},
        {Variant::nothing()},
        {Variant(someObject)},
        {makeArray({Variant(1), Variant(u"a")})},
        {int32_t(-1)},
        {1e300},
        {u""},
        {u"zz_not_a_file", u"zz_other", int32_t(3)},
        {u"*", u"*", true, u"extra", u"more"},
        {missingArg(), int32_t(2)},
    };
}

class Robustness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = QDir::currentPath();
        // Relative names in the arguments ("*", "zz_not_a_file") land in a folder of their
        // own, away from the files the test keeps.
        QDir().mkdir(dir.filePath("play"));
        // Relative names in the argument sets resolve inside this folder, so wildcards such as "*"
        // act only there.
        QDir::setCurrent(dir.filePath("play"));
        // qgetenv gives a null array when the variable is unset, which TearDown uses to decide
        // between unsetting and restoring it.
        savedRegistry = qgetenv("ORVAL_REGISTRY_FILE");
        // Points the variable at a file inside the temporary directory for the length of the test.
        qputenv("ORVAL_REGISTRY_FILE", dir.filePath("registry.json").toLocal8Bit());
        HostEnvironment env;
        // Output is dropped and every read gets false straight away instead of console input.
        env.writeOut = [](const QString&) {};
        env.writeErr = [](const QString&) {};
        env.readLine = [](QString&) { return false; };
        setHostEnvironment(env);
    }
    void TearDown() override
    {
        // Resets the host environment so later tests do not inherit the silent handlers.
        setHostEnvironment({});
        QDir::setCurrent(saved);
        if (savedRegistry.isNull())
            qunsetenv("ORVAL_REGISTRY_FILE");
        else
            qputenv("ORVAL_REGISTRY_FILE", savedRegistry);
    }

    // Calls every member with every argument set, as a call, a read and an assignment.
    void hammer(const Ref<Dispatch>& object, const QStringList& membersToTry)
    {
        for (const QString& member : membersToTry) {
            for (auto args : argumentSets(object)) {
                // Every member is tried as a call or read, as an assignment and as a reference
                // assignment.
                for (unsigned kinds : {unsigned(InvokeMethod | InvokePropertyGet), unsigned(InvokePropertyPut),
                                       unsigned(InvokePropertyPutRef)}) {
                    // Each invoke gets its own copy of the argument list.
                    std::vector<Variant> copy = args;
                    // An assignment carries its value as the last argument, so an empty list
                    // cannot form one.
                    if (kinds != (InvokeMethod | InvokePropertyGet) && copy.empty())
                        continue; // an assignment always has a value
                    try {
                        // debugText formats the result, so a value that fails only when shown is
                        // caught too.
                        Variant result = object->invoke(member, kinds, copy);
                        (void)result.debugText();
                    } catch (const ScriptError&) {
                    } catch (const ScriptQuit&) {
                    } catch (const std::exception& e) {
                        ADD_FAILURE() << member.toStdString() << ": " << e.what();
                    }
                }
            }
            (void)object->inspect();
        }
    }

    QTemporaryDir dir;
    QString saved;
    QByteArray savedRegistry;
};

TEST_F(Robustness, EveryMemberWithOddArguments)
{
    QDir().mkdir(dir.filePath("keep"));
    QFile f(dir.filePath("keep/file.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("line\r\n");
    f.close();
    QDir().mkdir(dir.filePath("keep/folder"));

    // Every object first: the hammering renames and deletes what it can.
    Ref<Dispatch> fso = create("Scripting.FileSystemObject");
    Ref<Dispatch> file = call(fso, "GetFile", {dir.filePath("keep/file.txt")}).toObject();
    Ref<Dispatch> folder = call(fso, "GetFolder", {dir.filePath("keep/folder")}).toObject();
    Ref<Dispatch> reader = call(fso, "OpenTextFile", {dir.filePath("keep/file.txt")}).toObject();
    // Opens out.txt with mode 2 and the create flag, giving a stream used for writing.
    Ref<Dispatch> writer = call(fso, "OpenTextFile", {dir.filePath("keep/out.txt"), 2, true}).toObject();

    // "Nope" is no member at all and must also end in a value or a script error.
    const QStringList dictionaryMembers{"Add", "Exists", "Item", "", "Items", "Keys", "Remove", "RemoveAll",
                                        "Count", "Key", "CompareMode", "HashVal", "Nope"};
    hammer(create("Scripting.Dictionary"), dictionaryMembers);

    const QStringList fsoMembers{"FileExists", "FolderExists", "DriveExists", "GetFile", "GetFolder",
                                 "GetFileName", "GetBaseName", "GetExtensionName", "GetParentFolderName",
                                 "GetDriveName", "BuildPath", "GetAbsolutePathName", "OpenTextFile",
                                 "CreateTextFile", "CopyFile", "MoveFile", "DeleteFile", "CopyFolder",
                                 "MoveFolder", "CreateFolder", "DeleteFolder", "GetTempName", "GetSpecialFolder"};
    hammer(fso, fsoMembers);

    const QStringList fileMembers{"Name", "Path", "", "Size", "DateCreated", "DateLastModified", "Type",
                                  "Attributes", "ParentFolder", "OpenAsTextStream", "Files", "Copy"};
    hammer(file, fileMembers);
    // A folder is tried with the file members plus those only a folder has.
    hammer(folder, fileMembers + QStringList{"Files", "SubFolders", "IsRootFolder", "CreateTextFile"});

    const QStringList streamMembers{"ReadLine", "ReadAll", "Read", "Skip", "SkipLine", "AtEndOfStream",
                                    "AtEndOfLine", "Write", "WriteLine", "WriteBlankLines", "Line", "Column"};
    // Close comes last in the reader's list, so every other member is first tried on an open
    // stream; the writer is never closed here.
    hammer(reader, streamMembers + QStringList{"Close"});
    hammer(writer, streamMembers);

    hammer(create("WScript.Shell"), {"ExpandEnvironmentStrings", "Environment", "CurrentDirectory", "Popup",
                                     "RegRead", "RegWrite", "RegDelete", "Run"});
    hammer(call(create("WScript.Shell"), "Environment").toObject(), {"Item", "", "Count", "Remove"});

    Ref<Dispatch> re = create("VBScript.RegExp");
    hammer(re, {"Pattern", "IgnoreCase", "Global", "Multiline", "Test", "Execute", "Replace"});

    WScriptInfo info;
    info.scriptFullName = dir.filePath("s.vbs");
    info.arguments = QStringList{"/a:1", "b"};
    // Built directly with a script path and arguments in both slash and plain form, so the
    // Arguments members have something to sort.
    Ref<Dispatch> ws(new WScriptObject(info));
    hammer(ws, {"Echo", "Arguments", "ScriptName", "Name", "Version", "Interactive", "Quit", "Sleep", "StdIn",
                "StdOut", "CreateObject", "GetObject", "ConnectObject", "DisconnectObject"});
    hammer(call(ws, "Arguments").toObject(), {"Item", "", "Count", "Named", "Unnamed"});
}

} // namespace

namespace {

TEST_F(Robustness, AdministrationObjectsWithOddArguments)
{
    Ref<Dispatch> doc = create("MSXML2.DOMDocument");
    // The document holds an element, an attribute, text, a comment and a processing instruction,
    // so each kind of node can be tried.
    ASSERT_TRUE(call(doc, "loadXML", {u"<a x='1'><b>t</b><!--c--><?p d?></a>"}).toBool());
    Ref<Dispatch> root = call(doc, "documentElement").toObject();
    Ref<Dispatch> b = call(root, "firstChild").toObject();
    Ref<Dispatch> attribute = call(root, "getAttributeNode", {u"x"}).toObject();
    Ref<Dispatch> text = call(b, "firstChild").toObject();
    // Item 1 of the root's children is the comment, right after element b.
    Ref<Dispatch> comment = call(call(root, "childNodes"), "item", {1}).toObject();
    Ref<Dispatch> list = call(doc, "selectNodes", {u"//node()"}).toObject();
    const QStringList nodeMembers{
        "nodeName", "nodeValue", "nodeType", "nodeTypeString", "parentNode", "childNodes", "firstChild",
        "lastChild", "previousSibling", "nextSibling", "attributes", "ownerDocument", "appendChild",
        "insertBefore", "removeChild", "replaceChild", "hasChildNodes", "cloneNode", "text", "xml",
        "selectNodes", "selectSingleNode", "baseName", "prefix", "namespaceURI", "tagName", "getAttribute",
        "setAttribute", "removeAttribute", "getAttributeNode", "getElementsByTagName", "name", "value"};
    for (const Ref<Dispatch>& node : {root, b, attribute, text, comment})
        hammer(node, nodeMembers);
    hammer(list, {"length", "item", "", "nextNode", "reset", "getNamedItem"});
    hammer(call(root, "attributes").toObject(), {"length", "item", "getNamedItem"});
    hammer(doc, nodeMembers + QStringList{"documentElement", "createElement", "createTextNode",
                                          "createAttribute", "createComment", "createCDATASection",
                                          "createProcessingInstruction", "createDocumentFragment", "save",
                                          "async", "parseError", "readyState", "preserveWhiteSpace",
                                          "setProperty", "getProperty", "url", "loadXML", "load"});
    // Nodes kept from a document that was replaced stay usable.
    (void)call(b, "xml");
    hammer(call(doc, "parseError").toObject(), {"errorCode", "reason", "line", "linepos", "srcText"});

    const QStringList streamMembers{"Type", "Charset", "Mode", "State", "LineSeparator", "Position", "Size",
                                    "EOS", "ReadText", "WriteText", "Read", "Write", "SetEOS", "CopyTo",
                                    "SkipLine", "SaveToFile", "LoadFromFile", "Flush", "Close", "Open"};
    hammer(create("ADODB.Stream"), streamMembers);
    Ref<Dispatch> stream = create("ADODB.Stream");
    call(stream, "Open");
    // The stream is tried twice: unopened, then opened.
    hammer(stream, streamMembers);

    hammer(create("WScript.Network"), {"UserName", "ComputerName", "UserDomain", "MapNetworkDrive",
                                       "RemoveNetworkDrive", "EnumNetworkDrives", "AddWindowsPrinterConnection",
                                       "SetDefaultPrinter"});
    Ref<Dispatch> fso = create("Scripting.FileSystemObject");
    hammer(call(fso, "GetDrive", {u"/"}).toObject(), {"Path", "", "DriveLetter", "DriveType", "FileSystem",
                                                      "FreeSpace", "TotalSize", "IsReady", "RootFolder",
                                                      "SerialNumber", "ShareName", "VolumeName"});
    hammer(fso, {"Drives", "GetDrive", "GetDriveName", "DriveExists"});
    Ref<Dispatch> shell = create("WScript.Shell");
    hammer(call(shell, "SpecialFolders").toObject(), {"Item", "", "Count"});
    // cat copies its input until that input ends; StdIn is closed between the two rounds, so the
    // second round meets a process whose input has ended.
    Ref<Dispatch> exec = call(shell, "Exec", {u"cat"}).toObject();
    hammer(exec, {"StdIn", "Status", "ExitCode", "ProcessID"});
    call(call(exec, "StdIn"), "Close");
    hammer(exec, {"StdOut", "StdErr", "Terminate", "Status"});

    // No argument set names a URL, so nothing is ever sent.
    for (const char* progId : {"MSXML2.XMLHTTP", "MSXML2.ServerXMLHTTP", "WinHttp.WinHttpRequest.5.1"})
        hammer(create(progId), {"open", "setRequestHeader", "send", "abort", "status", "statusText",
                                "responseText", "responseBody", "responseXML", "getResponseHeader",
                                "getAllResponseHeaders", "readyState", "onreadystatechange", "setTimeouts",
                                "waitForResponse", "Option"});
}

} // namespace
