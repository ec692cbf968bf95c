// The debugging interfaces between the debugger and the script applications it debugs:
// the machine debug manager, applications and their threads, document trees, documents
// and their text, code contexts, stack frames, expressions and properties, and the event
// sinks the debugger implements. The local implementation lives in platform/local/.
//
// Conventions of this layer:
// - Strings are QString; an out string is a QString*, an in string a const QString&.
// - An out interface is a ComPtr<I>* that receives its own reference; callers never
//   release by hand. In interfaces are plain pointers, borrowed for the call.
// - Enumerators fill arrays of records or ComPtrs: Next(count, array, fetched) returns
//   S_OK when all `count` items were fetched and S_FALSE when fewer were left.
#pragma once

#include "platform/com.h"

#include <QList>

struct IApplicationDebugger;
struct IDebugApplicationNode;
struct IDebugCodeContext;
struct IDebugDocument;
struct IDebugDocumentContext;
struct IDebugDocumentText;
struct IDebugExpression;
struct IDebugExpressionCallBack;
struct IDebugProperty;
struct IDebugStackFrame;
struct IEnumDebugApplicationNodes;
struct IEnumDebugCodeContexts;
struct IEnumDebugPropertyInfo;
struct IEnumDebugStackFrames;
struct IEnumRemoteDebugApplications;
struct IEnumRemoteDebugApplicationThreads;
struct IRemoteDebugApplication;
struct IRemoteDebugApplicationThread;
struct IConnectionPoint;

// ---------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------

inline constexpr CLSID CLSID_MachineDebugManager = MakeGuid("{0C0A3666-30C9-11D0-8F20-00805F2CD064}");

// Class contexts of CoCreateInstance; the engine asks with 7 (all three).
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_ALL = 0x7;

using BREAKREASON = DWORD;
inline constexpr BREAKREASON BREAKREASON_STEP = 0;
inline constexpr BREAKREASON BREAKREASON_BREAKPOINT = 1;
inline constexpr BREAKREASON BREAKREASON_DEBUGGER_BLOCK = 2;
inline constexpr BREAKREASON BREAKREASON_HOST_INITIATED = 3;
inline constexpr BREAKREASON BREAKREASON_LANGUAGE_INITIATED = 4;
inline constexpr BREAKREASON BREAKREASON_DEBUGGER_HALT = 5;
inline constexpr BREAKREASON BREAKREASON_ERROR = 6;
inline constexpr BREAKREASON BREAKREASON_JIT = 7;

using BREAKRESUMEACTION = DWORD;
inline constexpr BREAKRESUMEACTION BREAKRESUMEACTION_ABORT = 0;
inline constexpr BREAKRESUMEACTION BREAKRESUMEACTION_CONTINUE = 1;
inline constexpr BREAKRESUMEACTION BREAKRESUMEACTION_STEP_INTO = 2;
inline constexpr BREAKRESUMEACTION BREAKRESUMEACTION_STEP_OVER = 3;
inline constexpr BREAKRESUMEACTION BREAKRESUMEACTION_STEP_OUT = 4;
inline constexpr BREAKRESUMEACTION BREAKRESUMEACTION_IGNORE = 5;

using ERRORRESUMEACTION = DWORD;
inline constexpr ERRORRESUMEACTION ERRORRESUMEACTION_ReexecuteErrorStatement = 0;
inline constexpr ERRORRESUMEACTION ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller = 1;
inline constexpr ERRORRESUMEACTION ERRORRESUMEACTION_SkipErrorStatement = 2;

using BREAKPOINT_STATE = DWORD;
inline constexpr BREAKPOINT_STATE BREAKPOINT_DELETED = 0;
inline constexpr BREAKPOINT_STATE BREAKPOINT_DISABLED = 1;
inline constexpr BREAKPOINT_STATE BREAKPOINT_ENABLED = 2;

using DOCUMENTNAMETYPE = DWORD;
inline constexpr DOCUMENTNAMETYPE DOCUMENTNAMETYPE_APPNODE = 0;
inline constexpr DOCUMENTNAMETYPE DOCUMENTNAMETYPE_TITLE = 1;
inline constexpr DOCUMENTNAMETYPE DOCUMENTNAMETYPE_FILE_TAIL = 2;
inline constexpr DOCUMENTNAMETYPE DOCUMENTNAMETYPE_URL = 3;

// Field masks of DebugPropertyInfo requests.
inline constexpr DWORD DBGPROP_INFO_NAME = 0x01;
inline constexpr DWORD DBGPROP_INFO_TYPE = 0x02;
inline constexpr DWORD DBGPROP_INFO_VALUE = 0x04;
inline constexpr DWORD DBGPROP_INFO_ATTRIBUTES = 0x08;
inline constexpr DWORD DBGPROP_INFO_DEBUGPROP = 0x10;
inline constexpr DWORD DBGPROP_INFO_FULLNAME = 0x20;
inline constexpr DWORD DBGPROP_INFO_STANDARD = DBGPROP_INFO_NAME | DBGPROP_INFO_TYPE
    | DBGPROP_INFO_VALUE | DBGPROP_INFO_ATTRIBUTES;
inline constexpr DWORD DBGPROP_INFO_ALL = DBGPROP_INFO_STANDARD | DBGPROP_INFO_DEBUGPROP
    | DBGPROP_INFO_FULLNAME;

// Attribute bits of DebugPropertyInfo::m_dwAttrib.
inline constexpr DWORD DBGPROP_ATTRIB_NO_ATTRIB = 0;
inline constexpr DWORD DBGPROP_ATTRIB_VALUE_IS_INVALID = 0x8;
inline constexpr DWORD DBGPROP_ATTRIB_VALUE_IS_EXPANDABLE = 0x10;
inline constexpr DWORD DBGPROP_ATTRIB_VALUE_IS_FAKE = 0x20;
inline constexpr DWORD DBGPROP_ATTRIB_VALUE_IS_METHOD = 0x100;
inline constexpr DWORD DBGPROP_ATTRIB_VALUE_IS_EVENT = 0x200;
inline constexpr DWORD DBGPROP_ATTRIB_VALUE_IS_RAW_STRING = 0x400;
inline constexpr DWORD DBGPROP_ATTRIB_VALUE_READONLY = 0x800;
inline constexpr DWORD DBGPROP_ATTRIB_ACCESS_PUBLIC = 0x1000;
inline constexpr DWORD DBGPROP_ATTRIB_ACCESS_PRIVATE = 0x2000;
inline constexpr DWORD DBGPROP_ATTRIB_ACCESS_PROTECTED = 0x4000;
inline constexpr DWORD DBGPROP_ATTRIB_ACCESS_FINAL = 0x8000;
inline constexpr DWORD DBGPROP_ATTRIB_STORAGE_GLOBAL = 0x10000;
inline constexpr DWORD DBGPROP_ATTRIB_STORAGE_STATIC = 0x20000;
inline constexpr DWORD DBGPROP_ATTRIB_STORAGE_FIELD = 0x40000;
inline constexpr DWORD DBGPROP_ATTRIB_STORAGE_VIRTUAL = 0x80000;
inline constexpr DWORD DBGPROP_ATTRIB_TYPE_IS_CONSTANT = 0x100000;
inline constexpr DWORD DBGPROP_ATTRIB_TYPE_IS_SYNCHRONIZED = 0x200000;
inline constexpr DWORD DBGPROP_ATTRIB_TYPE_IS_VOLATILE = 0x400000;
inline constexpr DWORD DBGPROP_ATTRIB_HAS_EXTENDED_ATTRIBS = 0x800000;

// Flags of IDebugExpressionContext::ParseLanguageText.
inline constexpr DWORD DEBUG_TEXT_ISEXPRESSION = 0x01;
inline constexpr DWORD DEBUG_TEXT_RETURNVALUE = 0x02;
inline constexpr DWORD DEBUG_TEXT_NOSIDEEFFECTS = 0x04;
inline constexpr DWORD DEBUG_TEXT_ALLOWBREAKPOINTS = 0x08;
inline constexpr DWORD DEBUG_TEXT_ALLOWERRORREPORT = 0x10;
// A breakpoint condition: it is tested, never run as a statement, so in a language where "="
// both assigns and compares (VBScript), "a = b" compares.
inline constexpr DWORD DEBUG_TEXT_CONDITION = 0x10000;

// One attribute per character of a document's text.
using SOURCE_TEXT_ATTR = WORD;
inline constexpr SOURCE_TEXT_ATTR SOURCETEXT_ATTR_KEYWORD = 0x0001;
inline constexpr SOURCE_TEXT_ATTR SOURCETEXT_ATTR_COMMENT = 0x0002;
inline constexpr SOURCE_TEXT_ATTR SOURCETEXT_ATTR_NONSOURCE = 0x0004;
inline constexpr SOURCE_TEXT_ATTR SOURCETEXT_ATTR_OPERATOR = 0x0008;
inline constexpr SOURCE_TEXT_ATTR SOURCETEXT_ATTR_NUMBER = 0x0010;
inline constexpr SOURCE_TEXT_ATTR SOURCETEXT_ATTR_STRING = 0x0020;
inline constexpr SOURCE_TEXT_ATTR SOURCETEXT_ATTR_FUNCTION_START = 0x0040;

// Document attribute bits (IDebugDocumentText::GetDocumentAttributes).
using TEXT_DOC_ATTR = DWORD;
inline constexpr TEXT_DOC_ATTR TEXT_DOC_ATTR_READONLY = 0x1;

// Thread states (IRemoteDebugApplicationThread::GetState).
inline constexpr DWORD THREAD_STATE_RUNNING = 0x1;
inline constexpr DWORD THREAD_STATE_SUSPENDED = 0x2;
inline constexpr DWORD THREAD_BLOCKED = 0x4;
inline constexpr DWORD THREAD_OUT_OF_CONTEXT = 0x8;

// ---------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------

struct DebugPropertyInfo {
    DWORD m_dwValidFields = 0;  // DBGPROP_INFO_* bits of the fields filled in
    QString m_bstrName;
    QString m_bstrType;
    QString m_bstrValue;
    QString m_bstrFullName;
    DWORD m_dwAttrib = 0;  // DBGPROP_ATTRIB_* bits
    ComPtr<IDebugProperty> m_pDebugProp;
};

struct DebugStackFrameDescriptor {
    ComPtr<IDebugStackFrame> pdsf;
    DWORD dwMin = 0;  // address range of the frame's storage; informative only
    DWORD dwLim = 0;
    bool fFinal = false;
    ComPtr<IUnknown> punkFinal;
};

struct EXCEPINFO {
    WORD wCode = 0;
    QString bstrSource;
    QString bstrDescription;
    QString bstrHelpFile;
    DWORD dwHelpContext = 0;
    HRESULT scode = S_OK;
};

// ---------------------------------------------------------------------------------------
// Connection points
// ---------------------------------------------------------------------------------------

struct IConnectionPointContainer : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{D2107514-C7A1-4DD0-AF8D-401C21E36786}");
    // The connection point that sends events of the interface `riid`.
    virtual HRESULT FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP) = 0;
};

struct IConnectionPoint : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{6B8214D4-CD7E-4B94-BC55-01E31FA5CF66}");
    virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
    // Queries pUnkSink for the events interface and keeps a reference on it until
    // Unadvise with the cookie returned here.
    virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
    virtual HRESULT Unadvise(DWORD dwCookie) = 0;
};

// ---------------------------------------------------------------------------------------
// Enumerators
// ---------------------------------------------------------------------------------------

struct IEnumRemoteDebugApplications : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{D764357C-3F4A-4ED7-8159-CFABA8C5CC6B}");
    virtual HRESULT Next(ULONG celt, ComPtr<IRemoteDebugApplication>* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(ComPtr<IEnumRemoteDebugApplications>* ppEnum) = 0;
};

struct IEnumRemoteDebugApplicationThreads : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{3B36C1FA-8B73-42A9-8789-4BDE958CF85B}");
    virtual HRESULT Next(ULONG celt, ComPtr<IRemoteDebugApplicationThread>* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(ComPtr<IEnumRemoteDebugApplicationThreads>* ppEnum) = 0;
};

struct IEnumDebugApplicationNodes : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{37C1A154-17DC-4A62-A3A6-EC08D1F925F1}");
    virtual HRESULT Next(ULONG celt, ComPtr<IDebugApplicationNode>* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(ComPtr<IEnumDebugApplicationNodes>* ppEnum) = 0;
};

// Frames of a stopped thread, the current (innermost) frame first.
struct IEnumDebugStackFrames : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{11D6625D-BB23-436B-A38B-D1148E45C4AC}");
    virtual HRESULT Next(ULONG celt, DebugStackFrameDescriptor* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(ComPtr<IEnumDebugStackFrames>* ppEnum) = 0;
};

struct IEnumDebugCodeContexts : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{6E986486-F1F7-4888-947E-CB7E8942509A}");
    virtual HRESULT Next(ULONG celt, ComPtr<IDebugCodeContext>* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(ComPtr<IEnumDebugCodeContexts>* ppEnum) = 0;
};

struct IEnumDebugPropertyInfo : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{D47EF22D-A7E0-4005-8741-A4967E92D62D}");
    virtual HRESULT Next(ULONG celt, DebugPropertyInfo* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(ComPtr<IEnumDebugPropertyInfo>* ppEnum) = 0;
    virtual HRESULT GetCount(ULONG* pcelt) = 0;
};

// ---------------------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------------------

struct IDebugDocumentInfo : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{AA8A2F79-0371-4595-A2E3-B5A949B0D1E0}");
    virtual HRESULT GetName(DOCUMENTNAMETYPE dnt, QString* pbstrName) = 0;
    virtual HRESULT GetDocumentClassId(CLSID* pclsidDocument) = 0;
};

struct IDebugDocumentProvider : IDebugDocumentInfo {
    using Base = IDebugDocumentInfo;
    static constexpr IID iid = MakeGuid("{D536112C-3FB3-4433-87A7-F2062129AF1C}");
    virtual HRESULT GetDocument(ComPtr<IDebugDocument>* ppssd) = 0;
};

struct IDebugDocument : IDebugDocumentInfo {
    using Base = IDebugDocumentInfo;
    static constexpr IID iid = MakeGuid("{B59D4AE7-B01D-4ACA-9826-A6B6A97FB8BD}");
};

// Character positions count from 0, in UTF-16 units.
struct IDebugDocumentText : IDebugDocument {
    using Base = IDebugDocument;
    static constexpr IID iid = MakeGuid("{6681DADF-8F81-4345-BBF6-8F836FE8670E}");
    virtual HRESULT GetDocumentAttributes(TEXT_DOC_ATTR* ptextdocattr) = 0;
    // Either out parameter may be null.
    virtual HRESULT GetSize(ULONG* pcNumLines, ULONG* pcNumChars) = 0;
    virtual HRESULT GetPositionOfLine(ULONG cLineNumber, ULONG* pcCharacterPosition) = 0;
    virtual HRESULT GetLineOfPosition(ULONG cCharacterPosition, ULONG* pcLineNumber, ULONG* pcCharacterOffsetInLine) = 0;
    // Reads at most cMaxChars characters from cCharacterPosition. pstaTextAttr may be
    // null; when given it receives one attribute per character read.
    virtual HRESULT GetText(ULONG cCharacterPosition, QString* pcharText, QList<SOURCE_TEXT_ATTR>* pstaTextAttr,
                            ULONG* pcNumChars, ULONG cMaxChars) = 0;
    virtual HRESULT GetPositionOfContext(IDebugDocumentContext* psc, ULONG* pcCharacterPosition, ULONG* cNumChars) = 0;
    virtual HRESULT GetContextOfPosition(ULONG cCharacterPosition, ULONG cNumChars, ComPtr<IDebugDocumentContext>* ppsc) = 0;
};

struct IDebugDocumentTextEvents : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{88C353F8-076B-48C4-8C20-0D6240D83F29}");
    virtual HRESULT onDestroy() = 0;
    virtual HRESULT onInsertText(ULONG cCharacterPosition, ULONG cNumToInsert) = 0;
    virtual HRESULT onRemoveText(ULONG cCharacterPosition, ULONG cNumToRemove) = 0;
    virtual HRESULT onReplaceText(ULONG cCharacterPosition, ULONG cNumToReplace) = 0;
    virtual HRESULT onUpdateTextAttributes(ULONG cCharacterPosition, ULONG cNumToUpdate) = 0;
    virtual HRESULT onUpdateDocumentAttributes(TEXT_DOC_ATTR textdocattr) = 0;
};

// A range of a document's text.
struct IDebugDocumentContext : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{3188D71E-0601-404A-85CC-CF5A7119D022}");
    virtual HRESULT GetDocument(ComPtr<IDebugDocument>* ppsd) = 0;
    // The code contexts of the statements that start in the range, in text order.
    virtual HRESULT EnumCodeContexts(ComPtr<IEnumDebugCodeContexts>* ppescc) = 0;
};

// One statement.
struct IDebugCodeContext : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{D85A5563-5613-4F63-94A2-22DE647BD19B}");
    virtual HRESULT GetDocumentContext(ComPtr<IDebugDocumentContext>* ppsc) = 0;
    virtual HRESULT SetBreakPoint(BREAKPOINT_STATE bps) = 0;
};

// A node of an application's document tree; the root node has no document.
struct IDebugApplicationNode : IDebugDocumentProvider {
    using Base = IDebugDocumentProvider;
    static constexpr IID iid = MakeGuid("{A7F79FB6-6AC1-497A-A0B3-47D499648669}");
    virtual HRESULT EnumChildren(ComPtr<IEnumDebugApplicationNodes>* pperddp) = 0;
    virtual HRESULT GetParent(ComPtr<IDebugApplicationNode>* pprddp) = 0;
};

struct IDebugApplicationNodeEvents : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{92DA8443-D4B3-417F-A4EA-C6FBFE7C47F1}");
    virtual HRESULT onAddChild(IDebugApplicationNode* prddpChild) = 0;
    virtual HRESULT onRemoveChild(IDebugApplicationNode* prddpChild) = 0;
    virtual HRESULT onDetach() = 0;
    virtual HRESULT onAttach(IDebugApplicationNode* prddpParent) = 0;
};

// ---------------------------------------------------------------------------------------
// Properties and expressions
// ---------------------------------------------------------------------------------------

struct IDebugProperty : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{5D357C7B-CC3A-40D2-9382-81C102F84B23}");
    virtual HRESULT GetPropertyInfo(DWORD dwFieldSpec, UINT nRadix, DebugPropertyInfo* pPropertyInfo) = 0;
    virtual HRESULT SetValueAsString(const QString& pszValue, UINT nRadix) = 0;
    // refiid is the enumerator's interface, IEnumDebugPropertyInfo.
    virtual HRESULT EnumMembers(DWORD dwFieldSpec, UINT nRadix, REFIID refiid, ComPtr<IEnumDebugPropertyInfo>* ppepi) = 0;
    virtual HRESULT GetParent(ComPtr<IDebugProperty>* ppDebugProp) = 0;
};

struct IDebugExpressionCallBack : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{0408A2CC-3118-46DA-8BFC-C81CE58B473C}");
    virtual HRESULT onComplete() = 0;
};

// An evaluation: Start runs it asynchronously and calls the callback's onComplete on
// the debugger's UI thread when it ends (also when it failed or was aborted).
struct IDebugExpression : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{FAF50DBA-4B6C-47DA-A5F2-89F3E10D46B3}");
    virtual HRESULT Start(IDebugExpressionCallBack* pdecb) = 0;
    virtual HRESULT Abort() = 0;
    // S_OK when complete, S_FALSE while running.
    virtual HRESULT QueryIsComplete() = 0;
    virtual HRESULT GetResultAsString(HRESULT* phrResult, QString* pbstrResult) = 0;
    virtual HRESULT GetResultAsDebugProperty(HRESULT* phrResult, ComPtr<IDebugProperty>* ppdp) = 0;
};

// An evaluation whose runtime bounds it itself, because nothing sent to the runtime while
// it evaluates can stop it: the debugger tells it how long it will wait, before Start.
struct IDebugExpressionTimeOut : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{3E6F0B52-8A1D-4C7E-9B14-5D2A7C90E3F6}");
    virtual HRESULT SetTimeOut(DWORD dwMilliseconds) = 0;
};

struct IDebugExpressionContext : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{D0682E35-B4F9-4DBF-A10A-0582308ECD0D}");
    virtual HRESULT ParseLanguageText(const QString& pstrCode, UINT nRadix, const QString& pstrDelimiter,
                                      DWORD dwFlags, ComPtr<IDebugExpression>* ppe) = 0;
    virtual HRESULT GetLanguageInfo(QString* pbstrLanguageName, GUID* pLanguageID) = 0;
};

// ---------------------------------------------------------------------------------------
// Stack frames, threads, errors
// ---------------------------------------------------------------------------------------

// Also answers IDebugExpressionContext through QueryInterface.
struct IDebugStackFrame : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{0D568AAF-0B72-4A0D-8DC0-32740D6749BB}");
    virtual HRESULT GetCodeContext(ComPtr<IDebugCodeContext>* ppcc) = 0;
    virtual HRESULT GetDescriptionString(bool fLong, QString* pbstrDescription) = 0;
    virtual HRESULT GetLanguageString(bool fLong, QString* pbstrLanguage) = 0;
    virtual HRESULT GetThread(ComPtr<IRemoteDebugApplicationThread>* ppat) = 0;
    // The frame's locals as one property whose members are the variables.
    virtual HRESULT GetDebugProperty(ComPtr<IDebugProperty>* ppDebugProp) = 0;
};

struct IRemoteDebugApplicationThread : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{5979DAEB-8C00-4B52-9DE5-824F98D6597E}");
    virtual HRESULT GetSystemThreadId(DWORD* dwThreadId) = 0;
    virtual HRESULT GetApplication(ComPtr<IRemoteDebugApplication>* pprda) = 0;
    // Current frame first. Only while the thread is stopped.
    virtual HRESULT EnumStackFrames(ComPtr<IEnumDebugStackFrames>* ppedsf) = 0;
    virtual HRESULT GetDescription(QString* pbstrDescription, QString* pbstrState) = 0;
    virtual HRESULT GetState(DWORD* pState) = 0;
};

struct IActiveScriptError : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{1D0D4334-52FC-4E80-A582-D8C0521561D8}");
    virtual HRESULT GetExceptionInfo(EXCEPINFO* pexcepinfo) = 0;
    // Line counted from 0; character position inside the line counted from 0.
    virtual HRESULT GetSourcePosition(DWORD* pdwSourceContext, ULONG* pulLineNumber, LONG* plCharacterPosition) = 0;
    virtual HRESULT GetSourceLineText(QString* pbstrSourceLine) = 0;
};

struct IActiveScriptErrorDebug : IActiveScriptError {
    using Base = IActiveScriptError;
    static constexpr IID iid = MakeGuid("{289AB13D-BEAC-43CF-BCAB-88A3D17D10B9}");
    // The statement that failed.
    virtual HRESULT GetDocumentContext(ComPtr<IDebugDocumentContext>* ppssc) = 0;
    virtual HRESULT GetStackFrame(ComPtr<IDebugStackFrame>* ppdsf) = 0;
};

// ---------------------------------------------------------------------------------------
// Applications and the debugger's sinks
// ---------------------------------------------------------------------------------------

struct IRemoteDebugApplication : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{C7F4DCAB-6EDC-4F68-9174-EC429794559F}");
    virtual HRESULT ResumeFromBreakPoint(IRemoteDebugApplicationThread* prptFocus, BREAKRESUMEACTION bra,
                                         ERRORRESUMEACTION era) = 0;
    // Asks the running application to stop at its next statement; works while it runs.
    virtual HRESULT CauseBreak() = 0;
    virtual HRESULT ConnectDebugger(IApplicationDebugger* pad) = 0;
    virtual HRESULT DisconnectDebugger() = 0;
    virtual HRESULT GetDebugger(ComPtr<IApplicationDebugger>* pad) = 0;
    virtual HRESULT QueryAlive() = 0;
    virtual HRESULT EnumThreads(ComPtr<IEnumRemoteDebugApplicationThreads>* pperdat) = 0;
    virtual HRESULT GetName(QString* pbstrName) = 0;
    virtual HRESULT GetRootNode(ComPtr<IDebugApplicationNode>* ppdanRoot) = 0;
};

// The debugger's sink of an application, set by ConnectDebugger. Every callback runs on
// the debugger's UI thread.
struct IApplicationDebugger : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{D82F499B-1E01-412A-842C-DBE7C153CBEA}");
    virtual HRESULT QueryAlive() = 0;
    virtual HRESULT CreateInstanceAtDebugger(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                             ComPtr<IUnknown>* ppvObject) = 0;
    virtual HRESULT onDebugOutput(const QString& pstr) = 0;
    // The application stays stopped until ResumeFromBreakPoint. pError is set only for
    // BREAKREASON_ERROR.
    virtual HRESULT onHandleBreakPoint(IRemoteDebugApplicationThread* prpt, BREAKREASON br,
                                       IActiveScriptErrorDebug* pError) = 0;
    virtual HRESULT onClose() = 0;
    virtual HRESULT onDebuggerEvent(REFIID riid, IUnknown* punk) = 0;
};

struct IApplicationDebuggerUI : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{BF8E6B27-A9C5-447E-86D8-FECDF617A844}");
    virtual HRESULT BringDocumentToTop(IDebugDocumentText* pddt) = 0;
    virtual HRESULT BringDocumentContextToTop(IDebugDocumentContext* pddc) = 0;
};

// ---------------------------------------------------------------------------------------
// Machine debug manager
// ---------------------------------------------------------------------------------------

// Also answers IConnectionPointContainer, with a connection point for
// IMachineDebugManagerEvents.
struct IMachineDebugManager : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{2020582E-EC6C-407F-A828-F448A3CAF604}");
    virtual HRESULT EnumApplications(ComPtr<IEnumRemoteDebugApplications>* ppeda) = 0;
};

struct IMachineDebugManagerEvents : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{053D35CA-DF35-4D87-8F47-AA1FE217A79C}");
    virtual HRESULT onAddApplication(IRemoteDebugApplication* pda, DWORD dwAppCookie) = 0;
    virtual HRESULT onRemoveApplication(IRemoteDebugApplication* pda, DWORD dwAppCookie) = 0;
};

// The interface ids under their conventional names.
inline constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::iid;
inline constexpr IID IID_IConnectionPoint = IConnectionPoint::iid;
inline constexpr IID IID_IEnumRemoteDebugApplications = IEnumRemoteDebugApplications::iid;
inline constexpr IID IID_IEnumRemoteDebugApplicationThreads = IEnumRemoteDebugApplicationThreads::iid;
inline constexpr IID IID_IEnumDebugApplicationNodes = IEnumDebugApplicationNodes::iid;
inline constexpr IID IID_IEnumDebugStackFrames = IEnumDebugStackFrames::iid;
inline constexpr IID IID_IEnumDebugCodeContexts = IEnumDebugCodeContexts::iid;
inline constexpr IID IID_IEnumDebugPropertyInfo = IEnumDebugPropertyInfo::iid;
inline constexpr IID IID_IDebugDocumentInfo = IDebugDocumentInfo::iid;
inline constexpr IID IID_IDebugDocumentProvider = IDebugDocumentProvider::iid;
inline constexpr IID IID_IDebugDocument = IDebugDocument::iid;
inline constexpr IID IID_IDebugDocumentText = IDebugDocumentText::iid;
inline constexpr IID IID_IDebugDocumentTextEvents = IDebugDocumentTextEvents::iid;
inline constexpr IID IID_IDebugDocumentContext = IDebugDocumentContext::iid;
inline constexpr IID IID_IDebugCodeContext = IDebugCodeContext::iid;
inline constexpr IID IID_IDebugApplicationNode = IDebugApplicationNode::iid;
inline constexpr IID IID_IDebugApplicationNodeEvents = IDebugApplicationNodeEvents::iid;
inline constexpr IID IID_IDebugProperty = IDebugProperty::iid;
inline constexpr IID IID_IDebugExpressionCallBack = IDebugExpressionCallBack::iid;
inline constexpr IID IID_IDebugExpression = IDebugExpression::iid;
inline constexpr IID IID_IDebugExpressionContext = IDebugExpressionContext::iid;
inline constexpr IID IID_IDebugExpressionTimeOut = IDebugExpressionTimeOut::iid;
inline constexpr IID IID_IDebugStackFrame = IDebugStackFrame::iid;
inline constexpr IID IID_IRemoteDebugApplicationThread = IRemoteDebugApplicationThread::iid;
inline constexpr IID IID_IActiveScriptError = IActiveScriptError::iid;
inline constexpr IID IID_IActiveScriptErrorDebug = IActiveScriptErrorDebug::iid;
inline constexpr IID IID_IRemoteDebugApplication = IRemoteDebugApplication::iid;
inline constexpr IID IID_IApplicationDebugger = IApplicationDebugger::iid;
inline constexpr IID IID_IApplicationDebuggerUI = IApplicationDebuggerUI::iid;
inline constexpr IID IID_IMachineDebugManager = IMachineDebugManager::iid;
inline constexpr IID IID_IMachineDebugManagerEvents = IMachineDebugManagerEvents::iid;
