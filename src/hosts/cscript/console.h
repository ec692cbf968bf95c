#pragma once
// The host's standard streams, shared by the script site and the WScript object. Writes are
// serialised so that the interpreter thread and the watchdog never interleave half lines.

#include "script/runtime/scriptengine.h"

#include <QString>
#include <mutex>

namespace orval::hosts {

class Console : public script::ScriptSite {
public:
    void writeOut(const QString& text) override;
    void writeErr(const QString& text) override;
    bool readLine(QString& line) override;
    bool atEndOfInput();

private:
    void write(FILE* stream, const QString& text);

    std::mutex mutex_;
};

} // namespace orval::hosts
