#include "engine/KyUnit.h"

#include "engine/EngineSeams.h"
#include "util/html_util.h"

#include <algorithm>

TKyUnit::TKyUnit(TOrvalProject* project, IDebugApplicationNode* node)
    : m_project(project)
{
    CheckInterface(node);
    ComPtr<IDebugDocument> document;
    OleCheck(node->GetDocument(&document));
    if (!document)
        throw EEngineError(QStringLiteral("Interface is Nil"));
    ComPtr<IDebugDocumentText> documentText;
    if (FAILED(document->QueryInterface(IID_IDebugDocumentText, documentText.putVoid())) || !documentText)
        throw EEngineError(QStringLiteral("Interface not supported"));
    m_document = document;
    m_documentText = documentText;

    QString name;
    QString url;
    if (FAILED(document->GetName(DOCUMENTNAMETYPE_APPNODE, &name)))
        name.clear();
    if (FAILED(document->GetName(DOCUMENTNAMETYPE_URL, &url)))
        url.clear();
    m_name = name.isEmpty() ? UnnamedScriptBlock : name;
    // A path of this machine, so that the file can be found and read here.
    m_fileName = url.isEmpty() ? UnnamedScriptBlock : UrlToNativeFileName(url);

    m_textSink = ComPtr<TDebugDocumentTextEx>(new TDebugDocumentTextEx(m_documentText.get()));
    m_textSink->OnChange = [this](TDebugDocumentTextEx*) {
        auto handler = m_onTextChanged;
        if (handler)
            handler(this);
    };
    m_textSink->Connect();

    m_nodeSink = ComPtr<TDebugApplicationNode>(new TDebugApplicationNode(node));
    m_nodeSink->OnAddChild = [this](IDebugApplicationNode* child) {
        auto handler = OnAddChild;
        if (handler)
            handler(child);
    };
    m_nodeSink->OnRemoveChild = [this](IDebugApplicationNode* child) {
        auto handler = OnRemoveChild;
        if (handler)
            handler(child);
    };
    try {
        m_nodeSink->Connect();
    } catch (...) {
        m_textSink->OnChange = nullptr;
        m_textSink->Disconnect();
        m_nodeSink->OnAddChild = nullptr;
        m_nodeSink->OnRemoveChild = nullptr;
        throw;
    }
}

TKyUnit::~TKyUnit()
{
    // The sinks may outlive the unit when the platform still holds them; they must not
    // call back into a unit that is gone.
    if (m_nodeSink) {
        m_nodeSink->OnAddChild = nullptr;
        m_nodeSink->OnRemoveChild = nullptr;
        m_nodeSink->Disconnect();
    }
    if (m_textSink) {
        m_textSink->OnChange = nullptr;
        m_textSink->Disconnect();
    }
}

void TKyUnit::SetOnTextChanged(std::function<void(TKyUnit* sender)> handler)
{
    m_onTextChanged = std::move(handler);
    auto fire = m_onTextChanged;
    if (fire)
        fire(this);
}

void TKyUnit::GetText(QString& text)
{
    m_needsReparse = true;
    text.clear();
    try {
        ULONG chars = 0;
        OleCheck(m_documentText->GetSize(nullptr, &chars));
        if (chars > 0) {
            QString buffer;
            ULONG read = 0;
            OleCheck(m_documentText->GetText(0, &buffer, nullptr, &read, chars));
            text = buffer.left(qsizetype(std::min(read, chars)));
            // One space per tab keeps every character at the position the engine knows.
            text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        }
    } catch (const std::exception& e) {
        text.clear();
        TraceException(QStringLiteral("TKyUnit.GetText ReallocMem"), e);
    }
    m_hasCRLF = text.contains(QLatin1String("\r\n"));
    m_textFetched = true;
}

TOrvalParser* TKyUnit::GetParser()
{
    // A map that was never prepared counts as stale too: an editor may have loaded the
    // unit from its file without asking the document for its text.
    if (m_needsReparse || !m_prepared) {
        if (IEngineSourceManager* sources = EngineSourceManager()) {
            QStringList lines;
            if (sources->FindSource(this, &lines)) {
                if (!m_textFetched) {
                    // The line break length comes from the document's own text.
                    QString text;
                    GetText(text);
                }
                m_parser->Prepare(lines, m_hasCRLF);
                m_needsReparse = false;
                m_prepared = true;
            }
        }
    }
    return m_parser.get();
}
