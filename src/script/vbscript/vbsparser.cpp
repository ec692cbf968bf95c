/*
 * Turns VBScript source text into a syntax tree: a Program holding the global code, procedures and
 * classes, built by a recursive-descent parser over the token list that tokenize produces.
 * parseProgram reads top-level lines and hands them to parseClass, parseProcedure, parseDim,
 * parseConst or parseStatement. Statements nest through parseBlock. Expressions descend a
 * precedence ladder from parseImp down to parseSigned, parsePrimary and parsePostfix. The parser
 * keeps shared state as it goes: the cursor at_, the procedure and class that currently receive
 * declarations (proc_, class_), loop and block counters that decide where Exit and hoisted
 * constants are allowed, and a recursion depth that DepthGuard keeps balanced. Every error is
 * thrown as CompileError with an error number and a source position, and when a Document is given
 * each statement records its source range in it.
 */
#include "script/vbscript/vbsparser.h"

#include <algorithm>

namespace orval::script::vbs {

namespace {
// Deeper nesting than this is hostile input, not a script: refuse it before the parser's
// own recursion becomes the problem.
constexpr int kMaxDepth = 200;

// Raises the shared depth counter for as long as one parse call is active. The destructor lowers
// it again even when a CompileError unwinds the stack, so the counter stays right after a caught
// speculative parse. Each caller compares the raised value with kMaxDepth itself.
struct DepthGuard {
    int& d;
    DepthGuard(int& depth, const Parser*) : d(depth) { ++d; }
    ~DepthGuard() { --d; }
};

// Words that are keywords only inside the statement that needs them (`On Error`, `Option
// Explicit`, `Step`, `Public Default`, `Property Get`); everywhere else scripts use them as names.
bool isSoftKeyword(Kw k)
{
    // These keywords still match atKw, so statements that need them test for them explicitly,
    // while isName and parsePrimary let them through as ordinary identifiers.
    return k == Kw::Property || k == Kw::Default || k == Kw::Error || k == Kw::Explicit || k == Kw::Step;
}

// A bracketed identifier is always a name, whatever keyword it spells: `[If]` can name a variable.
// A bare identifier is a name when it is no keyword or only a soft one, so `Step = 2` assigns to a
// variable.
bool isName(const Token& t)
{
    return t.type == Tok::Ident && (t.kw == Kw::None || t.bracketed || isSoftKeyword(t.kw));
}

// A statement that does nothing where it stands: a declaration that took effect at compile
// time (a procedure or constant written inside a block).
struct DeclaredStmt : Stmt {
    // The declaration was already registered while parsing, so running this placeholder has no
    // effect; it only keeps the statement record at the place where it was written.
    Flow exec(Interp&) override { return Flow::Normal; }
};

// Chains (1+1+..., a.b.c..., f(1)(2)...) are built in loops, so kMaxDepth does not see them;
// the height of the tree is limited on its own.
constexpr int kMaxHeight = 1000;

// Omitted arguments are stored as null entries, so a null expression counts as height 0.
int heightOf(const Expr* e) { return e ? e->height : 0; }

// A node's height is one more than its tallest child. Passing kMaxHeight throws error 28 at pos,
// and because that limit is below 65535 the uint16_t store cannot overflow.
void setHeight(Expr& e, int below, uint32_t pos)
{
    if (below + 1 > kMaxHeight)
        throw CompileError{28, pos};
    e.height = uint16_t(below + 1);
}

// The tallest of the list's expressions; an empty argument list has height 0.
int heightOf(const ExprList& list)
{
    int h = 0;
    for (const ExprP& e : list)
        h = std::max(h, heightOf(e.get()));
    return h;
}
} // namespace

// Lexer failures are rethrown as CompileError with the same number and position, so callers only
// have to catch one error type.
Parser::Parser(const QString& text, Document* document)
    : text_(text), doc_(document)
{
    try {
        tokens_ = tokenize(text);
    } catch (const LexError& e) {
        throw CompileError{e.number, e.pos};
    }
}

// Lookahead past the end returns the final token again instead of reading out of range. This needs
// tokens_ to be non-empty.
const Token& Parser::peek(int ahead) const
{
    size_t i = at_ + size_t(ahead);
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
}

// The cursor never moves past the last token, so calling this at the end keeps returning that
// token, and loops that stop on Tok::End still terminate. The returned reference points into
// tokens_, which is not changed after construction.
const Token& Parser::next()
{
    const Token& t = peek();
    if (at_ < tokens_.size() - 1)
        ++at_;
    return t;
}

// A bracketed identifier never matches a keyword, so `[End]` cannot close a block.
bool Parser::atKw(Kw k, int ahead) const
{
    const Token& t = peek(ahead);
    return t.type == Tok::Ident && !t.bracketed && t.kw == k;
}

bool Parser::acceptKw(Kw k)
{
    if (!atKw(k))
        return false;
    next();
    return true;
}

bool Parser::accept(Tok t)
{
    if (peek().type != t)
        return false;
    next();
    return true;
}

// The caller supplies the error number, so each construct reports its own code for a missing
// token.
void Parser::expect(Tok t, int error)
{
    if (!accept(t))
        fail(error);
}

void Parser::expectKw(Kw k, int error)
{
    if (!acceptKw(k))
        fail(error);
}

// Without an explicit position, the error points at the token that could not be parsed.
void Parser::fail(int error) const { fail(error, peek().pos); }
void Parser::fail(int error, uint32_t pos) const { throw CompileError{error, pos}; }

// Looks two tokens ahead. Only `End Sub`, `End Function`, `End Property` and `End Class` match;
// `End If` and `End With` do not.
bool Parser::atProcedureEnd() const
{
    return atKw(Kw::End) && (atKw(Kw::Sub, 1) || atKw(Kw::Function, 1) || atKw(Kw::Property, 1) ||
                             atKw(Kw::Class, 1));
}

// Else counts as a statement end so that in `If c Then x Else y` the statement `x` stops before
// the Else.
bool Parser::atStatementEnd() const
{
    const Tok t = peek().type;
    return t == Tok::Newline || t == Tok::Colon || t == Tok::End || atKw(Kw::Else);
}

// Consumes one separator. End of input is also accepted, but it is not consumed, so callers keep
// seeing Tok::End.
void Parser::endStatement()
{
    if (accept(Tok::Colon) || accept(Tok::Newline) || peek().type == Tok::End)
        return;
    fail(1025);
}

// Colons count as blank separators too, so a line such as `: :` is skipped like an empty line.
void Parser::skipNewlines()
{
    while (peek().type == Tok::Newline || peek().type == Tok::Colon)
        next();
}

// Both out-parameters are optional. `t` stays valid after next() because the token vector is never
// resized.
QString Parser::expectName(QString* lower, uint32_t* pos)
{
    const Token& t = peek();
    if (!isName(t))
        fail(1010);
    next();
    if (lower)
        *lower = t.lower;
    if (pos)
        *pos = t.pos;
    return t.text;
}

// Without a document no source ranges are recorded and st stays null. When end is not past start,
// the length is clamped to 0.
Statement* Parser::addStatement(uint32_t start, uint32_t end)
{
    if (!doc_)
        return nullptr;
    return doc_->addStatement(start, end > start ? end - start : 0);
}

// The end offset of the last consumed token, or 0 before any token is read. Statement and
// expression ranges end here.
static uint32_t prevEnd(const std::vector<Token>& tokens, size_t at)
{
    return at == 0 ? 0 : tokens[at - 1].end;
}

// ----------------------------------------------------------------------------------------

std::unique_ptr<Program> Parser::parseProgram()
{
    // program_ and proc_ point into the result while it is built, so declarations made anywhere
    // below land in it. Top-level statements go into the Global-kind procedure.
    auto program = std::make_unique<Program>();
    program_ = program.get();
    program->document = doc_;
    program->globalCode = std::make_unique<Proc>();
    program->globalCode->kind = ProcKind::Global;
    program->globalCode->name = QStringLiteral("Global code");
    program->globalCode->document = doc_;
    proc_ = program->globalCode.get();

    for (;;) {
        skipNewlines();
        if (peek().type == Tok::End)
            break;
        // Position of the line's first token, so errors about modifiers such as `Public Default`
        // point at the start of the declaration.
        const uint32_t start = peek().pos;
        if (atKw(Kw::Option)) {
            next();
            expectKw(Kw::Explicit, 1002);
            program->optionExplicit = true;
            endStatement();
            continue;
        }
        if (atKw(Kw::Class)) {
            parseClass();
            continue;
        }
        // Only looks ahead without consuming. With `Public Default Sub` look is 2 and with
        // `Private Sub` it is 1. The modifiers are consumed only once a procedure is confirmed, so
        // `Public x` falls through to the declaration path with the scope word still pending.
        bool isPublic = true, isDefault = false, hadScope = false;
        int look = 0;
        if (atKw(Kw::Public) || atKw(Kw::Private)) {
            isPublic = atKw(Kw::Public);
            hadScope = true;
            look = 1;
            if (atKw(Kw::Default, 1) && atProcedureStart(2)) {
                isDefault = true;
                look = 2;
            }
        }
        if (atProcedureStart(look)) {
            for (int i = 0; i < look; ++i)
                next();
            if (isDefault)
                fail(1052 /* a default outside a class */, start);
            parseProcedure(nullptr, isPublic, false);
            continue;
        }
        // `Public x` or `Private Const y = 1`: the scope word is dropped, then a constant list or
        // a variable list with optional array bounds follows.
        if (hadScope) {
            next();
            if (atKw(Kw::Const)) {
                next();
                proc_->body.push_back(parseConst(start));
            } else {
                proc_->body.push_back(parseDim(true, start));
            }
            endStatement();
            continue;
        }
        proc_->body.push_back(parseStatement(false));
        endStatement();
    }
    // Variables, procedures and classes share one namespace. A procedure declared again
    // replaces the earlier one (the last declaration is the one called).
    QHash<QString, uint32_t> named;
    for (auto& p : program->procs)
        named.insert(p->lower, p->pos);
    for (auto& c : program->classes) {
        if (named.contains(c->lower))
            fail(1041, 0);
        named.insert(c->lower, 0);
    }
    for (auto& [name, pos] : program->globalDims)
        if (named.contains(name.toLower()))
            fail(1041, pos);
    return program;
}

// program_ is cleared so declarations made here are not collected into any program, and
// declaredInBlock rejects procedures and classes. With assignment allowed, `x = 5` is tried first
// as target and value. If there is no `=`, or any compile error occurs, including leftover tokens
// after the value, the cursor is rewound and the whole input is parsed as one expression, where
// `=` means comparison. The input must then be fully used, or error 1025 follows.
ExprP Parser::parseStandaloneExpression(bool allowAssignment, ExprP* assignmentTarget)
{
    program_ = nullptr;
    skipNewlines();
    if (allowAssignment && assignmentTarget &&
        (peek().type == Tok::Dot || isName(peek()))) {
        const size_t save = at_;
        try {
            ExprP target = parsePostfix(true);
            if (accept(Tok::Eq)) {
                ExprP value = parseExpr();
                skipNewlines();
                if (peek().type != Tok::End)
                    fail(1025);
                *assignmentTarget = std::move(target);
                return value;
            }
        } catch (const CompileError&) {
        }
        at_ = save;
    }
    ExprP e = parseExpr();
    skipNewlines();
    if (peek().type != Tok::End)
        fail(1025);
    return e;
}

// ----------------------------------------------------------------------------------------
// Statements

bool Parser::atBlockEnd() const
{
    // These tokens close or divide an enclosing block. parseBlock stops in front of them without
    // consuming them, and the caller checks for the one it expects. Case is here so that one case
    // body ends where the next Case begins.
    const Token& t = peek();
    if (t.type == Tok::End)
        return true;
    if (t.type != Tok::Ident || t.bracketed)
        return false;
    switch (t.kw) {
    case Kw::End: case Kw::Else: case Kw::ElseIf: case Kw::Loop: case Kw::Next: case Kw::Wend:
    case Kw::Case:
        return true;
    default:
        return false;
    }
}

// Single-line mode reads colon-separated statements until a newline, end of input, Else or `End
// If`; anything else after a statement fails with 1025. Multi-line mode reads whole lines until
// atBlockEnd. The depth check counts block nesting together with statement and expression
// recursion.
void Parser::parseBlock(Block& out, bool singleLine)
{
    DepthGuard guard(depth_, this);
    if (depth_ > kMaxDepth)
        fail(28);
    if (singleLine) {
        for (;;) {
            // Leading and repeated colons are skipped, so `If c Then : x` parses.
            while (accept(Tok::Colon)) {
            }
            if (peek().type == Tok::Newline || peek().type == Tok::End || atKw(Kw::Else) ||
                (atKw(Kw::End) && atKw(Kw::If, 1)))
                return;
            out.push_back(parseStatement(true));
            if (accept(Tok::Colon))
                continue;
            if (peek().type == Tok::Newline || peek().type == Tok::End || atKw(Kw::Else) ||
                (atKw(Kw::End) && atKw(Kw::If, 1)))
                return;
            fail(1025);
        }
    }
    // Every block except the current procedure's own body counts as nested; with no procedure set,
    // every block does. Unnest lowers the counter again even if parsing throws. hoistConst reads
    // this counter.
    const bool nested = !proc_ || &out != &proc_->body;
    if (nested)
        ++nestedBlocks_;
    struct Unnest {
        int& n;
        bool on;
        ~Unnest() { if (on) --n; }
    } unnest{nestedBlocks_, nested};
    for (;;) {
        skipNewlines();
        if (atBlockEnd())
            return;
        out.push_back(parseStatement(false));
        // `x = 1 End Sub`: the end of a procedure may follow its last statement directly.
        if (!atProcedureEnd())
            endStatement();
    }
}

// Property counts as a procedure start only when Get, Let or Set follows, so `Property = 1` stays
// an assignment to a variable named Property.
bool Parser::atProcedureStart(int ahead) const
{
    if (atKw(Kw::Sub, ahead) || atKw(Kw::Function, ahead))
        return true;
    return atKw(Kw::Property, ahead) && (atKw(Kw::Get, ahead + 1) || atKw(Kw::Let, ahead + 1) || atKw(Kw::Set, ahead + 1));
}

// The procedure or class is registered in program_ at once and a placeholder takes its place in
// the block. ownLine is false because the surrounding block ends the statement.
StmtP Parser::declaredInBlock(uint32_t start)
{
    // Only global code may hold procedures and classes; inside a block they are defined
    // whether or not the block runs.
    if (class_ || !proc_ || proc_->kind != ProcKind::Global || !program_)
        fail(1024, start);
    bool isPublic = true;
    if (atKw(Kw::Public) || atKw(Kw::Private)) {
        isPublic = atKw(Kw::Public);
        next();
    }
    if (atKw(Kw::Class))
        parseClass(false);
    else
        parseProcedure(nullptr, isPublic, false, false);
    return std::make_unique<DeclaredStmt>();
}

// Outside any nested block, or with no procedure, the constant stays where it was written.
// Otherwise it moves to the front of the procedure body and the placeholder keeps its statement
// record, so the value is set before anything runs. Each hoisted constant is inserted at the very
// front, so constants A and then B from nested blocks end up in the order B, A.
StmtP Parser::hoistConst(StmtP constStmt)
{
    // A constant is known from the start of its procedure (or script), even when it is
    // written inside a block that never runs.
    auto here = std::make_unique<DeclaredStmt>();
    if (nestedBlocks_ == 0 || !proc_)
        return constStmt;
    here->st = constStmt->st;
    constStmt->st = nullptr;
    proc_->body.insert(proc_->body.begin(), std::move(constStmt));
    return here;
}

// Chooses a statement form from the first token. A leading dot (a member of the With object) or a
// bracketed name goes straight to assignment or call. A procedure or class header goes to
// declaredInBlock, which rejects it outside global code.
StmtP Parser::parseStatement(bool singleLine)
{
    (void)singleLine;
    DepthGuard guard(depth_, this);
    if (depth_ > kMaxDepth)
        fail(28);
    const Token& t = peek();
    const uint32_t start = t.pos;
    if (t.type == Tok::Dot)
        return parseAssignOrCall(start, false, false);
    if (t.type != Tok::Ident)
        fail(1024);
    if (t.bracketed)
        return parseAssignOrCall(start, false, false);
    if (atProcedureStart() || atKw(Kw::Class) ||
        ((atKw(Kw::Public) || atKw(Kw::Private)) && atProcedureStart(1)))
        return declaredInBlock(start);
    // Plain names, Me and the soft keywords all start an assignment or a call.
    switch (t.kw) {
    case Kw::None:
    case Kw::Me:
    case Kw::Property:
    case Kw::Default:
    case Kw::Error:
    case Kw::Explicit:
    case Kw::Step:
        return parseAssignOrCall(start, false, false);
    case Kw::Dim:
        next();
        return parseDim(true, start);
    case Kw::ReDim:
        next();
        return parseReDim(start);
    case Kw::Const:
        next();
        return hoistConst(parseConst(start));
    // A scope word is allowed only in global code, including its nested blocks. There it declares
    // a variable list, or a constant that is hoisted like one declared with Const.
    case Kw::Public:
    case Kw::Private:
        if (proc_ && proc_->kind != ProcKind::Global)
            fail(1024);
        next();
        if (acceptKw(Kw::Const))
            return hoistConst(parseConst(start));
        return parseDim(true, start);
    case Kw::If:
        next();
        return parseIf(start);
    case Kw::Select:
        next();
        return parseSelect(start);
    case Kw::For:
        next();
        return parseFor(start);
    case Kw::Do:
        next();
        return parseDo(start);
    case Kw::While:
        next();
        return parseWhile(start);
    case Kw::With:
        next();
        return parseWith(start);
    case Kw::On:
        next();
        return parseOnError(start);
    case Kw::Exit:
        next();
        return parseExit(start);
    case Kw::Set:
        next();
        return parseAssignOrCall(start, true, false);
    case Kw::Let:
        next();
        return parseAssignOrCall(start, false, false);
    case Kw::Call:
        next();
        return parseAssignOrCall(start, false, true);
    // Each target is parsed as an expression rather than as the start of a statement, so a bad
    // target reports 1023.
    case Kw::Erase: {
        next();
        auto s = std::make_unique<EraseStmt>();
        do {
            s->targets.push_back(parsePostfix(false));
        } while (accept(Tok::Comma));
        s->st = addStatement(start, prevEnd(tokens_, at_));
        return s;
    }
    case Kw::Stop: {
        next();
        auto s = std::make_unique<StopStmt>();
        s->st = addStatement(start, prevEnd(tokens_, at_));
        return s;
    }
    // A stray Next or Loop gets its own error number; every other keyword that cannot start a
    // statement fails with 1024.
    case Kw::Next:
        fail(1055);
    case Kw::Loop:
        fail(1038);
    case Kw::Sub:
    case Kw::Function:
    case Kw::Class:
        fail(1024);
    default:
        fail(1024);
    }
}

// A name goes to one of three places. In a class outside any method nothing is recorded. Inside a
// procedure a new local slot is appended. In global code the name is added to program_'s
// globalDims for the name check in parseProgram. In `Function F(a)` the slots are F=0 and a=1,
// with firstParamSlot=1, so `Dim F` or a repeated local is accepted silently while `Dim a` fails
// with 1041.
void Parser::declareLocal(const QString& name, const QString& lower, uint32_t pos)
{
    if (class_ && (!proc_ || proc_->kind == ProcKind::Global)) {
        return; // class fields are declared by parseClassBody
    }
    if (proc_ && proc_->kind != ProcKind::Global) {
        if (proc_->slotIndex.contains(lower)) {
            if (proc_->slotIndex.value(lower) >= proc_->firstParamSlot)
                fail(1041, pos);
            return;
        }
        proc_->slotIndex.insert(lower, proc_->slotCount());
        proc_->slotNames.push_back(name);
        return;
    }
    if (program_)
        program_->globalDims.emplace_back(name, pos);
}

// `Dim a, b(3), c(2, 4), d()`: empty parentheses mark an array without bounds. Bounds are kept as
// expressions, and each name is declared only after its bounds are parsed.
StmtP Parser::parseDim(bool allowBounds, uint32_t start)
{
    auto s = std::make_unique<DimStmt>();
    do {
        DimItem item;
        item.var = std::make_unique<IdentExpr>();
        uint32_t pos = 0;
        item.var->name = expectName(&item.var->lower, &pos);
        item.var->pos = pos;
        item.var->end = prevEnd(tokens_, at_);
        if (allowBounds && accept(Tok::LParen)) {
            item.isArray = true;
            if (!accept(Tok::RParen)) {
                do {
                    item.bounds.push_back(parseExpr());
                } while (accept(Tok::Comma));
                expect(Tok::RParen, 1006);
            }
        }
        declareLocal(item.var->name, item.var->lower, pos);
        s->items.push_back(std::move(item));
    } while (accept(Tok::Comma));
    s->st = addStatement(start, prevEnd(tokens_, at_));
    return s;
}

// ReDim needs parentheses with at least one bound, and Preserve is allowed only right after the
// keyword.
StmtP Parser::parseReDim(uint32_t start)
{
    auto s = std::make_unique<ReDimStmt>();
    s->preserve = acceptKw(Kw::Preserve);
    do {
        DimItem item;
        item.var = std::make_unique<IdentExpr>();
        uint32_t pos = 0;
        item.var->name = expectName(&item.var->lower, &pos);
        item.var->pos = pos;
        item.isArray = true;
        expect(Tok::LParen, 1005);
        do {
            item.bounds.push_back(parseExpr());
        } while (accept(Tok::Comma));
        expect(Tok::RParen, 1006);
        // An unknown name is declared by resolution later (a local inside a procedure).
        s->items.push_back(std::move(item));
    } while (accept(Tok::Comma));
    s->st = addStatement(start, prevEnd(tokens_, at_));
    return s;
}

// Each item is `name = expression`. Global constants, including those inside global blocks, are
// also listed by lower-case name in globalConsts. Through declareLocal they take part in the
// global name check as well.
StmtP Parser::parseConst(uint32_t start)
{
    auto s = std::make_unique<ConstStmt>();
    do {
        auto var = std::make_unique<IdentExpr>();
        uint32_t pos = 0;
        var->name = expectName(&var->lower, &pos);
        var->pos = pos;
        expect(Tok::Eq, 1011);
        ExprP value = parseExpr();
        declareLocal(var->name, var->lower, pos);
        if ((!proc_ || proc_->kind == ProcKind::Global) && program_)
            program_->globalConsts.push_back(var->lower);
        s->items.emplace_back(std::move(var), std::move(value));
    } while (accept(Tok::Comma));
    s->st = addStatement(start, prevEnd(tokens_, at_));
    return s;
}

// Both forms share the first arm's statement record with the If itself. If anything other than a
// newline follows Then, the single-line form applies: `If a Then b : c Else d` takes two
// statements in the first arm and one in the else branch, and an `End If` on the same line is
// consumed. Otherwise ElseIf and Else parts are read until neither follows, and `End If` is
// required.
StmtP Parser::parseIf(uint32_t start)
{
    auto s = std::make_unique<IfStmt>();
    IfStmt::Arm first;
    first.cond = parseExpr();
    expectKw(Kw::Then, 1017);
    first.st = addStatement(start, prevEnd(tokens_, at_));
    s->st = first.st;
    if (peek().type != Tok::Newline && peek().type != Tok::End) {
        // Single-line form: every part is a statement of its own.
        parseBlock(first.body, true);
        s->arms.push_back(std::move(first));
        if (acceptKw(Kw::Else))
            parseBlock(s->elseBody, true);
        if (atKw(Kw::End) && atKw(Kw::If, 1)) {
            next();
            next();
        }
        return s;
    }
    parseBlock(first.body);
    s->arms.push_back(std::move(first));
    for (;;) {
        if (atKw(Kw::ElseIf)) {
            const uint32_t armStart = peek().pos;
            next();
            IfStmt::Arm arm;
            arm.cond = parseExpr();
            expectKw(Kw::Then, 1017);
            arm.st = addStatement(armStart, prevEnd(tokens_, at_));
            // Code on the same line as an ElseIf's Then is read as a single-line part first; the
            // following lines then continue the same arm body.
            if (peek().type != Tok::Newline && peek().type != Tok::Colon)
                parseBlock(arm.body, true);
            parseBlock(arm.body);
            s->arms.push_back(std::move(arm));
            continue;
        }
        if (acceptKw(Kw::Else)) {
            parseBlock(s->elseBody);
            continue;
        }
        break;
    }
    expectKw(Kw::End, 1014);
    expectKw(Kw::If, 1012);
    return s;
}

// `Case Is < 5` parses its value with parseConcat, so the comparison after Is is not taken in as
// part of the value. `Case 1 To 3` builds a range test and plain values are tested for equality.
// `Case Else` leaves the test list empty. Anything other than Case before the first Case ends the
// case loop, so it must be `End Select`.
StmtP Parser::parseSelect(uint32_t start)
{
    auto s = std::make_unique<SelectStmt>();
    expectKw(Kw::Case, 1021);
    s->subject = parseExpr();
    s->st = addStatement(start, prevEnd(tokens_, at_));
    endStatement();
    skipNewlines();
    while (atKw(Kw::Case)) {
        const uint32_t caseStart = peek().pos;
        next();
        SelectStmt::Case c;
        if (!acceptKw(Kw::Else)) {
            do {
                SelectStmt::Test test;
                if (acceptKw(Kw::Is)) {
                    test.kind = SelectStmt::Test::Compare;
                    switch (next().type) {
                    case Tok::Eq: test.op = Op::Eq; break;
                    case Tok::Ne: test.op = Op::Ne; break;
                    case Tok::Lt: test.op = Op::Lt; break;
                    case Tok::Gt: test.op = Op::Gt; break;
                    case Tok::Le: test.op = Op::Le; break;
                    case Tok::Ge: test.op = Op::Ge; break;
                    default: fail(1002);
                    }
                    test.a = parseConcat();
                } else {
                    test.a = parseExpr();
                    if (acceptKw(Kw::To)) {
                        test.kind = SelectStmt::Test::Range;
                        test.b = parseExpr();
                    }
                }
                c.tests.push_back(std::move(test));
            } while (accept(Tok::Comma));
        }
        c.st = addStatement(caseStart, prevEnd(tokens_, at_));
        // `Case 1 x = 2`: the first statement may follow the case on its line.
        parseBlock(c.body);
        s->cases.push_back(std::move(c));
    }
    expectKw(Kw::End, 1014);
    expectKw(Kw::Select, 1022);
    return s;
}

// forDepth_ is raised around the body so that Exit For is accepted only inside it. After Next, a
// non-keyword identifier is skipped without being compared with the loop variable.
StmtP Parser::parseFor(uint32_t start)
{
    if (acceptKw(Kw::Each)) {
        auto s = std::make_unique<ForEachStmt>();
        auto var = std::make_unique<IdentExpr>();
        var->pos = peek().pos;
        var->name = expectName(&var->lower);
        s->var = std::move(var);
        expectKw(Kw::In, 1046);
        s->collection = parseExpr();
        s->st = addStatement(start, prevEnd(tokens_, at_));
        ++forDepth_;
        parseBlock(s->body);
        --forDepth_;
        const uint32_t nextStart = peek().pos;
        expectKw(Kw::Next, 1020);
        if (peek().type == Tok::Ident && peek().kw == Kw::None)
            next();
        s->nextSt = addStatement(nextStart, prevEnd(tokens_, at_));
        return s;
    }
    auto s = std::make_unique<ForStmt>();
    auto var = std::make_unique<IdentExpr>();
    var->pos = peek().pos;
    var->name = expectName(&var->lower);
    s->var = std::move(var);
    expect(Tok::Eq, 1011);
    s->from = parseExpr();
    expectKw(Kw::To, 1013);
    s->to = parseExpr();
    if (acceptKw(Kw::Step))
        s->step = parseExpr();
    s->st = addStatement(start, prevEnd(tokens_, at_));
    ++forDepth_;
    parseBlock(s->body);
    --forDepth_;
    const uint32_t nextStart = peek().pos;
    expectKw(Kw::Next, 1020);
    if (peek().type == Tok::Ident && peek().kw == Kw::None)
        next();
    s->nextSt = addStatement(nextStart, prevEnd(tokens_, at_));
    return s;
}

// The condition may come after Do or after Loop, but not in both places; `Do While a ... Loop
// Until b` fails with 1025. doDepth_ lets Exit Do inside the body pass parseExit.
StmtP Parser::parseDo(uint32_t start)
{
    auto s = std::make_unique<DoStmt>();
    if (atKw(Kw::While) || atKw(Kw::Until)) {
        s->preUntil = atKw(Kw::Until);
        next();
        s->preCond = parseExpr();
    }
    s->st = addStatement(start, prevEnd(tokens_, at_));
    ++doDepth_;
    parseBlock(s->body);
    --doDepth_;
    const uint32_t loopStart = peek().pos;
    expectKw(Kw::Loop, 1019);
    if (atKw(Kw::While) || atKw(Kw::Until)) {
        if (s->preCond)
            fail(1025);
        s->postUntil = atKw(Kw::Until);
        next();
        s->postCond = parseExpr();
    }
    s->loopSt = addStatement(loopStart, prevEnd(tokens_, at_));
    return s;
}

// While...Wend is stored as a Do loop with a leading condition. doDepth_ is not raised, so Exit Do
// directly inside it fails unless an outer Do encloses it.
StmtP Parser::parseWhile(uint32_t start)
{
    auto s = std::make_unique<DoStmt>();
    s->isWhileWend = true;
    s->preCond = parseExpr();
    s->st = addStatement(start, prevEnd(tokens_, at_));
    parseBlock(s->body);
    const uint32_t loopStart = peek().pos;
    expectKw(Kw::Wend, 1018);
    s->loopSt = addStatement(loopStart, prevEnd(tokens_, at_));
    return s;
}

StmtP Parser::parseWith(uint32_t start)
{
    auto s = std::make_unique<WithStmt>();
    s->object = parseExpr();
    s->st = addStatement(start, prevEnd(tokens_, at_));
    parseBlock(s->body);
    expectKw(Kw::End, 1014);
    expectKw(Kw::With, 1029);
    return s;
}

// Only `On Error Resume Next` and `On Error GoTo 0` are accepted. GoTo needs a literal whose
// numeric value is 0, so `GoTo 1` or a label fails with 1002. With resumeNext left false the
// statement means GoTo 0.
StmtP Parser::parseOnError(uint32_t start)
{
    auto s = std::make_unique<OnErrorStmt>();
    expectKw(Kw::Error, 1002);
    if (acceptKw(Kw::Resume)) {
        expectKw(Kw::Next, 1002);
        s->resumeNext = true;
    } else if (acceptKw(Kw::GoTo)) {
        const Token& t = next();
        if (t.type != Tok::Literal || t.value.toDouble() != 0)
            fail(1002, t.pos);
    } else {
        fail(1002);
    }
    s->st = addStatement(start, prevEnd(tokens_, at_));
    return s;
}

// Exit Do and Exit For are checked with the loop counters. Exit Sub, Exit Function and Exit
// Property are checked against the kind of the current procedure, so Exit Sub inside a Function
// fails with 1039. Only Do and For set a flow here; the other forms keep ExitStmt's default flow.
StmtP Parser::parseExit(uint32_t start)
{
    auto s = std::make_unique<ExitStmt>();
    const bool inProc = proc_ && proc_->kind != ProcKind::Global;
    if (acceptKw(Kw::Do)) {
        if (!doDepth_)
            fail(1039, start);
        s->flow = Flow::ExitDo;
    } else if (acceptKw(Kw::For)) {
        if (!forDepth_)
            fail(1039, start);
        s->flow = Flow::ExitFor;
    } else if (acceptKw(Kw::Sub)) {
        if (!inProc || proc_->kind != ProcKind::Sub)
            fail(1039, start);
    } else if (acceptKw(Kw::Function)) {
        if (!inProc || proc_->kind != ProcKind::Function)
            fail(1039, start);
    } else if (acceptKw(Kw::Property)) {
        if (!inProc || (proc_->kind != ProcKind::PropertyGet && proc_->kind != ProcKind::PropertyLet &&
                        proc_->kind != ProcKind::PropertySet))
            fail(1039, start);
    } else {
        fail(1039);
    }
    s->st = addStatement(start, prevEnd(tokens_, at_));
    return s;
}

// The target is parsed in statement mode so that `Foo (a) + 1` stops after Foo. An `=` makes an
// assignment, except after Call. Set without `=` fails. If more tokens follow, they become
// arguments without parentheses (`Foo a, b`), which Call does not allow. Otherwise the target
// itself is the call. Without Call, `Foo(a, b)` fails with 1044, and `Foo(x)` wraps x in
// parentheses.
StmtP Parser::parseAssignOrCall(uint32_t start, bool isSet, bool isCall)
{
    ExprP target = parsePostfix(true);
    if (!isCall && accept(Tok::Eq)) {
        auto s = std::make_unique<AssignStmt>();
        s->isSet = isSet;
        s->target = std::move(target);
        s->value = parseExpr();
        s->st = addStatement(start, prevEnd(tokens_, at_));
        return s;
    }
    if (isSet)
        fail(1011);
    auto s = std::make_unique<CallStmt>();
    if (!atStatementEnd()) {
        if (isCall)
            fail(1025);
        auto call = std::make_unique<CallExpr>();
        call->pos = target->pos;
        call->parens = false;
        call->base = std::move(target);
        parseArgs(call->args, Tok::Newline);
        s->call = std::move(call);
    } else {
        if (auto* c = exprAs<CallExpr, ExprKind::Call>(target.get()); c && c->parens && !isCall) {
            if (c->args.size() > 1)
                fail(1044, c->pos);
            // `Foo(x)` as a statement passes x by value: the parentheses belong to x.
            if (c->args.size() == 1 && c->args[0] && !c->args[0]->isParen()) {
                auto p = std::make_unique<ParenExpr>();
                p->pos = c->args[0]->pos;
                p->inner = std::move(c->args[0]);
                c->args[0] = std::move(p);
            }
        }
        s->call = std::move(target);
    }
    s->st = addStatement(start, prevEnd(tokens_, at_));
    return s;
}

// Slot layout: the return value takes slot 0 when the kind has one, then the parameters follow
// from firstParamSlot, then locals. Only a duplicate among the parameters fails, so in `Function
// F(F)` the parameter takes over the name's index.
void Parser::parseProcedure(ClassDef* cls, bool isPublic, bool isDefault, bool ownLine)
{
    const uint32_t start = peek().pos;
    auto proc = std::make_unique<Proc>();
    proc->isPublic = isPublic;
    proc->isDefault = isDefault;
    proc->cls = cls;
    proc->document = doc_;
    proc->pos = start;
    Kw endKw;
    if (acceptKw(Kw::Sub)) {
        proc->kind = ProcKind::Sub;
        endKw = Kw::Sub;
    } else if (acceptKw(Kw::Function)) {
        proc->kind = ProcKind::Function;
        endKw = Kw::Function;
    } else {
        expectKw(Kw::Property, 1050);
        endKw = Kw::Property;
        if (!cls)
            fail(1048, start);
        if (acceptKw(Kw::Get))
            proc->kind = ProcKind::PropertyGet;
        else if (acceptKw(Kw::Let))
            proc->kind = ProcKind::PropertyLet;
        else if (acceptKw(Kw::Set))
            proc->kind = ProcKind::PropertySet;
        else
            fail(1049);
    }
    proc->name = expectName(&proc->lower);
    if (proc->hasReturnSlot()) {
        proc->slotNames.push_back(proc->name);
        proc->slotIndex.insert(proc->lower, 0);
    }
    proc->firstParamSlot = proc->slotCount();
    if (accept(Tok::LParen)) {
        if (!accept(Tok::RParen)) {
            do {
                Param p;
                // Parameters keep Param's default passing mode unless ByVal is written; an
                // explicit ByRef is only consumed.
                if (acceptKw(Kw::ByVal))
                    p.byRef = false;
                else
                    acceptKw(Kw::ByRef);
                uint32_t ppos = 0;
                p.name = expectName(&p.lower, &ppos);
                // `a()` marks an array parameter; the parentheses are checked and not recorded.
                if (accept(Tok::LParen))
                    expect(Tok::RParen, 1006);
                if (proc->slotIndex.contains(p.lower) && proc->slotIndex.value(p.lower) >= proc->firstParamSlot)
                    fail(1041, ppos);
                proc->slotIndex.insert(p.lower, proc->slotCount());
                proc->slotNames.push_back(p.name);
                proc->params.push_back(std::move(p));
            } while (accept(Tok::Comma));
            expect(Tok::RParen, 1006);
        }
    }
    // Property Let and Property Set need at least one parameter for the assigned value. Default is
    // allowed only on Property Get, Function and Sub.
    if ((proc->kind == ProcKind::PropertyLet || proc->kind == ProcKind::PropertySet) && proc->params.empty())
        fail(1054, start);
    if (isDefault && proc->kind != ProcKind::PropertyGet && proc->kind != ProcKind::Function &&
        proc->kind != ProcKind::Sub)
        fail(1058, start);
    if (!atProcedureEnd())
        endStatement();

    // The loop and nesting counters start again from zero inside the body and are restored
    // afterwards, so a procedure declared inside a Do block cannot Exit Do out of it, and its
    // top-level constants are not hoisted.
    Proc* saved = proc_;
    proc_ = proc.get();
    const int savedDo = doDepth_, savedFor = forDepth_, savedNested = nestedBlocks_;
    doDepth_ = forDepth_ = nestedBlocks_ = 0;
    parseBlock(proc->body);
    doDepth_ = savedDo;
    forDepth_ = savedFor;
    nestedBlocks_ = savedNested;
    proc_ = saved;
    const uint32_t endStart = peek().pos;
    expectKw(Kw::End, 1014);
    if (!acceptKw(endKw))
        fail(endKw == Kw::Sub ? 1016 : endKw == Kw::Function ? 1015 : 1050);
    // The closing statement is appended to the body so that `End Sub` has its own statement
    // record, which is also kept in endSt.
    auto endStmt = std::make_unique<EndProcStmt>();
    endStmt->st = addStatement(endStart, prevEnd(tokens_, at_));
    proc->endSt = endStmt->st;
    proc->body.push_back(std::move(endStmt));
    if (ownLine)
        endStatement();

    // Property Get, Let and Set share one Property member, and each accessor may be defined once.
    // The member is public if any of its accessors is. A Property name may not match a field or a
    // method, and only one member may be the default.
    if (cls) {
        const int existing = cls->memberIndex.value(proc->lower, -1);
        Proc* raw = proc.get();
        if (proc->kind == ProcKind::PropertyGet || proc->kind == ProcKind::PropertyLet ||
            proc->kind == ProcKind::PropertySet) {
            int idx = existing;
            if (idx < 0) {
                idx = int(cls->members.size());
                cls->members.push_back({ClassMember::Property, -1, nullptr, nullptr, nullptr, nullptr, isPublic});
                cls->memberIndex.insert(proc->lower, idx);
            } else if (cls->members[size_t(idx)].kind != ClassMember::Property) {
                fail(1041, start);
            }
            auto& m = cls->members[size_t(idx)];
            Proc*& slot = proc->kind == ProcKind::PropertyGet ? m.get
                          : proc->kind == ProcKind::PropertyLet ? m.let : m.set;
            if (slot)
                fail(1041, start);
            slot = raw;
            if (isPublic)
                m.isPublic = true;
            if (isDefault) {
                if (cls->defaultMember >= 0 && cls->defaultMember != idx)
                    fail(1052, start);
                cls->defaultMember = idx;
            }
        } else {
            if (existing >= 0)
                fail(1041, start);
            // Class_Initialize and Class_Terminate are matched in lower case, must take no
            // parameters, and are hooked on the class besides being ordinary methods.
            if (proc->lower == u"class_initialize" || proc->lower == u"class_terminate") {
                if (!proc->params.empty())
                    fail(1053, start);
                (proc->lower == u"class_initialize" ? cls->initialize : cls->terminate) = raw;
            }
            const int idx = int(cls->members.size());
            cls->members.push_back({ClassMember::Method, -1, raw, nullptr, nullptr, nullptr, isPublic});
            cls->memberIndex.insert(proc->lower, idx);
            if (isDefault) {
                if (cls->defaultMember >= 0)
                    fail(1052, start);
                cls->defaultMember = idx;
            }
        }
        cls->procs.push_back(std::move(proc));
    } else {
        program_->procs.push_back(std::move(proc));
    }
}

// The first token is consumed as Class without checking it, because every caller has already
// tested for it. class_ is saved and restored around the body. ownLine is false when the class was
// written inside a block.
void Parser::parseClass(bool ownLine)
{
    next(); // Class
    auto cls = std::make_unique<ClassDef>();
    cls->name = expectName(&cls->lower);
    endStatement();
    ClassDef* saved = class_;
    class_ = cls.get();
    parseClassBody(cls.get());
    class_ = saved;
    expectKw(Kw::End, 1014);
    expectKw(Kw::Class, 1047);
    if (ownLine)
        endStatement();
    program_->classes.push_back(std::move(cls));
}

// Reads member lines until `End` or end of input. Each line has an optional scope, an optional
// Default, which must be Public and followed by a procedure, and then either a procedure or a
// field list. A field list needs Dim or a scope word. Field bounds must be numeric literals: `Dim
// a(3, 4)` stores {3, 4}, and `Dim a(n)` fails with 1026. A member records its field through the
// field's position in fields.
void Parser::parseClassBody(ClassDef* cls)
{
    for (;;) {
        skipNewlines();
        if (atKw(Kw::End) || peek().type == Tok::End)
            return;
        bool isPublic = true, isDefault = false, scoped = false;
        if (atKw(Kw::Public) || atKw(Kw::Private)) {
            isPublic = atKw(Kw::Public);
            scoped = true;
            next();
            if (atKw(Kw::Default) && atProcedureStart(1)) {
                next();
                if (!isPublic)
                    fail(1057);
                isDefault = true;
            }
        }
        if (atProcedureStart()) {
            parseProcedure(cls, isPublic, isDefault);
            continue;
        }
        if (isDefault)
            fail(1058);
        if (acceptKw(Kw::Const))
            fail(1024); // constants inside classes are not part of the language
        if (!scoped && !acceptKw(Kw::Dim))
            fail(1024);
        acceptKw(Kw::Dim);
        do {
            FieldDef f;
            uint32_t pos = 0;
            f.name = expectName(&f.lower, &pos);
            f.isPublic = isPublic;
            if (accept(Tok::LParen)) {
                f.isArray = true;
                if (!accept(Tok::RParen)) {
                    do {
                        const Token& t = next();
                        if (t.type != Tok::Literal || !t.value.isNumeric())
                            fail(1026, t.pos);
                        f.bounds.push_back(t.value.toLong());
                    } while (accept(Tok::Comma));
                    expect(Tok::RParen, 1006);
                }
            }
            // Fields share memberIndex with methods and properties, so any repeated member name
            // fails with 1041.
            if (cls->memberIndex.contains(f.lower))
                fail(1041, pos);
            const int idx = int(cls->members.size());
            cls->members.push_back({ClassMember::Field, int(cls->fields.size()), nullptr, nullptr, nullptr, nullptr, isPublic});
            cls->memberIndex.insert(f.lower, idx);
            cls->fields.push_back(std::move(f));
        } while (accept(Tok::Comma));
        if (!atProcedureEnd())
            endStatement();
    }
}

// ----------------------------------------------------------------------------------------
// Expressions

ExprP Parser::makeBinary(Op op, ExprP l, ExprP r)
{
    // The node starts at the left operand and ends at the last consumed token; its height is
    // checked before the operands are moved in.
    auto b = std::make_unique<BinaryExpr>();
    b->op = op;
    b->pos = l->pos;
    b->end = prevEnd(tokens_, at_);
    setHeight(*b, std::max(heightOf(l.get()), heightOf(r.get())), b->pos);
    b->left = std::move(l);
    b->right = std::move(r);
    return b;
}

// Parentheses and arguments come back through here, so this depth check limits recursion such as
// `((((x))))`.
ExprP Parser::parseExpr()
{
    DepthGuard guard(depth_, this);
    if (depth_ > kMaxDepth)
        fail(28);
    return parseImp();
}

// Lowest precedence. Every binary level below is a left-associative loop, so `a Imp b Imp c` is
// `(a Imp b) Imp c`.
ExprP Parser::parseImp()
{
    ExprP l = parseEqv();
    while (acceptKw(Kw::Imp))
        l = makeBinary(Op::Imp, std::move(l), parseEqv());
    return l;
}

ExprP Parser::parseEqv()
{
    ExprP l = parseXor();
    while (acceptKw(Kw::Eqv))
        l = makeBinary(Op::Eqv, std::move(l), parseXor());
    return l;
}

ExprP Parser::parseXor()
{
    ExprP l = parseOr();
    while (acceptKw(Kw::Xor))
        l = makeBinary(Op::Xor, std::move(l), parseOr());
    return l;
}

ExprP Parser::parseOr()
{
    ExprP l = parseAnd();
    while (acceptKw(Kw::Or))
        l = makeBinary(Op::Or, std::move(l), parseAnd());
    return l;
}

ExprP Parser::parseAnd()
{
    ExprP l = parseNot();
    while (acceptKw(Kw::And))
        l = makeBinary(Op::And, std::move(l), parseNot());
    return l;
}

// Not is a recursive prefix whose operand is a comparison, so `Not a = b` is `Not (a = b)` and
// `Not Not a` nests two nodes.
ExprP Parser::parseNot()
{
    if (atKw(Kw::Not)) {
        const uint32_t pos = next().pos;
        DepthGuard guard(depth_, this);
        if (depth_ > kMaxDepth)
            fail(28);
        auto u = std::make_unique<UnaryExpr>();
        u->op = Op::Not;
        u->pos = pos;
        u->operand = parseNot();
        setHeight(*u, heightOf(u->operand.get()), pos);
        return u;
    }
    return parseCompare();
}

// Comparisons, Is included, chain from left to right: `a < b < c` is `(a < b) < c`.
ExprP Parser::parseCompare()
{
    ExprP l = parseConcat();
    for (;;) {
        Op op;
        switch (peek().type) {
        case Tok::Eq: op = Op::Eq; break;
        case Tok::Ne: op = Op::Ne; break;
        case Tok::Lt: op = Op::Lt; break;
        case Tok::Gt: op = Op::Gt; break;
        case Tok::Le: op = Op::Le; break;
        case Tok::Ge: op = Op::Ge; break;
        default:
            if (atKw(Kw::Is)) {
                op = Op::Is;
                break;
            }
            return l;
        }
        next();
        l = makeBinary(op, std::move(l), parseConcat());
    }
}

ExprP Parser::parseConcat()
{
    ExprP l = parseAdd();
    while (accept(Tok::Amp))
        l = makeBinary(Op::Concat, std::move(l), parseAdd());
    return l;
}

ExprP Parser::parseAdd()
{
    ExprP l = parseMod();
    for (;;) {
        if (accept(Tok::Plus))
            l = makeBinary(Op::Add, std::move(l), parseMod());
        else if (accept(Tok::Minus))
            l = makeBinary(Op::Sub, std::move(l), parseMod());
        else
            return l;
    }
}

ExprP Parser::parseMod()
{
    ExprP l = parseIntDiv();
    while (acceptKw(Kw::Mod))
        l = makeBinary(Op::Mod, std::move(l), parseIntDiv());
    return l;
}

ExprP Parser::parseIntDiv()
{
    ExprP l = parseMul();
    while (accept(Tok::Backslash))
        l = makeBinary(Op::IntDiv, std::move(l), parseMul());
    return l;
}

ExprP Parser::parseMul()
{
    ExprP l = parseUnary();
    for (;;) {
        if (accept(Tok::Star))
            l = makeBinary(Op::Mul, std::move(l), parseUnary());
        else if (accept(Tok::Slash))
            l = makeBinary(Op::Div, std::move(l), parseUnary());
        else
            return l;
    }
}

ExprP Parser::parseUnary()
{
    return parsePow();
}

// A sign binds tighter than `^` in this language: -3^2 is (-3)^2.
ExprP Parser::parseSigned()
{
    // A unary plus is dropped without creating a node, and `--a` nests two negations. Because
    // signs are handled below `^`, `2 ^ -1` is accepted, and `2 ^ 3 ^ 2` is `(2 ^ 3) ^ 2`.
    if (peek().type == Tok::Minus || peek().type == Tok::Plus) {
        const bool neg = peek().type == Tok::Minus;
        const uint32_t pos = next().pos;
        DepthGuard guard(depth_, this);
        if (depth_ > kMaxDepth)
            fail(28);
        ExprP operand = parseSigned();
        if (!neg)
            return operand;
        auto u = std::make_unique<UnaryExpr>();
        u->op = Op::Neg;
        u->pos = pos;
        setHeight(*u, heightOf(operand.get()), pos);
        u->operand = std::move(operand);
        return u;
    }
    return parsePrimary();
}

ExprP Parser::parsePow()
{
    ExprP l = parseSigned();
    while (accept(Tok::Caret))
        l = makeBinary(Op::Pow, std::move(l), parseSigned());
    return l;
}

// Literal tokens and the value keywords become LiteralExpr; Empty gives a default-constructed
// Variant. `New` takes a class name. Names, Me, parentheses and leading dots go to parsePostfix.
// Any other token fails with 1023.
ExprP Parser::parsePrimary()
{
    const Token& t = peek();
    switch (t.type) {
    case Tok::Literal: {
        next();
        auto e = std::make_unique<LiteralExpr>();
        e->pos = t.pos;
        e->end = t.end;
        e->value = t.value;
        return e;
    }
    case Tok::LParen:
    case Tok::Dot:
        return parsePostfix(false);
    case Tok::Ident:
        if (t.bracketed)
            return parsePostfix(false);
        if (isSoftKeyword(t.kw))
            return parsePostfix(false);
        switch (t.kw) {
        case Kw::None:
        case Kw::Me:
            return parsePostfix(false);
        case Kw::True:
        case Kw::False:
        case Kw::Empty:
        case Kw::Null:
        case Kw::Nothing: {
            next();
            auto e = std::make_unique<LiteralExpr>();
            e->pos = t.pos;
            e->end = t.end;
            e->value = t.kw == Kw::True ? Variant(true) : t.kw == Kw::False ? Variant(false)
                     : t.kw == Kw::Null ? Variant::null() : t.kw == Kw::Nothing ? Variant::nothing()
                                                                                 : Variant();
            return e;
        }
        case Kw::New: {
            next();
            auto e = std::make_unique<NewExpr>();
            e->pos = t.pos;
            e->className = expectName(&e->lower);
            e->end = prevEnd(tokens_, at_);
            return e;
        }
        default:
            break;
        }
        break;
    default:
        break;
    }
    fail(1023);
}

// Inside parentheses the list ends at `)`; for a call statement without parentheses it ends at the
// statement end. `f(1, , 3)` gives [1, null, 3], `f(1,)` gives [1, null], `f(,)` gives [null,
// null], and `f()` gives an empty list.
void Parser::parseArgs(ExprList& args, Tok close)
{
    // Omitted arguments (`f(1, , 3)`) are null entries.
    auto atArgEnd = [&] {
        return close == Tok::RParen ? peek().type == Tok::RParen : atStatementEnd();
    };
    if (atArgEnd())
        return;
    for (;;) {
        if (peek().type == Tok::Comma)
            args.push_back(nullptr);
        else
            args.push_back(parseExpr());
        if (!accept(Tok::Comma))
            break;
        if (atArgEnd()) {
            args.push_back(nullptr);
            break;
        }
    }
}

// The head is a leading-dot member with no object (a member of the With object), Me, a
// parenthesized expression or a name. The loop then adds `.name` members and `(...)` calls.
ExprP Parser::parsePostfix(bool statementStart)
{
    DepthGuard guard(depth_, this);
    if (depth_ > kMaxDepth)
        fail(28);
    ExprP e;
    const Token& t = peek();
    if (t.type == Tok::Dot) {
        next();
        auto m = std::make_unique<MemberExpr>();
        m->pos = t.pos;
        const Token& n = next();
        if (n.type != Tok::Ident)
            fail(1010, n.pos);
        m->name = n.text;
        m->lower = n.lower;
        m->end = n.end;
        e = std::move(m);
    } else if (atKw(Kw::Me)) {
        next();
        e = std::make_unique<MeExpr>();
        e->pos = t.pos;
        e->end = t.end;
    } else if (t.type == Tok::LParen) {
        // `(New C).Prop`, `(F)(x)`: a parenthesized expression may start a member chain.
        next();
        auto p = std::make_unique<ParenExpr>();
        p->pos = t.pos;
        p->inner = parseExpr();
        expect(Tok::RParen, 1006);
        p->end = prevEnd(tokens_, at_);
        setHeight(*p, heightOf(p->inner.get()), p->pos);
        e = std::move(p);
    } else if (isName(t)) {
        next();
        auto id = std::make_unique<IdentExpr>();
        id->pos = t.pos;
        id->end = t.end;
        id->name = t.text;
        id->lower = t.lower;
        e = std::move(id);
    } else {
        fail(statementStart ? 1024 : 1023);
    }
    for (;;) {
        const Token& k = peek();
        // A dot after a space does not continue the chain, so in `Foo .x` the `.x` starts an
        // argument.
        if (k.type == Tok::Dot && !k.spaceBefore) {
            next();
            const Token& n = next();
            if (n.type != Tok::Ident)
                fail(1010, n.pos);
            auto m = std::make_unique<MemberExpr>();
            m->pos = e->pos;
            m->end = n.end;
            m->name = n.text;
            m->lower = n.lower;
            setHeight(*m, heightOf(e.get()), m->pos);
            m->object = std::move(e);
            e = std::move(m);
            continue;
        }
        if (k.type == Tok::LParen) {
            // The position is kept so that, in statement mode, parentheses that turn out to belong
            // to the first argument can be handed back unread.
            const size_t save = at_;
            next();
            auto c = std::make_unique<CallExpr>();
            c->pos = e->pos;
            parseArgs(c->args, Tok::RParen);
            expect(Tok::RParen, 1006);
            c->end = prevEnd(tokens_, at_);
            if (statementStart) {
                // `Foo (a) + 1, b`: the parentheses began the first argument, not a list.
                const Token& after = peek();
                // `Echo (New C).V`, `Echo (a)(1)`: spaced off the name and followed by a
                // member or an index, they began an argument too.
                const bool spacedArgument = k.spaceBefore && !after.spaceBefore && e->kind != ExprKind::Call &&
                                            (after.type == Tok::Dot || after.type == Tok::LParen);
                // After `Foo(a)`, an `=`, the statement end, a dot or another parenthesis keeps
                // the call in the target. In `Foo (a) + 1, b` a `+` follows, so the cursor goes
                // back and Foo is returned alone. `Echo (New C).V` is spaced off the name with the
                // dot attached, so it is treated as an argument as well.
                const bool partOfTarget = ((after.type == Tok::Dot || after.type == Tok::LParen) && !spacedArgument) ||
                                          after.type == Tok::Eq || atStatementEnd();
                if (!partOfTarget) {
                    at_ = save;
                    return e;
                }
            }
            // Parentheses are dropped only when they enclose a name, a member or a call, so
            // `((a))(0)` becomes a(0). A parenthesized literal or operator expression stays as the
            // base.
            if (e->isParen()) {
                // Parentheses around what is called or indexed only group it:
                // `((a))(0)` is a(0), `(F)(x)` calls F with x.
                Expr* inner = e.get();
                while (inner->isParen())
                    inner = static_cast<ParenExpr*>(inner)->inner.get();
                if (inner->kind == ExprKind::Ident || inner->kind == ExprKind::Member ||
                    inner->kind == ExprKind::Call) {
                    while (e->isParen())
                        e = std::move(static_cast<ParenExpr*>(e.get())->inner);
                    c->pos = e->pos;
                }
            }
            // The call's height covers its arguments as well as what is called.
            setHeight(*c, std::max(heightOf(e.get()), heightOf(c->args)), c->pos);
            c->base = std::move(e);
            e = std::move(c);
            continue;
        }
        return e;
    }
}

} // namespace orval::script::vbs
