#pragma once
// WScript.Shell, the common subset: environment strings and variables, the current
// directory, Run (the command text is split with the Windows quoting rules and the program
// is started directly, never through a shell), Exec (the same, with the program's streams:
// wshexec.h), SpecialFolders (specialfolders.h), Popup as a console line, and RegRead,
// RegWrite and RegDelete over the program's registry store (HKCU and HKCR only).

#include "script/hostobjects/hostobject.h"

namespace orval::script::host {

class WshShell : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("IWshShell3"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;
};

// The process environment as the Environment collection shows it: Item(name) get and
// let, Count, Length, Remove(name), For Each over "NAME=value".
class WshEnvironment : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("IWshEnvironment"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    Ref<Enumerator> newEnum() override;
    std::vector<InspectMember> inspect() override;
};

// %NAME% replaced by the variable's value; names of undefined variables stay as written.
QString expandEnvironmentStrings(const QString& text);

} // namespace orval::script::host
