#pragma once
// The object WScript.Shell's Exec returns: a program started directly from the argument
// vector its command text splits into (never through a shell), with its standard streams as
// text streams and its state.
//
// Reading StdOut or StdErr waits until the program writes or ends, in slices, so a host
// asking the script to stop ends the wait. Every wait (Status, ReadLine, ...) also drains
// both output pipes, so a program writing much to one while the script reads the other
// never blocks on a full pipe (up to 64 MB held per stream; past that the program waits
// until the script reads). Releasing the object ends a program still running.

#include "script/hostobjects/hostobject.h"

#include <memory>

namespace orval::script::host {

class TextStream;
struct ExecProcess;

class WshExec : public Dispatch {
public:
    // Raises -2147024894 "The system cannot find the file specified." when the program
    // cannot be started, 5 for a blank command.
    explicit WshExec(const QString& command);
    ~WshExec() override;

    QString typeName() const override { return QStringLiteral("IWshExec"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;

private:
    std::shared_ptr<ExecProcess> process_;
    Ref<TextStream> stdOut_, stdErr_, stdIn_;
};

} // namespace orval::script::host
