#pragma once
// Runtime and compile errors of both languages, and the two non-error unwinds a host needs.

#include <QString>
#include <cstdint>
#include <exception>

namespace orval::script {

class Document;

class ScriptError : public std::exception {
public:
    ScriptError() = default;
    ScriptError(int32_t number, QString description, QString source = {})
        : number(number), description(std::move(description)), source(std::move(source)) {}

    const char* what() const noexcept override { return "script error"; }
    // The HRESULT-style code a host prints: 0x800A0000 | number for the languages' own
    // errors; numbers that already carry a facility are kept as they are.
    uint32_t hresult() const noexcept
    {
        return (uint32_t(number) & 0xFFFF0000u) ? uint32_t(number) : (0x800A0000u | uint32_t(number));
    }

    int32_t number = 0;
    QString description;   // "Type mismatch", "'x' is undefined", ...
    QString source;        // "VBScript runtime error", "VBScript compilation error", "JScript runtime error", ...
    // Where it happened, when known; lines and columns count from 0.
    Document* document = nullptr;
    int line = -1;
    int column = -1;
    QString sourceLine;    // the text of that line, for the host's message
    bool compileError = false;
    // Set once the error has been offered to a debugger, so that frames it unwinds through
    // do not offer it again.
    bool debuggerNotified = false;
};

// WScript.Quit: unwinds the script with an exit code; not an error.
struct ScriptQuit {
    int exitCode = 0;
};

// A debugger aborted an evaluation, or the host stopped the script (time-out, debugger
// choosing Abort): unwinds everything, runs no error handler.
struct ScriptAbort {
};

} // namespace orval::script
