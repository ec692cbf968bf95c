/*
 * Models a script document as text plus a list of statement ranges kept in text order, each with a
 * breakpoint state. Lines count from 0 and end at LF, CR LF or a lone CR; LineOfPosition and
 * PositionOfLine convert between lines and characters, and the text interface is built on them. A
 * document context is a character range whose code contexts are the statements it contains or
 * overlaps. A code context names its statement by index, so setting a breakpoint writes into the
 * document's list.
 */
#include "FakeDocument.h"

#include "FakeEnumerators.h"

#include <algorithm>

namespace fake {

FakeDocument::FakeDocument(FakeLogPtr log, QString name, QString url, QString text)
    : Name(std::move(name))
    , Url(std::move(url))
    , Text(std::move(text))
    , Log(log)
    , m_events(IID_IDebugDocumentTextEvents, log, QStringLiteral("text:") + Name)
{
}

void FakeDocument::AddStatementsPerLine()
{
    int lineStart = 0;
    const int n = int(Text.size());
    // For the text a, CR LF, two blanks, b, LF (7 characters) this adds (0,1) and (5,1): CR LF is
    // stepped over as one break, and the <= lets a last line without a break, or empty text, be
    // scanned once.
    while (lineStart <= n) {
        int lineEnd = lineStart;
        while (lineEnd < n && Text[lineEnd] != u'\r' && Text[lineEnd] != u'\n')
            ++lineEnd;
        int first = lineStart;
        while (first < lineEnd && Text[first].isSpace())
            ++first;
        if (first < lineEnd)
            AddStatement(first, lineEnd - first);
        if (lineEnd >= n)
            break;
        lineStart = lineEnd + ((Text[lineEnd] == u'\r' && lineEnd + 1 < n && Text[lineEnd + 1] == u'\n') ? 2 : 1);
    }
}

void FakeDocument::AddStatement(int start, int length)
{
    FakeStatement statement;
    statement.Start = start;
    statement.Length = length;
    Statements.append(statement);
    // Sorting after each append keeps text order, and stability keeps equal starts in insertion
    // order; indexes already handed to code contexts can shift.
    std::stable_sort(Statements.begin(), Statements.end(),
                     [](const FakeStatement& a, const FakeStatement& b) { return a.Start < b.Start; });
}

int FakeDocument::LineOfPosition(int position) const
{
    int line = 0;
    for (int i = 0; i < position && i < Text.size(); ++i) {
        if (Text[i] == u'\n' || (Text[i] == u'\r' && !(i + 1 < Text.size() && Text[i + 1] == u'\n')))
            ++line;
    }
    return line;
}

int FakeDocument::PositionOfLine(int line) const
{
    if (line == 0)
        return 0;
    int current = 0;
    for (int i = 0; i < Text.size(); ++i) {
        if (Text[i] == u'\n' || (Text[i] == u'\r' && !(i + 1 < Text.size() && Text[i + 1] == u'\n'))) {
            if (++current == line)
                return i + 1;
        }
    }
    return -1;
}

int FakeDocument::StatementOnLine(int line) const
{
    for (int i = 0; i < Statements.size(); ++i)
        if (LineOfPosition(Statements[i].Start) == line)
            return i;
    return -1;
}

BREAKPOINT_STATE FakeDocument::BreakPointStateOnLine(int line) const
{
    const int index = StatementOnLine(line);
    // A line without a statement reports BREAKPOINT_DELETED, the same as a statement that never
    // had a breakpoint.
    return index >= 0 ? Statements[index].State : BREAKPOINT_DELETED;
}

void FakeDocument::SetText(const QString& text)
{
    Text = text;
    // Statements keep their old ranges; sinks hear that the whole new text, from 0, was replaced.
    TextEvents()->ForEach<IDebugDocumentTextEvents>(
        [&](IDebugDocumentTextEvents* sink) { sink->onReplaceText(0, ULONG(text.size())); });
}

HRESULT FakeDocument::GetName(DOCUMENTNAMETYPE dnt, QString* pbstrName)
{
    *pbstrName = dnt == DOCUMENTNAMETYPE_URL ? Url : Name;
    return S_OK;
}

HRESULT FakeDocument::GetDocumentClassId(CLSID* pclsidDocument)
{
    *pclsidDocument = GUID_NULL;
    return S_OK;
}

HRESULT FakeDocument::GetDocumentAttributes(TEXT_DOC_ATTR* ptextdocattr)
{
    *ptextdocattr = TEXT_DOC_ATTR_READONLY;
    return S_OK;
}

HRESULT FakeDocument::GetSize(ULONG* pcNumLines, ULONG* pcNumChars)
{
    if (FailGetSize)
        return E_FAIL;
    if (pcNumLines)
        *pcNumLines = ULONG(LineOfPosition(int(Text.size())) + 1);
    if (pcNumChars)
        *pcNumChars = ULONG(Text.size());
    return S_OK;
}

HRESULT FakeDocument::GetPositionOfLine(ULONG cLineNumber, ULONG* pcCharacterPosition)
{
    const int position = PositionOfLine(int(cLineNumber));
    if (position < 0)
        return E_INVALIDARG;
    *pcCharacterPosition = ULONG(position);
    return S_OK;
}

HRESULT FakeDocument::GetLineOfPosition(ULONG cCharacterPosition, ULONG* pcLineNumber, ULONG* pcCharacterOffsetInLine)
{
    const int line = LineOfPosition(int(cCharacterPosition));
    *pcLineNumber = ULONG(line);
    if (pcCharacterOffsetInLine)
        *pcCharacterOffsetInLine = cCharacterPosition - ULONG(PositionOfLine(line));
    return S_OK;
}

HRESULT FakeDocument::GetText(ULONG cCharacterPosition, QString* pcharText, QList<SOURCE_TEXT_ATTR>* pstaTextAttr,
                              ULONG* pcNumChars, ULONG cMaxChars)
{
    Log->Add(QStringLiteral("GetText(%1)").arg(Name));
    if (FailGetText)
        return E_FAIL;
    // mid clamps, so a start past the end gives empty text with S_OK; each character gets
    // attribute 0.
    const QString part = Text.mid(qsizetype(cCharacterPosition), qsizetype(cMaxChars));
    if (pcharText)
        *pcharText = part;
    if (pstaTextAttr)
        *pstaTextAttr = QList<SOURCE_TEXT_ATTR>(part.size(), 0);
    if (pcNumChars)
        *pcNumChars = ULONG(part.size());
    return S_OK;
}

HRESULT FakeDocument::GetPositionOfContext(IDebugDocumentContext* psc, ULONG* pcCharacterPosition, ULONG* cNumChars)
{
    auto* context = dynamic_cast<FakeDocumentContext*>(psc);
    if (!context || context->Document.get() != this)
        return E_INVALIDARG;
    *pcCharacterPosition = ULONG(context->Start);
    if (cNumChars)
        *cNumChars = ULONG(context->Length);
    return S_OK;
}

HRESULT FakeDocument::GetContextOfPosition(ULONG cCharacterPosition, ULONG cNumChars,
                                           ComPtr<IDebugDocumentContext>* ppsc)
{
    Log->Add(QStringLiteral("GetContextOfPosition(%1,%2,%3)").arg(Name).arg(cCharacterPosition).arg(cNumChars));
    if (FailGetContextOfPosition)
        return E_FAIL;
    *ppsc = new FakeDocumentContext(this, int(cCharacterPosition), int(cNumChars));
    return S_OK;
}

ComPtr<IDebugCodeContext> FakeDocument::CodeContext(int index)
{
    return ComPtr<IDebugCodeContext>(new FakeCodeContext(this, index));
}

FakeDocumentContext::FakeDocumentContext(FakeDocument* document, int start, int length)
    : Document(document)
    , Start(start)
    , Length(length)
{
}

HRESULT FakeDocumentContext::GetDocument(ComPtr<IDebugDocument>* ppsd)
{
    *ppsd = Document.get();
    return S_OK;
}

HRESULT FakeDocumentContext::EnumCodeContexts(ComPtr<IEnumDebugCodeContexts>* ppescc)
{
    if (Document->FailEnumCodeContexts)
        return E_FAIL;
    QList<ComPtr<IDebugCodeContext>> contexts;
    for (int i = 0; i < Document->Statements.size(); ++i) {
        const int start = Document->Statements[i].Start;
        const int end = start + Document->Statements[i].Length;
        // For statement 5..9 and a context 7..10, startsInside is false but overlaps is true; a
        // zero-length context matches neither.
        const bool startsInside = start >= Start && start < Start + Length;
        const bool overlaps = start < Start + Length && end > Start;
        if (Document->OverlappingContexts ? overlaps : startsInside)
            contexts.append(Document->CodeContext(i));
    }
    *ppescc = new FakeEnum<IEnumDebugCodeContexts, ComPtr<IDebugCodeContext>>(contexts);
    return S_OK;
}

FakeCodeContext::FakeCodeContext(FakeDocument* document, int statement)
    : Document(document)
    , Statement(statement)
{
}

HRESULT FakeCodeContext::GetDocumentContext(ComPtr<IDebugDocumentContext>* ppsc)
{
    // The index must still name a statement of the document; at checks it only in debug builds.
    const FakeStatement& s = Document->Statements.at(Statement);
    *ppsc = new FakeDocumentContext(Document.get(), s.Start, s.Length);
    return S_OK;
}

HRESULT FakeCodeContext::SetBreakPoint(BREAKPOINT_STATE bps)
{
    const int line = Document->LineOfPosition(Document->Statements.at(Statement).Start);
    // Logged with the statement's line before the Fail check, so failed attempts are recorded as
    // well.
    Document->Log->Add(QStringLiteral("SetBreakPoint(%1@%2,%3)").arg(Document->Name).arg(line).arg(bps));
    if (Document->FailSetBreakPoint)
        return E_FAIL;
    Document->Statements[Statement].State = bps;
    return S_OK;
}

}  // namespace fake
