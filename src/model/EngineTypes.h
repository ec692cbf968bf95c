#pragma once
// The engine's types as the model names them.

#include "engine/EvalResult.h"
#include "engine/ScriptProject.h"

using IkyEvalResultPtr = ComPtr<IkyEvalResult>;
