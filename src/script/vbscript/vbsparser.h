#pragma once
// Statements and expressions of VBScript into the node tree of vbsast.h. Declarations are
// collected as the parser goes (procedure locals, class members, global Dims); names are
// resolved afterwards by the Resolver, when every declaration of the text is known.

#include "script/vbscript/vbsast.h"
#include "script/vbscript/vbslexer.h"

#include <QStringList>

namespace orval::script::vbs {

struct Program {
    Document* document = nullptr;
    std::unique_ptr<Proc> globalCode;
    std::vector<std::unique_ptr<Proc>> procs;
    std::vector<std::unique_ptr<ClassDef>> classes;
    std::vector<std::pair<QString, uint32_t>> globalDims; // names and where they were declared
    std::vector<QString> globalConsts;
    bool optionExplicit = false;
    // Holders of this code: global names bound to its procedures and classes, GetRef
    // objects, class instances, and the run that compiled it (running frames keep it too,
    // see Interp::runsOnStack). Code that is
    // kept for the engine's life (the host's, or code a debugger was told of) starts with
    // a hold that is never given back.
    int uses = 1;
};

// Thrown for a compile error; the engine turns it into a ScriptError.
struct CompileError {
    int number;
    uint32_t pos;
};

class Parser {
public:
    // `document` receives one Statement per executable statement (null: none, as for an
    // evaluation's expression).
    Parser(const QString& text, Document* document);

    std::unique_ptr<Program> parseProgram();
    // One expression, or `target = value` when allowAssignment (then *assignment is set).
    ExprP parseStandaloneExpression(bool allowAssignment, ExprP* assignmentTarget);

private:
    const Token& peek(int ahead = 0) const;
    const Token& next();
    bool atKw(Kw k, int ahead = 0) const;
    bool acceptKw(Kw k);
    bool accept(Tok t);
    void expect(Tok t, int error);
    void expectKw(Kw k, int error);
    [[noreturn]] void fail(int error) const;
    [[noreturn]] void fail(int error, uint32_t pos) const;
    bool atStatementEnd() const;
    bool atProcedureEnd() const;
    bool atProcedureStart(int ahead = 0) const;
    void endStatement();
    void skipNewlines();
    QString expectName(QString* lower = nullptr, uint32_t* pos = nullptr);
    Statement* addStatement(uint32_t start, uint32_t end);

    // Statements
    void parseBlock(Block& out, bool singleLine = false);
    bool atBlockEnd() const;
    StmtP parseStatement(bool singleLine);
    StmtP parseDim(bool allowBounds, uint32_t start);
    StmtP parseReDim(uint32_t start);
    StmtP parseConst(uint32_t start);
    StmtP parseIf(uint32_t start);
    StmtP parseSelect(uint32_t start);
    StmtP parseFor(uint32_t start);
    StmtP parseDo(uint32_t start);
    StmtP parseWhile(uint32_t start);
    StmtP parseWith(uint32_t start);
    StmtP parseOnError(uint32_t start);
    StmtP parseExit(uint32_t start);
    StmtP parseAssignOrCall(uint32_t start, bool isSet, bool isCall);
    StmtP declaredInBlock(uint32_t start);
    StmtP hoistConst(StmtP constStmt);
    void parseProcedure(ClassDef* cls, bool isPublic, bool isDefault, bool ownLine = true);
    void parseClass(bool ownLine = true);
    void parseClassBody(ClassDef* cls);
    void declareLocal(const QString& name, const QString& lower, uint32_t pos);

    // Expressions, lowest precedence first
    ExprP parseExpr();
    ExprP parseImp();
    ExprP parseEqv();
    ExprP parseXor();
    ExprP parseOr();
    ExprP parseAnd();
    ExprP parseNot();
    ExprP parseCompare();
    ExprP parseConcat();
    ExprP parseAdd();
    ExprP parseMod();
    ExprP parseIntDiv();
    ExprP parseMul();
    ExprP parseUnary();
    ExprP parsePow();
    ExprP parseSigned();
    ExprP parsePostfix(bool statementStart);
    ExprP parsePrimary();
    void parseArgs(ExprList& args, Tok close);
    ExprP makeBinary(Op op, ExprP l, ExprP r);

    QString text_;
    std::vector<Token> tokens_;
    size_t at_ = 0;
    Document* doc_;
    Program* program_ = nullptr;
    Proc* proc_ = nullptr;       // procedure being parsed (the global code at top level)
    ClassDef* class_ = nullptr;
    int depth_ = 0;              // nesting, bounded so hostile input cannot exhaust the stack
    int loopDepth_ = 0, doDepth_ = 0, forDepth_ = 0;
    int nestedBlocks_ = 0;       // blocks open inside the current procedure or global code
};

} // namespace orval::script::vbs
