#pragma once
// Parses JScript source into a Program (ast.h), creating one Statement per statement in the
// document, and resolves variables to vars where the scope is static.

#include "script/jscript/ast.h"
#include "script/jscript/lexer.h"

#include <memory>

namespace orval::script::js {

enum class ParseMode { Program, Eval, FunctionBody };

// Throws SyntaxError. For FunctionBody, `params` are the parameter names of `new Function`.
// `conditionalCompilation`, when given, is whether @cc_on is already in force, and receives
// whether it is at the end of the text.
std::unique_ptr<Program> parseProgram(Document* document, ParseMode mode,
                                      const std::vector<JsString*>& params = {},
                                      bool* conditionalCompilation = nullptr);

} // namespace orval::script::js
