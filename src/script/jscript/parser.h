#pragma once
// Parses JScript source into a Program (ast.h), creating one Statement per statement in the
// document, and resolves variables to vars where the scope is static.

#include "script/jscript/ast.h"
#include "script/jscript/lexer.h"

#include <memory>

namespace orval::script::js {

enum class ParseMode { Program, Eval, FunctionBody };

// Throws SyntaxError. For FunctionBody, `params` are the parameter names of `new Function`.
std::unique_ptr<Program> parseProgram(Document* document, ParseMode mode,
                                      const std::vector<JsString*>& params = {});

} // namespace orval::script::js
