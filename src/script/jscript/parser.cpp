/*
 * Parses the JScript source of a Document into a Program: a tree of statement and expression nodes
 * plus one FunctionInfo per function, all owned by the Program. Parser::run reads top-level
 * statements while a stack of Scope entries tracks the current function, its active catch
 * bindings, its labels and how many loops and breakable statements enclose the current point. Each
 * identifier node is queued in refs_ with a copy of the catch bindings in force, and resolveAll
 * binds them only after every function is complete, so a use may come before its var. Depth bounds
 * recursion and the height checks bound loop-built chains; every error goes through Lexer::fail,
 * which does not return.
 */
#include "script/jscript/parser.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_set>

namespace orval::script::js {

namespace {

// Recursion limit counted by Depth guards in statement, assignment, binary, unary, primary and
// `new`; going past it reports error 28.
constexpr int MaxNesting = 300;
// Chains such as a+b+c..., f()()... or a.b.c... are built in loops, not by recursion, so the
// nesting limit does not see them; their height is limited on its own.
constexpr int MaxHeight = 1000;

// Parse state for one function being read: one is pushed by run for the top level and one by
// functionRest for each function, so loop counts and labels start fresh inside a nested function.
struct Scope {
    FunctionInfo* info;
    // Each pair is a catch variable and its slot index in info->slotNames.
    std::vector<std::pair<JsString*, int>> catches; // active catch bindings, innermost last
    std::vector<JsString*> labels;                  // labels of enclosing statements
    // Parallel to labels: entry i tells whether labels[i] names a loop, which `continue label`
    // requires.
    std::vector<bool> loopLabels;                   // per label: does it name a loop
    // Enclosing loop bodies in this function; `continue` needs at least one.
    int loops = 0;
    // Labelled statements are counted here too while their body is parsed.
    int breakables = 0; // loops and switches
};

// An identifier waiting for resolution. The catch list is copied because scope().catches is popped
// at the end of each catch block, long before resolveAll runs.
struct PendingRef {
    IdentExpr* ident;
    FunctionInfo* info;
    std::vector<std::pair<JsString*, int>> catches;
};

class Parser {
public:
    // The Program exists from construction, so newFunction and make can add to it as soon as run
    // starts.
    Parser(Document* doc, ParseMode mode) : doc_(doc), lex_(doc->text()), mode_(mode)
    {
        prog_ = std::make_unique<Program>();
        prog_->document = doc;
    }

    // params are used only in FunctionBody mode, where they become the main function's parameters
    // and its first slots.
    std::unique_ptr<Program> run(const std::vector<JsString*>& params)
    {
        FunctionInfo* main = newFunction(nullptr);
        // Eval code counts as a program but is marked dynamic, so every name in it and in its
        // nested functions is looked up by text.
        main->isProgram = mode_ != ParseMode::FunctionBody;
        main->isEval = mode_ == ParseMode::Eval;
        main->dynamic = mode_ == ParseMode::Eval;
        main->srcStart = 0;
        main->srcEnd = uint32_t(doc_->text().size());
        if (mode_ == ParseMode::FunctionBody) {
            main->params = params;
            main->slotNames = params;
        }
        prog_->main = main;
        // The top-level scope; every function's Scope is pushed on top of it.
        scopes_.push_back({main, {}, {}, {}, 0, 0});
        advance();
        while (tok_.type != T::Eof)
            main->body.push_back(statement());
        scopes_.pop_back();
        // Resolution has to wait until here: only now are all slots and catch bindings of every
        // function known.
        finishFunction(main);
        resolveAll();
        doc_->finish();
        return std::move(prog_);
    }

    Lexer& lexer() { return lex_; }

private:
    // ---- tokens ---------------------------------------------------------------------
    void advance()
    {
        // prevEnd_ is the end of the token just consumed, so finishStmt can end a statement's span
        // at its last token rather than at the lookahead.
        prevEnd_ = tok_.end;
        tok_ = lex_.next();
    }
    bool is(T t) const { return tok_.type == t; }
    bool accept(T t)
    {
        if (tok_.type != t)
            return false;
        advance();
        return true;
    }
    // Errors are reported at the start of the current lookahead token.
    [[noreturn]] void fail(int number, const char* msg) { lex_.fail(number, msg, tok_.start); }
    void expect(T t, int number, const char* msg)
    {
        if (!accept(t))
            fail(number, msg);
    }
    // Automatic semicolon insertion: a missing ';' is allowed before '}', at end of input, or when
    // the next token starts a new line. For "a = 1\nb = 2" the token b has newlineBefore, so the
    // first statement ends without error.
    void semicolon()
    {
        if (accept(T::Semi))
            return;
        if (is(T::RBrace) || is(T::Eof) || tok_.newlineBefore)
            return;
        fail(1004, "Expected ';'");
    }
    // Keywords are their own token types, so a keyword here fails as "Expected identifier".
    JsString* identifierName()
    {
        if (!is(T::Ident))
            fail(1010, "Expected identifier");
        JsString* s = intern(tok_.text);
        advance();
        return s;
    }
    // RAII counter: construction raises depth_ and fails past MaxNesting, destruction lowers it
    // when the guarded call returns.
    struct Depth {
        Parser& p;
        explicit Depth(Parser& p) : p(p)
        {
            if (++p.depth_ > MaxNesting)
                p.lex_.fail(28, "Out of stack space", p.tok_.start);
        }
        ~Depth() { --p.depth_; }
    };

    // Sets the height of a node made over the given children.
    template <class N>
    N* over(N* n, std::initializer_list<const Expr*> children)
    {
        int h = 0;
        for (const Expr* c : children)
            if (c)
                h = std::max(h, int(c->height));
        return setHeight(n, h);
    }
    // The starting value h lets a caller count a child outside the list, such as the callee of a
    // call or `new`.
    template <class N>
    N* overList(N* n, const std::vector<Expr*>& children, int h = 0)
    {
        for (const Expr* c : children)
            if (c)
                h = std::max(h, int(c->height));
        return setHeight(n, h);
    }
    template <class N>
    N* setHeight(N* n, int below)
    {
        if (below + 1 > MaxHeight)
            lex_.fail(28, "Out of stack space", tok_.start);
        // The cast cannot truncate, since heights are capped at MaxHeight.
        n->height = uint16_t(below + 1);
        return n;
    }

    Scope& scope() { return scopes_.back(); }
    FunctionInfo* fn() { return scopes_.back().info; }

    // The Program owns every FunctionInfo; the returned pointer stays valid because the
    // unique_ptr's target does not move when the vector grows.
    FunctionInfo* newFunction(FunctionInfo* parent)
    {
        prog_->functions.push_back(std::make_unique<FunctionInfo>());
        FunctionInfo* f = prog_->functions.back().get();
        f->parent = parent;
        f->document = doc_;
        f->program = prog_.get();
        return f;
    }

    Statement* stmtAt(uint32_t start, uint32_t end)
    {
        // A span whose end is not after its start gets length 0 instead of an underflowed length.
        return doc_->addStatement(start, end > start ? end - start : 0);
    }

    template <class S>
    S* finishStmt(S* s, uint32_t start)
    {
        s->st = stmtAt(start, prevEnd_);
        return s;
    }

    // Top-level vars go to varNames once each, programVars_ filtering repeats; in a function a var
    // takes a new slot unless the name already has one, so in function f(a){var a;} the var keeps
    // the parameter's slot.
    void declareVar(JsString* name)
    {
        FunctionInfo* f = fn();
        if (f->isProgram) {
            if (programVars_.insert(name).second)
                f->varNames.push_back(name);
        } else if (f->slotOf(name) < 0) {
            f->slotNames.push_back(name);
        }
    }

    // Every identifier node, declaration names included, is queued for resolveAll with the catch
    // bindings in force here.
    IdentExpr* ident(JsString* name, uint32_t pos)
    {
        IdentExpr* id = prog_->make<IdentExpr>();
        id->name = name;
        id->pos = pos;
        refs_.push_back({id, fn(), scope().catches});
        // Names are compared by interned pointer, as everywhere in this parser; a use of
        // `arguments` makes finishFunction give the function an arguments slot.
        if (name == argumentsName_)
            fn()->usesArguments = true;
        return id;
    }

    // ---- statements -----------------------------------------------------------------
    Stmt* statement()
    {
        Depth d(*this);
        uint32_t start = tok_.start;
        switch (tok_.type) {
        case T::LBrace: return block();
        case T::Var: {
            advance();
            VarStmt* v = varDeclarations(false);
            semicolon();
            return finishStmt(v, start);
        }
        case T::Semi: {
            advance();
            return finishStmt(prog_->make<EmptyStmt>(), start);
        }
        case T::If: return ifStatement();
        // The argument is ignored; forStatement takes its labels from pendingLabels_.
        case T::For: return forStatement({});
        case T::While: {
            advance();
            auto* w = prog_->make<WhileStmt>();
            // Labels written just before this loop, such as a in `a: while (...)`, belong to it.
            w->labels = takeLabels();
            expect(T::LParen, 1005, "Expected '('");
            w->test = expression(false);
            expect(T::RParen, 1006, "Expected ')'");
            // The span covers only the header up to ')', not the body.
            w->st = stmtAt(start, prevEnd_);
            w->body = loopBody();
            return w;
        }
        case T::Do: {
            advance();
            auto* w = prog_->make<DoWhileStmt>();
            w->labels = takeLabels();
            w->body = loopBody();
            // For do-while the span is the trailing `while (...)` part, where the test runs.
            uint32_t ws = tok_.start;
            expect(T::While, 1024, "Expected 'while'");
            expect(T::LParen, 1005, "Expected '('");
            w->test = expression(false);
            expect(T::RParen, 1006, "Expected ')'");
            w->st = stmtAt(ws, prevEnd_);
            // The ';' after do-while is optional even on the same line.
            accept(T::Semi);
            return w;
        }
        case T::Continue: {
            advance();
            auto* s = prog_->make<ContinueStmt>();
            // A label only counts on the same line: `continue\nfoo` is a bare continue followed by
            // the statement foo.
            if (is(T::Ident) && !tok_.newlineBefore) {
                s->label = intern(tok_.text);
                // `continue` goes on with a loop: a label of any other statement is not found.
                if (!labelKnown(s->label, true))
                    fail(1026, "Label not found");
                advance();
            }
            // Checked after the label, so `continue a` outside any loop reports the missing label
            // first.
            if (scope().loops == 0)
                lex_.fail(1020, "Can't have 'continue' outside of loop", start);
            semicolon();
            return finishStmt(s, start);
        }
        case T::Break: {
            advance();
            auto* s = prog_->make<BreakStmt>();
            // With a label the breakables count is not checked: finding the label is enough.
            if (is(T::Ident) && !tok_.newlineBefore) {
                s->label = intern(tok_.text);
                if (!labelKnown(s->label))
                    fail(1026, "Label not found");
                advance();
            } else if (scope().breakables == 0) {
                lex_.fail(1019, "Can't have 'break' outside of loop", start);
            }
            semicolon();
            return finishStmt(s, start);
        }
        case T::Return: {
            // FunctionBody mode leaves isProgram false, so `return` is allowed there.
            if (fn()->isProgram)
                fail(1018, "'return' statement outside of function");
            advance();
            auto* s = prog_->make<ReturnStmt>();
            if (!is(T::Semi) && !is(T::RBrace) && !is(T::Eof) && !tok_.newlineBefore)
                s->value = expression(false);
            semicolon();
            return finishStmt(s, start);
        }
        case T::With: {
            advance();
            auto* s = prog_->make<WithStmt>();
            // A with statement makes this function and everything nested in it resolve names by
            // text.
            fn()->hasWith = true;
            expect(T::LParen, 1005, "Expected '('");
            s->object = expression(false);
            expect(T::RParen, 1006, "Expected ')'");
            s->st = stmtAt(start, prevEnd_);
            s->body = statement();
            return s;
        }
        case T::Switch: return switchStatement();
        case T::Throw: {
            advance();
            // `throw` has no semicolon insertion: a line break, ';' or end of input right after it
            // is an error.
            if (tok_.newlineBefore || is(T::Semi) || is(T::Eof))
                lex_.fail(1035, "'throw' must be followed by an expression on the same line", start);
            auto* s = prog_->make<ThrowStmt>();
            s->value = expression(false);
            semicolon();
            return finishStmt(s, start);
        }
        case T::Try: return tryStatement();
        case T::Debugger: {
            advance();
            semicolon();
            return finishStmt(prog_->make<DebuggerStmt>(), start);
        }
        case T::Function: {
            // `function () {}` as a statement: an anonymous function expression.
            {
                Token save = tok_;
                // The Lexer is copied by value, so the one-token look-ahead can be undone by
                // assigning the copies back.
                Lexer saveLex = lex_;
                uint32_t savePrev = prevEnd_;
                advance();
                const bool anonymous = is(T::LParen);
                lex_ = saveLex;
                tok_ = save;
                prevEnd_ = savePrev;
                if (anonymous)
                    goto expressionStatement;
            }
            advance();
            uint32_t nameStart = tok_.start;
            JsString* name = identifierName();
            // A declaration reaches the runtime through owner->decls, filled by declareFunction;
            // the returned node carries nothing.
            FunctionInfo* f = functionRest(name, start, false);
            Q_UNUSED(nameStart);
            declareFunction(f, name);
            return prog_->make<FunctionDeclStmt>();
        }
        case T::Ident: {
            // a label?
            Token save = tok_;
            JsString* name = intern(tok_.text);
            Lexer saveLex = lex_;
            uint32_t savePrev = prevEnd_;
            advance();
            if (is(T::Colon)) {
                advance();
                // Only labels of the current function are searched, so the same label may be
                // reused inside a nested function.
                for (JsString* l : scope().labels)
                    if (l == name)
                        lex_.fail(1025, "Label redefined", save.start);
                scope().labels.push_back(name);
                const bool loop = is(T::For) || is(T::While) || is(T::Do);
                scope().loopLabels.push_back(loop);
                pendingLabels_.push_back(name);
                // `a: b: for (...)`: every label of the chain names the loop.
                if (loop)
                    for (size_t i = 0; i < scope().labels.size(); ++i)
                        if (std::find(pendingLabels_.begin(), pendingLabels_.end(), scope().labels[i]) != pendingLabels_.end())
                            scope().loopLabels[i] = true;
                auto* s = prog_->make<LabelledStmt>();
                s->label = name;
                size_t pendingBefore = pendingLabels_.size();
                // `break label` inside a labelled block is allowed
                ++scope().breakables;
                s->body = statement();
                --scope().breakables;
                // If the body left the pending labels alone, as in `a: var x;`, they are dropped
                // here so they cannot reach a later loop.
                if (pendingLabels_.size() >= pendingBefore)
                    pendingLabels_.clear();
                scope().labels.pop_back();
                scope().loopLabels.pop_back();
                return s;
            }
            // Not a label: restore the lexer and token and parse an expression statement from the
            // identifier.
            lex_ = saveLex;
            tok_ = save;
            prevEnd_ = savePrev;
            [[fallthrough]];
        }
        default:
        // Also reached by goto for `function () {}` at statement level, which primary then parses
        // as a function expression.
        expressionStatement: {
            pendingLabels_.clear();
            auto* s = prog_->make<ExprStmt>();
            s->expr = expression(false);
            semicolon();
            return finishStmt(s, start);
        }
        }
    }

    // Top-level declarations use slot -1; in a function the name takes a slot or reuses its
    // existing one, so function f(g){function g(){}} stores the inner function in parameter slot
    // 0.
    void declareFunction(FunctionInfo* f, JsString* name)
    {
        FunctionInfo* owner = fn();
        if (owner->isProgram) {
            owner->decls.push_back({f, -1});
        } else {
            int slot = owner->slotOf(name);
            if (slot < 0) {
                owner->slotNames.push_back(name);
                slot = int(owner->slotNames.size() - 1);
            }
            owner->decls.push_back({f, slot});
        }
    }

    // With loopOnly set, a label of a non-loop statement is treated as unknown.
    bool labelKnown(JsString* l, bool loopOnly = false)
    {
        const Scope& s = scope();
        for (size_t i = 0; i < s.labels.size(); ++i)
            if (s.labels[i] == l && (!loopOnly || s.loopLabels[i]))
                return true;
        return false;
    }

    std::vector<JsString*> takeLabels()
    {
        // The vector is moved out and then cleared so pendingLabels_ is surely empty afterwards.
        std::vector<JsString*> l = std::move(pendingLabels_);
        pendingLabels_.clear();
        return l;
    }

    // Both counters rise only while the body is parsed, so `break` and `continue` after the loop
    // are checked against the outer counts again.
    Stmt* loopBody()
    {
        ++scope().loops;
        ++scope().breakables;
        Stmt* s = statement();
        --scope().loops;
        --scope().breakables;
        return s;
    }

    BlockStmt* block()
    {
        // Labels before a block stay with the block and do not pass to a loop inside it.
        pendingLabels_.clear();
        expect(T::LBrace, 1008, "Expected '{'");
        auto* b = prog_->make<BlockStmt>();
        while (!is(T::RBrace)) {
            if (is(T::Eof))
                fail(1009, "Expected '}'");
            b->body.push_back(statement());
        }
        advance();
        return b;
    }

    // noIn is true in a for header, so in `for (var x = a in o)` the initializer stops before
    // `in`.
    VarStmt* varDeclarations(bool noIn)
    {
        auto* v = prog_->make<VarStmt>();
        do {
            uint32_t p = tok_.start;
            // Words reserved for later versions cannot be variables.
            static const QStringList reserved = {"class", "const", "enum", "export", "extends", "import", "super"};
            if (is(T::Ident) && reserved.contains(tok_.text))
                fail(1010, "Expected identifier");
            JsString* name = identifierName();
            declareVar(name);
            Expr* init = nullptr;
            if (accept(T::Assign))
                init = assignment(noIn);
            // The declared name becomes an IdentExpr, so it is resolved to a slot or a global like
            // any use.
            v->decls.push_back({ident(name, p), init});
        } while (accept(T::Comma));
        return v;
    }

    Stmt* ifStatement()
    {
        uint32_t start = tok_.start;
        advance();
        // Labels before an if do not reach a loop in either branch.
        pendingLabels_.clear();
        auto* s = prog_->make<IfStmt>();
        expect(T::LParen, 1005, "Expected '('");
        s->test = expression(false);
        expect(T::RParen, 1006, "Expected ')'");
        s->st = stmtAt(start, prevEnd_);
        s->yes = statement();
        if (accept(T::Else))
            s->no = statement();
        return s;
    }

    // The header is read with noIn set, and a following `in` then picks for-in over the three-part
    // for.
    Stmt* forStatement(std::vector<JsString*>)
    {
        uint32_t start = tok_.start;
        advance();
        std::vector<JsString*> labels = takeLabels();
        expect(T::LParen, 1005, "Expected '('");
        Stmt* init = nullptr;
        Expr* initExpr = nullptr;
        VarStmt* var = nullptr;
        if (accept(T::Var)) {
            var = varDeclarations(true);
            init = var;
        } else if (!is(T::Semi)) {
            initExpr = expression(true);
        }
        if (is(T::In)) {
            advance();
            auto* s = prog_->make<ForInStmt>();
            s->labels = std::move(labels);
            if (var) {
                // `for (var a, b in o)` is rejected; a single declaration with an initializer is
                // kept with it.
                if (var->decls.size() != 1)
                    fail(1002, "Syntax error");
                s->var = var;
                s->target = var->decls[0].first;
            } else {
                // For-in without var needs an assignable target, such as x or o.p.
                if (!initExpr || !initExpr->isReference())
                    fail(1002, "Syntax error");
                s->target = initExpr;
            }
            s->object = expression(false);
            expect(T::RParen, 1006, "Expected ')'");
            s->st = stmtAt(start, prevEnd_);
            s->body = loopBody();
            return s;
        }
        auto* s = prog_->make<ForStmt>();
        s->labels = std::move(labels);
        // An expression initializer is wrapped in an ExprStmt so init is always a statement or
        // null.
        if (initExpr) {
            auto* es = prog_->make<ExprStmt>();
            es->expr = initExpr;
            init = es;
        }
        s->init = init;
        expect(T::Semi, 1004, "Expected ';'");
        if (!is(T::Semi))
            s->test = expression(false);
        expect(T::Semi, 1004, "Expected ';'");
        if (!is(T::RParen))
            s->update = expression(false);
        expect(T::RParen, 1006, "Expected ')'");
        s->st = stmtAt(start, prevEnd_);
        s->body = loopBody();
        return s;
    }

    Stmt* switchStatement()
    {
        uint32_t start = tok_.start;
        advance();
        auto* s = prog_->make<SwitchStmt>();
        s->labels = takeLabels();
        expect(T::LParen, 1005, "Expected '('");
        s->discriminant = expression(false);
        expect(T::RParen, 1006, "Expected ')'");
        s->st = stmtAt(start, prevEnd_);
        expect(T::LBrace, 1008, "Expected '{'");
        bool haveDefault = false;
        // Only breakables rises, so `continue` directly in a switch that is in no loop still
        // fails.
        ++scope().breakables;
        while (!accept(T::RBrace)) {
            SwitchStmt::Case c;
            if (accept(T::Case)) {
                c.test = expression(false);
            } else if (is(T::Default)) {
                if (haveDefault)
                    fail(1027, "'default' can only appear once in a switch statement");
                haveDefault = true;
                advance();
            } else {
                // Anything but case, default or '}' at the start of a clause is an error.
                fail(1009, "Expected '}'");
            }
            expect(T::Colon, 1003, "Expected ':'");
            while (!is(T::Case) && !is(T::Default) && !is(T::RBrace)) {
                if (is(T::Eof))
                    fail(1009, "Expected '}'");
                c.body.push_back(statement());
            }
            s->cases.push_back(std::move(c));
        }
        --scope().breakables;
        return s;
    }

    Stmt* tryStatement()
    {
        advance();
        pendingLabels_.clear();
        auto* s = prog_->make<TryStmt>();
        s->block = block();
        if (accept(T::Catch)) {
            expect(T::LParen, 1005, "Expected '('");
            JsString* name = identifierName();
            expect(T::RParen, 1006, "Expected ')'");
            FunctionInfo* f = fn();
            // Each catch gets a new slot in the enclosing function, even when a variable or
            // earlier catch has the same name.
            f->slotNames.push_back(name);
            s->catchSlot = int(f->slotNames.size() - 1);
            s->catchName = name;
            s->owner = f;
            // While the handler is parsed this binding is innermost: resolve checks catch bindings
            // before function slots, so a use of the name inside the handler reaches this slot and
            // not an outer variable.
            scope().catches.push_back({name, s->catchSlot});
            s->handler = block();
            scope().catches.pop_back();
        }
        if (accept(T::Finally))
            s->finalizer = block();
        // A try needs a catch, a finally or both.
        if (!s->handler && !s->finalizer)
            fail(1033, "Expected 'catch'");
        return s;
    }

    FunctionInfo* functionRest(JsString* name, uint32_t start, bool isExpression)
    {
        // The new function is a child of the current one; catchScope keeps the catch bindings
        // around its definition so references inside it can reach them during resolution.
        FunctionInfo* f = newFunction(fn());
        f->name = name;
        f->isExpression = isExpression;
        f->srcStart = start;
        f->catchScope = scope().catches;
        expect(T::LParen, 1005, "Expected '('");
        if (!is(T::RParen)) {
            do {
                JsString* p = identifierName();
                f->params.push_back(p);
            } while (accept(T::Comma));
        }
        expect(T::RParen, 1006, "Expected ')'");
        // Parameters take slots 0 to n-1, in order, before any var, catch or declared function.
        f->slotNames = f->params;
        // Labels pending outside must not attach to a loop in the body, and they are restored
        // after it.
        std::vector<JsString*> savedPending = std::move(pendingLabels_);
        pendingLabels_.clear();
        scopes_.push_back({f, {}, {}, {}, 0, 0});
        expect(T::LBrace, 1008, "Expected '{'");
        while (!is(T::RBrace)) {
            if (is(T::Eof))
                fail(1009, "Expected '}'");
            f->body.push_back(statement());
        }
        // srcEnd is the end of the closing '}', taken before advance moves past it.
        f->srcEnd = tok_.end;
        advance();
        scopes_.pop_back();
        pendingLabels_ = std::move(savedPending);
        finishFunction(f);
        return f;
    }

    // Finishing adds slots only for non-program functions, so the main function of FunctionBody
    // mode gets them but top-level and eval code do not.
    void finishFunction(FunctionInfo* f)
    {
        if (!f->isProgram) {
            // With direct eval or with, `arguments` can be reached by text at run time, so a slot
            // is allocated even without a visible use.
            if (f->usesArguments || f->hasEval || f->hasWith) {
                int s = f->slotOf(intern("arguments"));
                bool isParam = std::find(f->params.begin(), f->params.end(), intern("arguments")) != f->params.end();
                // A parameter named arguments wins and argumentsSlot is left unset; a var named
                // arguments gives its slot to argumentsSlot.
                if (!isParam) {
                    if (s < 0) {
                        f->slotNames.push_back(intern("arguments"));
                        s = int(f->slotNames.size() - 1);
                    }
                    f->argumentsSlot = s;
                }
            }
            // A named function expression binds its own name in a slot of its own, unless a
            // parameter, var or declared function already holds that name.
            if (f->isExpression && f->name && f->slotOf(f->name) < 0) {
                f->slotNames.push_back(f->name);
                f->selfSlot = int(f->slotNames.size() - 1);
            }
        }
    }

    // ---- expressions ----------------------------------------------------------------
    Expr* expression(bool noIn)
    {
        // A single expression is returned as is; a CommaExpr is made only when a comma follows.
        Expr* e = assignment(noIn);
        if (!is(T::Comma))
            return e;
        auto* c = prog_->make<CommaExpr>();
        c->pos = e->pos;
        c->items.push_back(e);
        while (accept(T::Comma))
            c->items.push_back(assignment(noIn));
        return overList(c, c->items);
    }

    // Maps compound assignment tokens to their operators; plain '=' gives None, which AssignExpr
    // keeps as simple assignment.
    static BinOp compoundOp(T t)
    {
        switch (t) {
        case T::PlusAssign: return BinOp::Add;
        case T::MinusAssign: return BinOp::Sub;
        case T::StarAssign: return BinOp::Mul;
        case T::SlashAssign: return BinOp::Div;
        case T::PercentAssign: return BinOp::Mod;
        case T::ShlAssign: return BinOp::Shl;
        case T::ShrAssign: return BinOp::Shr;
        case T::UShrAssign: return BinOp::UShr;
        case T::AmpAssign: return BinOp::BitAnd;
        case T::PipeAssign: return BinOp::BitOr;
        case T::CaretAssign: return BinOp::BitXor;
        default: return BinOp::None;
        }
    }

    // Right-associative through recursion: a = b = c becomes a = (b = c).
    Expr* assignment(bool noIn)
    {
        Depth d(*this);
        uint32_t start = tok_.start;
        Expr* left = conditional(noIn);
        if (is(T::Assign) || compoundOp(tok_.type) != BinOp::None) {
            BinOp op = compoundOp(tok_.type);
            // A call result is a target too: host objects take `d.Item(k) = v`; on
            // script values it fails when it runs.
            if (!left->isReference() && left->kind != Expr::Call)
                fail(5008, "Illegal assignment");
            advance();
            auto* a = prog_->make<AssignExpr>();
            a->pos = start;
            a->target = left;
            a->op = op;
            a->value = assignment(noIn);
            return over(a, {a->target, a->value});
        }
        return left;
    }

    // The middle branch ignores noIn because ':' closes it; only the last branch stays inside the
    // caller's context.
    Expr* conditional(bool noIn)
    {
        Expr* test = binary(0, noIn);
        if (!is(T::Question))
            return test;
        advance();
        auto* c = prog_->make<ConditionalExpr>();
        c->pos = test->pos;
        c->test = test;
        c->yes = assignment(false);
        expect(T::Colon, 1003, "Expected ':'");
        c->no = assignment(noIn);
        return over(c, {c->test, c->yes, c->no});
    }

    // Precedence of a binary operator token; 0 when it is none.
    static int precedence(T t, bool noIn, BinOp& op, int& logical)
    {
        logical = 0;
        switch (t) {
        case T::OrOr: logical = 2; return 1;
        case T::AndAnd: logical = 1; return 2;
        case T::Pipe: op = BinOp::BitOr; return 3;
        case T::Caret: op = BinOp::BitXor; return 4;
        case T::Amp: op = BinOp::BitAnd; return 5;
        case T::Eq: op = BinOp::Eq; return 6;
        case T::Ne: op = BinOp::Ne; return 6;
        case T::StrictEq: op = BinOp::StrictEq; return 6;
        case T::StrictNe: op = BinOp::StrictNe; return 6;
        case T::Lt: op = BinOp::Lt; return 7;
        case T::Gt: op = BinOp::Gt; return 7;
        case T::Le: op = BinOp::Le; return 7;
        case T::Ge: op = BinOp::Ge; return 7;
        case T::Instanceof: op = BinOp::Instanceof; return 7;
        case T::In: if (noIn) return 0; op = BinOp::In; return 7;
        case T::Shl: op = BinOp::Shl; return 8;
        case T::Shr: op = BinOp::Shr; return 8;
        case T::UShr: op = BinOp::UShr; return 8;
        case T::Plus: op = BinOp::Add; return 9;
        case T::Minus: op = BinOp::Sub; return 9;
        case T::Star: op = BinOp::Mul; return 10;
        case T::Slash: op = BinOp::Div; return 10;
        case T::Percent: op = BinOp::Mod; return 10;
        default: return 0;
        }
    }

    // Precedence climbing: the right operand is read with minPrec set to the operator's own
    // precedence, so an equal operator returns to this loop and groups left. For a - b * c - d:
    // after a, '-' (9) reads b, '*' (10) binds b * c, the next '-' (9) returns, giving (a - b *
    // c), then '- d'.
    Expr* binary(int minPrec, bool noIn)
    {
        Expr* left = unary();
        for (;;) {
            BinOp op = BinOp::None;
            int logical;
            int prec = precedence(tok_.type, noIn, op, logical);
            if (prec == 0 || prec <= minPrec)
                return left;
            advance();
            // Counts the nesting of right operands, which grows only for tighter operators, such
            // as a + b * c.
            Depth d(*this);
            Expr* right = binary(prec, noIn);
            if (logical) {
                auto* l = prog_->make<LogicalExpr>();
                l->pos = left->pos;
                l->isAnd = logical == 1;
                l->left = left;
                l->right = right;
                left = over(l, {left, right});
            } else {
                auto* b = prog_->make<BinaryExpr>();
                b->pos = left->pos;
                b->op = op;
                b->left = left;
                b->right = right;
                left = over(b, {left, right});
            }
        }
    }

    // Prefix operators recurse, so `- - x` and `typeof !x` nest.
    Expr* unary()
    {
        Depth d(*this);
        uint32_t start = tok_.start;
        UnaryOp op;
        switch (tok_.type) {
        case T::Minus: op = UnaryOp::Neg; break;
        case T::Plus: op = UnaryOp::Plus; break;
        case T::Bang: op = UnaryOp::Not; break;
        case T::Tilde: op = UnaryOp::BitNot; break;
        case T::Typeof: op = UnaryOp::Typeof; break;
        case T::Void: op = UnaryOp::Void; break;
        case T::Delete: op = UnaryOp::Delete; break;
        case T::Inc:
        case T::Dec: {
            // The delta is taken before advance, while the current token is still ++ or --.
            double delta = is(T::Inc) ? 1 : -1;
            advance();
            Expr* target = unary();
            if (!target->isReference())
                lex_.fail(5008, "Illegal assignment", start);
            auto* u = prog_->make<UpdateExpr>();
            u->pos = start;
            u->target = target;
            u->delta = delta;
            u->prefix = true;
            return over(u, {target});
        }
        default:
            return postfix();
        }
        advance();
        auto* u = prog_->make<UnaryExpr>();
        u->pos = start;
        u->op = op;
        u->operand = unary();
        return over(u, {u->operand});
    }

    Expr* postfix()
    {
        Expr* e = leftHandSide();
        // A ++ or -- on a new line is not postfix: for `a\n++b` the statement ends after a and ++b
        // starts the next one.
        if ((is(T::Inc) || is(T::Dec)) && !tok_.newlineBefore) {
            if (!e->isReference())
                fail(5008, "Illegal assignment");
            auto* u = prog_->make<UpdateExpr>();
            u->pos = e->pos;
            u->target = e;
            u->delta = is(T::Inc) ? 1 : -1;
            u->prefix = false;
            advance();
            return over(u, {e});
        }
        return e;
    }

    // Each argument is an assignment expression, so commas separate arguments instead of making a
    // comma expression.
    std::vector<Expr*> arguments()
    {
        std::vector<Expr*> args;
        expect(T::LParen, 1005, "Expected '('");
        if (!is(T::RParen)) {
            do
                args.push_back(assignment(false));
            while (accept(T::Comma));
        }
        expect(T::RParen, 1006, "Expected ')'");
        return args;
    }

    Expr* leftHandSide() { return memberChain(true); }

    // The callee of `new`: member accesses without calls.
    Expr* memberOnly() { return memberChain(false); }

    // The callee of `new` is read without calls, so in `new a.b(c).d` the (c) are constructor
    // arguments and .d then applies to the new object; without parentheses, as in `new F`, args
    // stays empty.
    Expr* memberChain(bool allowCalls)
    {
        uint32_t start = tok_.start;
        Expr* e;
        if (is(T::New)) {
            Depth d(*this);
            advance();
            auto* n = prog_->make<NewExpr>();
            n->pos = start;
            n->callee = memberOnly();
            if (is(T::LParen))
                n->args = arguments();
            e = overList(n, n->args, n->callee->height);
        } else {
            e = primary();
        }
        for (;;) {
            if (accept(T::Dot)) {
                auto* m = prog_->make<MemberExpr>();
                // Every link of the chain keeps the start of the whole chain as its position.
                m->pos = start;
                m->object = e;
                m->name = propertyNameAfterDot();
                e = over(m, {e});
            } else if (accept(T::LBracket)) {
                auto* m = prog_->make<IndexExpr>();
                m->pos = start;
                m->object = e;
                m->index = expression(false);
                expect(T::RBracket, 1007, "Expected ']'");
                e = over(m, {e, m->index});
            } else if (allowCalls && is(T::LParen)) {
                auto* c = prog_->make<CallExpr>();
                c->pos = start;
                c->callee = e;
                c->args = arguments();
                // Only a call of the plain identifier eval is direct eval; it makes this function
                // and everything nested in it dynamic.
                if (auto* id = dynamic_cast<IdentExpr*>(e); id && id->name == evalName_) {
                    c->directEval = true;
                    fn()->hasEval = true;
                }
                e = overList(c, c->args, e->height);
            } else {
                return e;
            }
        }
    }

    JsString* propertyNameAfterDot()
    {
        // Keywords are accepted as names after a dot (obj.default, e.catch), as scripts use them.
        if (is(T::Ident) || (tok_.type >= T::Break && tok_.type <= T::With)) {
            JsString* s = intern(tok_.type == T::Ident ? tok_.text : lex_.source().mid(tok_.start, tok_.end - tok_.start));
            advance();
            return s;
        }
        fail(1010, "Expected identifier");
    }

    Expr* literal(Value v, uint32_t pos)
    {
        auto* l = prog_->make<LiteralExpr>();
        l->value = std::move(v);
        l->pos = pos;
        return l;
    }

    Expr* primary()
    {
        Depth d(*this);
        uint32_t start = tok_.start;
        switch (tok_.type) {
        case T::This: {
            advance();
            auto* t = prog_->make<ThisExpr>();
            t->pos = start;
            return t;
        }
        case T::Ident: {
            JsString* name = intern(tok_.text);
            advance();
            return ident(name, start);
        }
        case T::Number: {
            double v = tok_.number;
            advance();
            return literal(Value(v), start);
        }
        case T::String: {
            Value v(intern(tok_.text));
            advance();
            return literal(v, start);
        }
        case T::True: advance(); return literal(Value(true), start);
        case T::False: advance(); return literal(Value(false), start);
        case T::Null: advance(); return literal(Value::null(), start);
        case T::Slash:
        case T::SlashAssign: {
            // The lexer returned '/' or '/=' as an operator; where an operand starts it must be a
            // regexp literal, so the token is read again from that point.
            tok_ = lex_.rescanRegExp(tok_);
            regex::Flags flags;
            if (!regex::Regex::parseFlags(tok_.flags, flags))
                fail(5017, "Syntax error in regular expression");
            regex::CompileError err;
            // Only whether compiling succeeds is used here: syntax errors surface when the script
            // is parsed, and the node keeps the pattern and flags text.
            if (!regex::Regex::compile(tok_.text, flags, &err))
                lex_.fail(err.number, err.message.toLatin1().constData(), start);
            auto* r = prog_->make<RegExpLiteral>();
            r->pos = start;
            r->pattern = tok_.text;
            r->flags = tok_.flags;
            advance();
            return r;
        }
        case T::LParen: {
            advance();
            Expr* e = expression(false);
            expect(T::RParen, 1006, "Expected ')'");
            return e;
        }
        case T::LBracket: {
            advance();
            auto* a = prog_->make<ArrayLiteral>();
            a->pos = start;
            // Every comma ends an element, the last one too: [1,] has two.
            bool afterComma = false;
            // [1,,2] gives items 1, null, 2: the first comma closes 1, the second finds no element
            // and pushes a hole. [,] gives two holes.
            while (!is(T::RBracket)) {
                if (is(T::Comma)) {
                    advance();
                    a->items.push_back(nullptr);
                    afterComma = true;
                    continue;
                }
                a->items.push_back(assignment(false));
                afterComma = false;
                if (!is(T::RBracket)) {
                    expect(T::Comma, 1007, "Expected ']'");
                    afterComma = true;
                }
            }
            if (afterComma)
                a->items.push_back(nullptr);
            advance();
            return overList(a, a->items);
        }
        case T::LBrace: {
            advance();
            auto* o = prog_->make<ObjectLiteral>();
            o->pos = start;
            while (!is(T::RBrace)) {
                JsString* key;
                // Keys may be identifiers, strings, keywords (taken from the source text) or
                // numbers turned into strings.
                if (is(T::Ident) || is(T::String) || (tok_.type >= T::Break && tok_.type <= T::With))
                    key = intern(tok_.type == T::Ident || tok_.type == T::String ? tok_.text
                                     : lex_.source().mid(tok_.start, tok_.end - tok_.start));
                else if (is(T::Number))
                    key = intern(numberToString(tok_.number));
                else
                    fail(1028, "Expected identifier, string or number");
                advance();
                expect(T::Colon, 1003, "Expected ':'");
                o->props.push_back({key, assignment(false)});
                if (!is(T::RBrace)) {
                    expect(T::Comma, 1009, "Expected '}'");
                    // A trailing comma before '}' is rejected.
                    if (is(T::RBrace)) // {a: 1,}
                        fail(1028, "Expected identifier, string or number");
                }
            }
            advance();
            // The object's height comes from its property values alone; keys are not expressions.
            int h = 0;
            for (auto& p : o->props)
                h = std::max(h, int(p.second->height));
            return setHeight(o, h);
        }
        case T::Function: {
            advance();
            JsString* name = nullptr;
            if (is(T::Ident))
                name = identifierName();
            auto* f = prog_->make<FunctionExpr>();
            f->pos = start;
            f->info = functionRest(name, start, true);
            // JScript also declares a named function expression in the enclosing scope,
            // as if it were a declaration there.
            if (name)
                declareFunction(f->info, name);
            return f;
        }
        case T::Eof:
            // End of input where an operand is expected is a plain syntax error too.
            fail(1002, "Syntax error");
        default:
            fail(1002, "Syntax error");
        }
    }

    // ---- resolution -----------------------------------------------------------------
    void resolveAll()
    {
        // A function with eval or with, and everything inside it, looks names up by text.
        for (auto& f : prog_->functions) {
            for (FunctionInfo* p = f.get(); p; p = p->parent)
                if (p->hasEval || p->hasWith || p->isEval) {
                    f->dynamic = true;
                    break;
                }
        }
        for (PendingRef& r : refs_)
            resolve(r);
    }

    // Walks outwards one function at a time: at each level it checks the catch bindings innermost
    // first, then the function's slots, and depth counts the functions crossed. In function f(){
    // var x; function g(){ return x; } } the x in g is found in f's slots as Outer with depth 1.
    void resolve(PendingRef& r)
    {
        IdentExpr* id = r.ident;
        FunctionInfo* f = r.info;
        if (f->dynamic) {
            id->mode = IdentExpr::Dynamic;
            return;
        }
        const std::vector<std::pair<JsString*, int>>* catches = &r.catches;
        int depth = 0;
        while (f) {
            // Scanning from the back lets the innermost of nested catches with the same name win.
            for (size_t i = catches->size(); i-- > 0;) {
                if ((*catches)[i].first == id->name) {
                    id->mode = depth == 0 ? IdentExpr::Local : IdentExpr::Outer;
                    id->depth = depth;
                    id->slot = (*catches)[i].second;
                    return;
                }
            }
            // Top-level vars have no slots, so reaching the program level means a global lookup;
            // catch variables at the top level are checked before this and stay slots.
            if (f->isProgram) {
                id->mode = IdentExpr::Global;
                return;
            }
            int s = f->slotOf(id->name);
            if (s >= 0) {
                id->mode = depth == 0 ? IdentExpr::Local : IdentExpr::Outer;
                id->depth = depth;
                id->slot = s;
                return;
            }
            // The next level uses the catch bindings around where this function was defined, then
            // the parent's slots.
            catches = &f->catchScope;
            f = f->parent;
            ++depth;
        }
        id->mode = IdentExpr::Global;
    }

    Document* doc_;
    Lexer lex_;
    ParseMode mode_;
    std::unique_ptr<Program> prog_;
    Token tok_;
    uint32_t prevEnd_ = 0;
    std::vector<Scope> scopes_;
    // Filled by ident in parse order and used only by resolveAll.
    std::vector<PendingRef> refs_;
    // Labels read just before the current statement that a loop or switch may take with
    // takeLabels.
    std::vector<JsString*> pendingLabels_;
    std::unordered_set<JsString*> programVars_; // varNames of the program, for a quick look-up
    JsString* const argumentsName_ = intern("arguments");
    JsString* const evalName_ = intern("eval");
    // Current recursion depth, maintained by Depth.
    int depth_ = 0;
};

} // namespace

// The optional flag carries conditional compilation state in and out: its value is set on the
// lexer before parsing and the lexer's final state is written back, so code parsed later can
// inherit it.
std::unique_ptr<Program> parseProgram(Document* document, ParseMode mode, const std::vector<JsString*>& params,
                                      bool* conditionalCompilation)
{
    Parser p(document, mode);
    if (conditionalCompilation)
        p.lexer().setConditionalCompilation(*conditionalCompilation);
    auto program = p.run(params);
    if (conditionalCompilation)
        *conditionalCompilation = p.lexer().conditionalCompilation();
    return program;
}

} // namespace orval::script::js
