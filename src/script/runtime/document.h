#pragma once
// A script's text and the statements compiled from it. Breakpoints live on statements; a
// debugger reaches statements through a text range (the statements that start in it) and
// maps a statement back to its range.

#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

namespace orval::script {

class Document;

enum class BreakpointState : uint8_t { None = 0, Enabled = 1, Disabled = 2 };

struct Statement {
    Document* document = nullptr;
    uint32_t start = 0;   // character offset in the document's text
    uint32_t length = 0;
    uint32_t index = 0;   // position in the document's statement list (text order)
    // Read by the interpreter thread at every hook call, written by the debug server.
    std::atomic<BreakpointState> breakpoint{BreakpointState::None};
};

class Document {
public:
    Document(int id, QString name, QString url, QString text, QString language)
        : id_(id), name_(std::move(name)), url_(std::move(url)), text_(std::move(text)),
          language_(std::move(language)) { indexLines(); }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    int id() const noexcept { return id_; }                  // unique within the engine
    const QString& name() const noexcept { return name_; }   // "test.vbs", "VBScript block 2"
    const QString& url() const noexcept { return url_; }     // full path of a file, else empty
    const QString& text() const noexcept { return text_; }
    const QString& language() const noexcept { return language_; }

    // The compiler adds statements in any order, then calls finish() once.
    Statement* addStatement(uint32_t start, uint32_t length)
    {
        auto& s = storage_.emplace_back();
        s.document = this;
        s.start = start;
        s.length = length;
        return &s;
    }
    void finish();

    // In text order (by start, then by length).
    const std::vector<Statement*>& statements() const noexcept { return ordered_; }
    // Statements that start inside [start, start + length), in text order.
    std::vector<Statement*> statementsStartingIn(uint32_t start, uint32_t length) const;
    // The innermost statement whose range holds the position, else the first one after it.
    Statement* statementAt(uint32_t position) const;

    // Lines and columns count from 0.
    int lineOf(uint32_t position) const;
    int columnOf(uint32_t position) const;
    uint32_t lineStart(int line) const;
    int lineCount() const noexcept { return int(lineStarts_.size()); }
    QString lineText(int line) const;

private:
    void indexLines();

    int id_;
    QString name_, url_, text_, language_;
    std::deque<Statement> storage_; // stable addresses for compiled code
    std::vector<Statement*> ordered_;
    std::vector<uint32_t> lineStarts_;
};

} // namespace orval::script
