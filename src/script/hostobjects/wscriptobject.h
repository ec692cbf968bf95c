#pragma once
// The WScript object a console host names for its scripts: Echo, Arguments, the script's
// and host's names, Quit, Sleep, the standard streams and CreateObject.
//
// Output and input go through the host environment (hostenvironment.h), so the host decides
// where Echo writes; Sleep ends early when the host asks the script to stop; Quit unwinds
// with ScriptQuit, which the host catches. Event sinks (ConnectObject, DisconnectObject,
// CreateObject with a prefix) are not supported and raise error 438.

#include "script/hostobjects/hostobject.h"

#include <QStringList>

namespace orval::script::host {

struct WScriptInfo {
    QString scriptFullName; // absolute path of the script
    QStringList arguments;  // the script's own arguments
    QString hostFullName;   // absolute path of the host program
    bool interactive = true;
};

// The host's name as WScript.Name reports it.
QString scriptHostName();

class WScriptObject : public Dispatch {
public:
    explicit WScriptObject(WScriptInfo info);

    QString typeName() const override { return QStringLiteral("Object"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;

private:
    WScriptInfo info_;
    Ref<Dispatch> arguments_;
    Ref<Dispatch> stdIn_, stdOut_, stdErr_;
};

// WScript.Arguments: Count, Length, Item(i) (default), Named, Unnamed, For Each. Arguments
// of the form "/name" or "/name:value" are named; the others are unnamed.
class WshArguments : public Dispatch {
public:
    explicit WshArguments(QStringList arguments) : arguments_(std::move(arguments)) {}
    QString typeName() const override { return QStringLiteral("IWshArguments2"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    Ref<Enumerator> newEnum() override;
    std::vector<InspectMember> inspect() override;

private:
    QStringList arguments_;
};

} // namespace orval::script::host
