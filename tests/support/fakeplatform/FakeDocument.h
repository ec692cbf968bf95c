#pragma once
// A script document of the fake platform: its text, its statements (each one a code
// context on which a breakpoint can be set) and its text events.

#include "FakeConnectionPoint.h"
#include "FakeLog.h"
#include "platform/activdbg.h"

#include <QList>
#include <QString>

namespace fake {

class FakeDocument;

struct FakeStatement {
    int Start = 0;
    int Length = 0;
    BREAKPOINT_STATE State = BREAKPOINT_DELETED;
};

class FakeDocument : public ComObject<IDebugDocumentText, IConnectionPointContainer> {
public:
    FakeDocument(FakeLogPtr log, QString name, QString url, QString text);

    // One statement per line that holds anything but blanks, from its first non-blank
    // character to the end of the line.
    void AddStatementsPerLine();
    // A statement at a character range; statements are kept in text order.
    void AddStatement(int start, int length);
    // Index of the first statement that starts on the line (lines as the text has them,
    // counted from 0), or -1.
    int StatementOnLine(int line) const;
    int LineOfPosition(int position) const;
    int PositionOfLine(int line) const;
    BREAKPOINT_STATE BreakPointStateOnLine(int line) const;
    // Replaces the text and tells the advised sinks.
    void SetText(const QString& text);

    // IDebugDocumentInfo
    HRESULT GetName(DOCUMENTNAMETYPE dnt, QString* pbstrName) override;
    HRESULT GetDocumentClassId(CLSID* pclsidDocument) override;
    // IDebugDocumentText
    HRESULT GetDocumentAttributes(TEXT_DOC_ATTR* ptextdocattr) override;
    HRESULT GetSize(ULONG* pcNumLines, ULONG* pcNumChars) override;
    HRESULT GetPositionOfLine(ULONG cLineNumber, ULONG* pcCharacterPosition) override;
    HRESULT GetLineOfPosition(ULONG cCharacterPosition, ULONG* pcLineNumber, ULONG* pcCharacterOffsetInLine) override;
    HRESULT GetText(ULONG cCharacterPosition, QString* pcharText, QList<SOURCE_TEXT_ATTR>* pstaTextAttr,
                    ULONG* pcNumChars, ULONG cMaxChars) override;
    HRESULT GetPositionOfContext(IDebugDocumentContext* psc, ULONG* pcCharacterPosition, ULONG* cNumChars) override;
    HRESULT GetContextOfPosition(ULONG cCharacterPosition, ULONG cNumChars, ComPtr<IDebugDocumentContext>* ppsc) override;
    // IConnectionPointContainer
    HRESULT FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP) override { return m_events.Find(riid, ppCP); }

    // A code context for statement `index`.
    ComPtr<IDebugCodeContext> CodeContext(int index);

    QString Name;
    QString Url;
    QString Text;
    QList<FakeStatement> Statements;
    FakeLogPtr Log;
    bool FailGetText = false;
    bool FailGetSize = false;
    bool FailGetContextOfPosition = false;
    bool FailEnumCodeContexts = false;
    bool FailSetBreakPoint = false;
    // A range's code contexts are those of the statements that overlap it, not only those
    // that start in it (as an engine that reports the enclosing statement does).
    bool OverlappingContexts = false;
    FakeConnectionPoint* TextEvents() const { return m_events.Events.get(); }
    FakeEventSource& EventSource() { return m_events; }

private:
    FakeEventSource m_events;
};

// A range of a document.
class FakeDocumentContext : public ComObject<IDebugDocumentContext> {
public:
    FakeDocumentContext(FakeDocument* document, int start, int length);
    HRESULT GetDocument(ComPtr<IDebugDocument>* ppsd) override;
    HRESULT EnumCodeContexts(ComPtr<IEnumDebugCodeContexts>* ppescc) override;

    ComPtr<FakeDocument> Document;
    int Start;
    int Length;
};

// One statement of a document.
class FakeCodeContext : public ComObject<IDebugCodeContext> {
public:
    FakeCodeContext(FakeDocument* document, int statement);
    HRESULT GetDocumentContext(ComPtr<IDebugDocumentContext>* ppsc) override;
    HRESULT SetBreakPoint(BREAKPOINT_STATE bps) override;

    ComPtr<FakeDocument> Document;
    int Statement;
};

// A document without text, as some nodes provide.
class FakePlainDocument : public ComObject<IDebugDocument> {
public:
    HRESULT GetName(DOCUMENTNAMETYPE, QString* pbstrName) override
    {
        *pbstrName = QStringLiteral("plain");
        return S_OK;
    }
    HRESULT GetDocumentClassId(CLSID* pclsidDocument) override
    {
        *pclsidDocument = GUID_NULL;
        return S_OK;
    }
};

}  // namespace fake
